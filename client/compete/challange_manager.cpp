/*
 * Runs the challenge screen: while it is shown, a loop fetches the list again and again, and each
 * answer redraws the open challenges. A player can drop a challenge of their own or accept
 * another's, and the two sides reach the match by different ways. The one who accepts makes the
 * room first and then gives its name to the backend; the owner learns of it from a later poll,
 * through Announce, and joins that room from JoinAccepted. Both ways fill the same GameManager
 * fields, which therefore describe the latest challenge acted on.
 */
#include "compete/challange_manager.h"

#include <algorithm>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/money.h"
#include "core/pref_keys.h"
#include "match/room_controller.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace compete {

namespace keys = core::pref_keys;
using platform::Log;

namespace {

// The kept list of told ids stays short: the newest ones are the ones a poll can meet.
constexpr std::size_t kToldKept = 200;

// Any other text, an empty one included, counts as Classic.
core::MyGameMode ModeOf(const std::string& text) {
  if (text == "Quick") return core::MyGameMode::Quick;
  if (text == "Master") return core::MyGameMode::Master;
  return core::MyGameMode::Classic;
}

}  // namespace

ChallangeManager::ChallangeManager(CompeteContext& ctx, ui::Node& panel)
    : CompeteScreen(ctx, panel) {
  OnTap("gamemode", [this] {
    // The drop-down: each tap offers the next option.
    const auto* it = std::find(std::begin(kModes), std::end(kModes), mode_);
    // From index 0 the next is (0 + 1) % 3 = 1, and from index 2 it is 0 again. A mode not in the
    // list, such as the empty one, starts at 0. The 3 must stay equal to the number of entries in
    // kModes.
    const std::size_t next = it == std::end(kModes) ? 0 : (it - std::begin(kModes) + 1) % 3;
    SelectMode(kModes[next]);
  });
  if (ui::Node* fee = Find("entryfee")) {
    fee->on_text_changed = [this](const std::string&) { CalculateWinAmount(); };
  }
  OnTap("DropButton", [this] { DropChallange(); });
  OnTap("DialogClose", [this] { Show("Dialog", false); });
  OnTap("ChallangeConfirm", [this] { JoinAccepted(); });
  // Only hides the window: Announce has already recorded the id as told, so this challenge isn't
  // announced again.
  OnTap("ChallangeLater", [this] { Show("ChallangeWindow", false); });
  OnTap("ChallangeClose", [this] { Close(); });
}

void ChallangeManager::SelectMode(const std::string& mode) {
  mode_ = mode;
  SetText("gamemode", mode.empty() ? "Game mode" : mode);
}

void ChallangeManager::Opened() {
  // One loop: a loop of an earlier opening ends at its next turn.
  Tasks().Start(Poll(++pollRun_));
}

// Makes the sleeping loop's number stale, so it ends at its next turn even if the screen has been
// opened again by then.
void ChallangeManager::Closed() { ++pollRun_; }

platform::Task ChallangeManager::Poll(int run) {
  while (run == pollRun_ && IsShown()) {
    // Started, not awaited, so a slow answer doesn't stretch the interval. Fetches may then
    // overlap, which is why each has a number.
    Tasks().Start(Fetch(NewFetch()));
    co_await Tasks().Wait(kPollEvery);
  }
}

void ChallangeManager::GetLudoContestList() { Tasks().Start(Fetch(NewFetch())); }

platform::Task ChallangeManager::Fetch(int fetch) {
  std::optional<backend::BackendAnswer> a = co_await Services().backend->Post(
      "api/player/getchallanges", Services().backend->PlayerForm(), ctx_.owner);
  // A late answer to an older fetch would otherwise put old rows over newer ones.
  if (!IsNewest(fetch)) co_return;
  // On failure the rows already on screen stay until a later fetch succeeds.
  if (!a || !a->ok || !a->json) {
    Log::Warning("challenges: the list could not be loaded");
    co_return;
  }
  Fill(ChallengeRows(*a->json));
}

std::vector<std::int64_t> ChallangeManager::Announced() const {
  return ParseIdList(Services().prefs->GetString(keys::kChallengesTold));
}

