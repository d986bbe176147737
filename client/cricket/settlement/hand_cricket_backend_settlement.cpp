// The forms of a hand-cricket game's settlement requests.
#include "cricket/settlement/hand_cricket_backend_settlement.h"

#include <charconv>
#include <utility>

#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "match/table_channel.h"
#include "platform/log.h"

namespace cricket {
namespace {

// The whole text must be the number: "250" gives 250, while "", "12a", "+5", " 5" and "-3" give
// nullopt. A figure too large for T is refused as well, because from_chars then reports an error
// instead of wrapping.
template <typename T>
std::optional<T> WholeNumber(const std::string& text) {
  T v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || v < 0)
    return std::nullopt;
  return v;
}

// A missing key and a bad value both return nullopt, but only the bad one sets `malformed`. The
// flag is never cleared here, so one unreadable amount still counts after a later one reads well.
std::optional<int> ReadAmount(const RoomLookup& room, const char* key, bool& malformed) {
  const std::optional<std::string> text = room(key);
  if (!text) return std::nullopt;
  std::optional<int> v = WholeNumber<int>(*text);
  if (!v) {
    platform::Log::Warning(std::string("cricket: the room's \"") + key +
                           "\" is not a whole number");
    malformed = true;
  }
  return v;
}

}  // namespace

void ReadCricketSession(const RoomLookup& room, CricketTable& table) {
  if (const auto gs = room("gs")) {
    // The parse is only a check. The session is kept as the room's own text, so a leading zero
    // survives into the requests and the outbox key. An empty "gs" fails the parse and marks the
    // table malformed, unlike an absent one.
    if (WholeNumber<std::uint64_t>(*gs))
      table.gameSession = *gs;
    else {
      platform::Log::Warning("cricket: the room's game session is not a number");
      table.malformed = true;
    }
  }
  table.stake = ReadAmount(room, "pc", table.malformed);
  table.prize = ReadAmount(room, "firstPrize", table.malformed);
}

void ReadCricketSession(const match::TableChannel& room, CricketTable& table) {
  ReadCricketSession([&room](const std::string& key) { return room.RoomProperty(key); }, table);
}

HandCricketBackendSettlement::HandCricketBackendSettlement(backend::SettlementOutbox& outbox,
                                                           CricketTable table)
    : outbox_(outbox), table_(std::move(table)) {}

// True guarantees a stake above 0 and a non-empty game session, so code that runs after it may
// dereference `table_.stake`. The malformed test comes first: an unreadable stake is also unset,
// and would otherwise pass silently as a free table.
bool HandCricketBackendSettlement::Paid(const char* what) const {
  if (table_.malformed) {
    platform::Log::Error(std::string("cricket settlement: the room's values are not numbers; no ") +
                         what);
    return false;
  }
  if (!table_.stake || *table_.stake <= 0) return false;  // a free table: nothing to settle
  if (!table_.gameSession.empty()) return true;
  platform::Log::Error(std::string("cricket settlement: a paid table without a game session; no ") +
                       what);
  return false;
}

void HandCricketBackendSettlement::Send(const char* kind, const char* path,
                                        platform::FormFields fields) {
  fields.emplace_back("gamesession", table_.gameSession);
  // One request of each kind per session and player, whatever calls it again.
  const platform::FormFields player = outbox_.Backend().PlayerForm();
  // Session 41, player 7 and kind "join" give "41/7/join". The player part is the value of the
  // first field of PlayerForm, so that form must not be empty and the order of its fields matters
  // here.
  std::string key = table_.gameSession + "/" + player.front().second + "/" + kind;
  outbox_.Enqueue(std::move(key), path, std::move(fields));
}

void HandCricketBackendSettlement::JoinFees() {
  if (joinDone_) return;
  // Set before the checks below, so an entry that is skipped or refused is not tried again by a
  // later call.
  joinDone_ = true;
  if (table_.isLeague && table_.leagueFirstGame) return;  // the league entry paid it
  if (!Paid("entry confirmation")) return;
  platform::FormFields form = outbox_.Backend().PlayerForm();
  form.emplace_back("bidamount", std::to_string(*table_.stake));
  form.emplace_back("status", table_.isLeague ? "Played a Leage Match  ID#" + table_.leagueId
                                              : std::string("Played Head to Head"));
  Send("join", "api/join/handgame", std::move(form));
}

