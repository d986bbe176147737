// The forms of the game's settlement requests.
#include "ludo/settlement/ludo_backend_settlement.h"

#include <utility>

#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "platform/log.h"

namespace ludo {

// Turns the events of one game into form requests and queues them in the outbox. OpenTable must
// come first, since the later calls do nothing useful without the stored table. Each public method
// checks and sets its own done flag, then a private method builds the form and Send adds the
// session and a key. RecordHistory comes last: it uses what ReportWin stored and blocks later win
// and points reports.
LudoBackendSettlement::LudoBackendSettlement(backend::SettlementOutbox& outbox) : outbox_(outbox) {}

std::string LudoBackendSettlement::GameName(const LudoConfig& table) {
  return VariantTitle(table.variant);
}

std::string LudoBackendSettlement::WinType(const LudoConfig& table) {
  switch (table.type) {
    case MyGameType::TwoPlayer:
      return "twoplayerwin";
    case MyGameType::FourPlayer:
      return "fourplayerwin";
    case MyGameType::Private:
      return "Private";
  }
  // A type outside the enum is reported as a two-player win.
  return "twoplayerwin";
}

std::string LudoBackendSettlement::SeatLimit(const LudoConfig& table) {
  switch (table.type) {
    case MyGameType::TwoPlayer:
      return "2";
    case MyGameType::FourPlayer:
      return "4";
    case MyGameType::Private:
      break;
  }
  // A private table counts this player plus every opponent slot with an id: ids {"a", "", "b"}
  // give "3".
  int seats = 1;
  for (const std::string& id : table.opponentsIDs) seats += id.empty() ? 0 : 1;
  return std::to_string(seats);
}

void LudoBackendSettlement::OpenTable(const LudoConfig& table) {
  // A second call is ignored, so the table given first stays in force.
  if (table_) return;  // one table per game
  table_ = table;
  if (table.payoutCoins <= 0) return;  // a free table: nothing to settle
  if (table.gameSession.empty())
    platform::Log::Error("ludo settlement: a paid table without a game session; nothing is sent");
  JoinFees();
}

void LudoBackendSettlement::ReportWin(int prize) {
  if (historyDone_) return;  // the game's record is made: nothing more to say
  // Stored before the league check below, because History needs won_ for the status of a league
  // game too, although no win report is sent for one.
  won_ = true;
  prize_ = prize;
  // A league game pays points, not a prize: no win report.
  if (winDone_ || !table_ || table_->isLeague) return;
  // Set before the attempt, so a report refused in WinAmount is not tried again.
  winDone_ = true;
  WinAmount(prize);
}

void LudoBackendSettlement::ReportLeaguePoints(int points) {
  // The counterpart of the check in ReportWin: a game sends either a win report or league points,
  // not both.
  if (pointsDone_ || historyDone_ || !table_ || !table_->isLeague) return;
  pointsDone_ = true;
  UpdatePoints(points);
}

void LudoBackendSettlement::RecordHistory(bool left) {
  if (historyDone_ || !table_) return;
  // Leaving and finishing share this flag, so whichever comes first is the game's only record.
  historyDone_ = true;
  if (left)
    LeaveHistory();
  else
    History();
}

// A true result also means table_ is set, which is why the form builders may dereference it after
// this check.
bool LudoBackendSettlement::HasSession(const char* what) const {
  if (table_ && !table_->gameSession.empty()) return true;
  platform::Log::Info(std::string("ludo settlement: no game session; no ") + what);
  return false;
}

platform::FormFields LudoBackendSettlement::PlayerForm() const {
  return outbox_.Backend().PlayerForm();
}

// Needs table_ set and reads exactly three name slots; an empty name is sent as an empty field.
void LudoBackendSettlement::AddOpponents(platform::FormFields& form) const {
  form.emplace_back("oppo1", table_->opponentsNames[0]);
  form.emplace_back("oppo2", table_->opponentsNames[1]);
  form.emplace_back("oppo3", table_->opponentsNames[2]);
}

void LudoBackendSettlement::Send(const char* kind, const char* path, platform::FormFields fields) {
  fields.emplace_back("gamesession", table_->gameSession);
  // One request of each kind per session and player, whatever calls it again.
  std::string key = table_->gameSession + "/" + PlayerForm().front().second + "/" + kind;
  // Session "S1", player "42" and kind "win" give the key "S1/42/win". The player part is the
  // value of the first PlayerForm field, so that field has to identify the player.
  outbox_.Enqueue(std::move(key), path, std::move(fields));
}

void LudoBackendSettlement::JoinFees() {
  if (!HasSession("entry confirmation")) return;
  platform::FormFields form = PlayerForm();
  form.emplace_back("bidamount", std::to_string(table_->payoutCoins));
  form.emplace_back("gamename", GameName(*table_));
  Send("join", "api/join/game", std::move(form));
}

// Sends the net gain, not the prize: a stake of 100 and a prize of 180 give "80", a prize of 50
// gives "-50". The full prize appears only in the history record.
void LudoBackendSettlement::WinAmount(int prize) {
  if (!HasSession("win report")) return;
  if (!table_->sessionPrize) {
    platform::Log::Error("ludo settlement: the room gave no first prize; no win report");
    return;
  }
  platform::FormFields form = PlayerForm();
  form.emplace_back("entrycoin", std::to_string(table_->payoutCoins));
  // The gain over the stake, signed: a prize below the stake is a loss of money.
  form.emplace_back("winamount", std::to_string(prize - table_->payoutCoins));
  form.emplace_back("status", "win");
  form.emplace_back("wintype", WinType(*table_));
  Send("win", "api/gameplay/status", std::move(form));
}

void LudoBackendSettlement::UpdatePoints(int points) {
  if (!HasSession("league points")) return;
  // Points can't be credited without knowing the league, so an empty id stops the request.
  if (table_->league_id.empty()) {
    platform::Log::Error("ludo settlement: a league game without a league id; no points sent");
    return;
  }
  platform::FormFields form = PlayerForm();
  form.emplace_back("points", std::to_string(points));
  form.emplace_back("league_id", table_->league_id);
  Send("league", "api/player/updateleaguepoint", std::move(form));
}

// Records the whole stake as lost: a stake of 100 gives bid 100, win 0 and loss 100. The result
// stored by ReportWin is not consulted.
void LudoBackendSettlement::LeaveHistory() {
  if (!HasSession("leave record")) return;
  const std::string stake = std::to_string(table_->payoutCoins);
  platform::FormFields form = PlayerForm();
  form.emplace_back("status", "loss");
  form.emplace_back("bid_amount", stake);
  form.emplace_back("Win_amount", "0");
  form.emplace_back("loss_amount", stake);
  form.emplace_back("seat_limit", SeatLimit(*table_));
  form.emplace_back("game_name", GameName(*table_));
  AddOpponents(form);
  Send("history", "api/player/playerhistory", std::move(form));
}

// With a stake of 100 and a prize of 180, a winner records bid 100, win 180, loss 0, and a loser
// 100, 0, 100. A league game records zero for all three amounts but still says win or loss.
void LudoBackendSettlement::History() {
  if (!HasSession("history record")) return;
  const bool league = table_->isLeague;
  const int stake = league ? 0 : table_->payoutCoins;
  const int win = league || !won_ ? 0 : prize_;
  platform::FormFields form = PlayerForm();
  form.emplace_back("status", won_ ? "win" : "loss");
  form.emplace_back("bid_amount", std::to_string(stake));
  form.emplace_back("Win_amount", std::to_string(win));
  // A win loses nothing: the stake is in the prize.
  form.emplace_back("loss_amount", std::to_string(won_ ? 0 : stake));
  form.emplace_back("seat_limit", SeatLimit(*table_));
  AddOpponents(form);
  form.emplace_back("game_name", GameName(*table_));
  Send("history", "api/player/playerhistory", std::move(form));
}

}  // namespace ludo