// Rebuilds the list from nothing. Status "0" gives a row; status "1" matters only on the player's
// own challenge, which is announced instead of listed; any other status is passed over.
void ChallangeManager::Fill(const std::vector<ChallengeRow>& rows) {
  ui::Node* holder = Find("ludolistitemHolder");
  if (holder == nullptr) return;
  ClearRows(*holder);
  const std::string me = PlayerId();
  std::size_t shown = 0;
  for (const ChallengeRow& r : rows) {
    if (r.status == "0") {
      ui::Node& row = AddRow(*holder, "ChallengeRow" + std::to_string(r.id), 96.0f);
      AddCell(row, "Prize", core::FormatRupees(r.prize), 16, 110, 26, true);
      AddCell(row, "Entry", core::FormatRupees(r.entry), 130, 96, 22);
      AddCell(row, "Owner", r.owner, 230, 90, 20);
      AddCell(row, "Mode", r.mode, 324, 90, 20);
      // Without the first test, a player with no id would own each row whose owner is empty.
      const bool mine = !me.empty() && r.owner == me;
      ui::Node& b = AddRowButton(row, "Action", mine ? "Waiting for Opponent" : "Accept", 420, 204);
      if (mine) {
        // Disabled: no action, drawn solid grey (a dimmed button shows its seams).
        b.color = {120, 130, 150, 255};
      } else {
        // The row is captured by value because `rows` is gone by the time of the tap.
        b.on_tap = [this, r] { Accept(r); };
      }
      ++shown;
    } else if (r.status == "1" && !me.empty() && r.owner == me) {
      Announce(r);
    }
  }
  // Counts listed rows only, so an answer holding nothing but accepted challenges still shows the
  // "no data" notice.
  Show("noDataFound", shown == 0);
  holder->ArrangeList();
}

void ChallangeManager::Announce(const ChallengeRow& row) {
  if (ui::Node* w = Find("ChallangeWindow"); w != nullptr && w->visible) return;  // one at a time
  // Returns before the id is recorded, so a later poll that brings the room can still announce it.
  if (row.room.empty()) return;  // nothing to join yet
  std::vector<std::int64_t> told = Announced();
  if (std::find(told.begin(), told.end(), row.id) != told.end()) return;
  told.push_back(row.id);
  // New ids go at the end, so the oldest are cut from the front: with 201 ids the first one goes
  // and 200 stay.
  if (told.size() > kToldKept) told.erase(told.begin(), told.end() - kToldKept);
  platform::PreferenceStore& prefs = *Services().prefs;
  prefs.SetString(keys::kChallengesTold, IdListText(told));
  prefs.SetString(keys::kRoomID, row.room);
  prefs.SetInt(keys::kEN, row.entry);
  prefs.SetInt(keys::kWINAMT, row.prize);
  Services().gameState->Challangeid = row.id;
  // Kept for JoinAccepted, since the list may be redrawn several times before the player confirms.
  accepted_ = row;
  SetText("ChallangeText", "PlayerID: " + row.opponent + " Accepted Your Challange");
  Show("ChallangeWindow", true);
  ++count;
}

// Runs at each change of the fee text. A fee that can't be read clears the win amount but leaves
// payoutCoins at its last good value.
void ChallangeManager::CalculateWinAmount() {
  ui::Node* fee = Find("entryfee");
  const std::optional<core::Rupees> v = ParseFee(fee != nullptr ? fee->text : "");
  if (!v) {
    SetText("winamount", "");
    return;
  }
  SetText("winamount", core::FormatRupees(core::ChallengeWinAmount(*v)));
  Services().gameState->payoutCoins = *v;
}

void ChallangeManager::DropChallange() {
  ui::Node* fee = Find("entryfee");
  const std::string feeText = fee != nullptr ? fee->text : "";
  const ChallengeCheck check = CheckChallenge(feeText, mode_, Services().gameState->TotalCoins);
  if (!check.message.empty()) Say(check.message);
  if (!check.post) return;
  // Used without a test: this relies on CheckChallenge setting `post` only for a fee that ParseFee
  // can read.
  const core::Rupees v = *ParseFee(feeText);
  Tasks().Start(CreateChallange(mode_, feeText, std::to_string(core::ChallengeWinAmount(v))));
}

platform::Task ChallangeManager::CreateChallange(std::string mode, std::string fee,
                                                 std::string prize) {
  platform::FormFields form;
  form.emplace_back("game_mode", mode);
  form.emplace_back("playerid", PlayerId());
  form.emplace_back("bidamount", fee);
  // The backend computes the prize itself and refuses another figure.
  form.emplace_back("win_amount", prize);
  form.emplace_back("roomid", "");
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/createchallange", std::move(form), ctx_.owner);
  if (!a || !a->json) co_return;
  const std::string message = platform::ReadTextOr(*a->json, "message", "");
  if (message != "Success") {
    // The backend's refusal ("Wrong Win Amount", "Too Many Challanges", ...) is said.
    if (!message.empty()) Say(message);
    co_return;
  }
  Say("Challange Droped Successfully");
  // Shows the new challenge without waiting for the next poll.
  GetLudoContestList();
}