void HandCricketBackendSettlement::OnResult(const CricketResult& result, int mySeat) {
  // The first result stays. Result and seat are stored together, so the seat used to pick the
  // points belongs to the same call as the totals.
  if (!result_) {
    result_ = result;
    mySeat_ = mySeat;
  }
}

// The prize the game hands in is the menu's figure: the room's "firstPrize" counts.
void HandCricketBackendSettlement::ReportWin(long long /*prize*/) {
  // Without a stored result this returns before `endDone_` is set, so a call that comes ahead of
  // OnResult does not use up the settlement. The flag is shared with RecordLoss: whichever of the
  // two first runs with a result shuts out the other.
  if (endDone_ || !result_) return;
  endDone_ = true;
  const bool tie = result_->winner < 0;
  if (!Paid("win report")) return;
  if (table_.isLeague && !tie) {
    UpdatePoints();
  } else {
    WinAmount();
  }
  History(tie ? "tie" : "win");
}

void HandCricketBackendSettlement::RecordLoss() {
  if (endDone_ || !result_) return;
  endDone_ = true;
  if (!Paid("loss record")) return;
  if (table_.isLeague) UpdatePoints();
  History("loss");
}

// Expects that Paid has returned true and a result is stored; ReportWin sees to both. Without a
// prize only this report is dropped, and the history record that follows is still sent.
void HandCricketBackendSettlement::WinAmount() {
  if (!table_.prize) {
    platform::Log::Error("cricket settlement: the room gave no first prize; no win report");
    return;
  }
  const bool tie = result_->winner < 0;
  // A tie shares the prize; the gain over the stake is signed.
  const int share = tie ? *table_.prize / 2 : *table_.prize;
  platform::FormFields form = outbox_.Backend().PlayerForm();
  form.emplace_back("entrycoin", std::to_string(*table_.stake));
  // With stake 100 and prize 180 a win sends 80 and a tie sends 90 - 100 = -10. The halving is
  // whole-number division, so a prize of 181 also gives a share of 90.
  form.emplace_back("winamount", std::to_string(share - *table_.stake));
  form.emplace_back("status", tie ? "tie" : "win");
  form.emplace_back("wintype", "twoplayerwin");
  Send("win", "api/gameplay/handstatus", std::move(form));
}

void HandCricketBackendSettlement::UpdatePoints() {
  if (table_.leagueId.empty()) {
    platform::Log::Error("cricket settlement: a league game without a league id; no points sent");
    return;
  }
  platform::FormFields form = outbox_.Backend().PlayerForm();
  // The points are the runs of this device's seat, so `mySeat_` must be a valid index into
  // `totals`.
  form.emplace_back("points", std::to_string(result_->totals[static_cast<std::size_t>(mySeat_)]));
  form.emplace_back("league_id", table_.leagueId);
  Send("league", "api/player/updateleaguepoint", std::move(form));
}

// Amounts here are gross, unlike the net gain in the win report. Stake 100 and prize 180 record a
// win of 180, a tie of 90, or a loss with 0 won and 100 lost. A league game records 0 for all
// three amounts.
void HandCricketBackendSettlement::History(const char* status) {
  // Held as a std::string so that the comparisons below test the text and not the pointers.
  const std::string what = status;
  const bool league = table_.isLeague;
  const int stake = league ? 0 : *table_.stake;
  int win = 0;
  if (!league && what != "loss" && table_.prize)
    win = what == "tie" ? *table_.prize / 2 : *table_.prize;
  platform::FormFields form = outbox_.Backend().PlayerForm();
  form.emplace_back("status", status);
  form.emplace_back("bid_amount", std::to_string(stake));
  form.emplace_back("Win_amount", std::to_string(win));
  form.emplace_back("game_name", "HandCricket");
  form.emplace_back("loss_amount", std::to_string(what == "loss" ? stake : 0));
  form.emplace_back("seat_limit", "2");
  if (table_.opponentComputer) form.emplace_back("isOpponentBot", "0");
  form.emplace_back("oppo1", table_.opponentName);
  form.emplace_back("oppo2", table_.name2);
  form.emplace_back("oppo3", table_.name3);
  Send("history", "api/player/playerhistory", std::move(form));
}

}  // namespace cricket