void ChallangeManager::Accept(const ChallengeRow& row) {
  if (accepting_) return;  // a second tap while the room is made
  if (Held(row.entry)) return;
  core::GameManager& gm = *Services().gameState;
  // Checked before the room is made, so a player who can't pay the entry never opens one.
  if (gm.TotalCoins < row.entry) {
    Say("Low Balance");
    return;
  }
  Tasks().Start(AcceptTask(row));
}

// The order is room, then backend, then match: the request needs the room's name, and nothing is
// shown or stored as joined until the answer is "Success". `row` is a copy because the list can be
// redrawn during the waits.
platform::Task ChallangeManager::AcceptTask(ChallengeRow row) {
  core::GameManager& gm = *Services().gameState;
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr) co_return;
  // Each way out from here has to clear this again, or Accept would ignore all later taps.
  accepting_ = true;
  // The league and cricket marks of an earlier match are cleared, so this one isn't taken for
  // either.
  gm.isLeague = false;
  gm.league_id.clear();
  gm.isHancricket = false;
  gm.Challangeid = row.id;
  gm.payoutCoins = row.entry;
  gm.firstplaceprize = row.prize;
  gm.secondplaceprize = 0;
  gm.mode = ModeOf(row.mode);
  room->CreateChallengeRoom();
  // The room's name is the service's: wait for the room.
  const platform::TimePoint until = Loop().Now() + kRoomWait;
  // Looks every 0.1 s until the room has a name or kRoomWait is over. The controller is fetched
  // again after each wait, as it may have gone meanwhile.
  while (room->CurrentRoom().empty() && Loop().Now() < until) {
    co_await Tasks().Wait(platform::Seconds(0.1));
    room = gm.playfabManager.Get();
    if (room == nullptr) {
      accepting_ = false;
      co_return;
    }
  }
  const std::string name = room->CurrentRoom();
  // Tests the name and not the clock, so a room that appears at the very end of the wait still
  // counts.
  if (name.empty()) {
    accepting_ = false;
    Say("Could not create the challenge's room. Please try again.");
    co_return;
  }
  platform::FormFields form = Services().backend->PlayerForm();
  form.emplace_back("id", std::to_string(row.id));
  form.emplace_back("roomid", name);
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/acceptchallange", std::move(form), ctx_.owner);
  accepting_ = false;
  const std::string message =
      a && a->json ? platform::ReadTextOr(*a->json, "message", "") : std::string();
  room = gm.playfabManager.Get();
  // No answer, a failed one and one without a message all arrive here as an empty text and are
  // treated as refusals: the room just made is given up and the challenge id reset.
  if (message != "Success") {
    if (room != nullptr) room->CancelWaitingForPlayer();
    gm.Challangeid = 0;
    Say(message.empty() ? "The challenge could not be accepted. Please try again." : message);
    GetLudoContestList();
    co_return;
  }
  platform::PreferenceStore& prefs = *Services().prefs;
  prefs.SetString(keys::kRoomID, name);
  prefs.SetInt(keys::kEN, row.entry);
  prefs.SetInt(keys::kWINAMT, row.prize);
  // Reading `a->json` is sound here, as "Success" can only have come from a parsed answer. Without
  // "totalcoin" the known balance stays as it is.
  if (const std::optional<std::int64_t> coins = platform::ReadInt(*a->json, "totalcoin")) {
    gm.TotalCoins = *coins;
    prefs.SetInt(keys::kCoins, *coins);
    if (ctx_.hooks.balanceChanged) ctx_.hooks.balanceChanged(*coins);
  }
  Close();
  if (ctx_.hooks.showMatchPlayers) ctx_.hooks.showMatchPlayers(row.entry);
}

// Works from the copy that Announce kept. The window closes first, so it goes away even when one
// of the checks below stops the join.
void ChallangeManager::JoinAccepted() {
  Show("ChallangeWindow", false);
  core::GameManager& gm = *Services().gameState;
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr || accepted_.room.empty()) return;
  if (Held(accepted_.entry)) return;
  gm.isLeague = false;
  gm.league_id.clear();
  gm.isHancricket = false;
  gm.Challangeid = accepted_.id;
  gm.payoutCoins = accepted_.entry;
  gm.firstplaceprize = accepted_.prize;
  gm.secondplaceprize = 0;
  gm.mode = ModeOf(accepted_.mode);
  Close();
  if (ctx_.hooks.showMatchPlayers) ctx_.hooks.showMatchPlayers(accepted_.entry);
  // Joined last, once the match's stakes and mode are set and the players' view has been asked
  // for.
  room->JoinChallengeRoom(accepted_.room);
}

void ChallangeManager::Say(const std::string& text) {
  SetText("DialogText", text);
  Show("Dialog", true);
}

}  // namespace compete
