/*
 * Lists the Ludo contests for the chosen filter and takes the player from a row's Join button to a
 * table. A filter method sets the type and starts a fetch; the newest answer replaces the stored
 * rows, which are then drawn. Joining copies the row's fee, prizes and id into the shared game
 * state before the room controller is asked for a table, because the table is described there and
 * not in the call.
 */
#include "compete/ludo_contest.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/room_controller.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace compete {

namespace keys = core::pref_keys;
using platform::Log;

LudoContest::LudoContest(CompeteContext& ctx, ui::Node& panel, bool timerScreen)
    : CompeteScreen(ctx, panel), timer_(timerScreen) {
  const std::string name = panel.name;
  OnTap(name + "All", [this] { ALLContest(); });
  OnTap(name + "One", [this] { V1Conterst(); });
  OnTap(name + "Three", [this] { V3Conterst(); });
  OnTap(name + "Close", [this] { Close(); });
}

void LudoContest::Opened() { ALLContest(); }

void LudoContest::ALLContest() {
  type = "ALL";
  GetLudoContestList();
}

void LudoContest::V1Conterst() {
  type = "1";
  GetLudoContestList();
}

void LudoContest::V3Conterst() {
  type = "3";
  GetLudoContestList();
}

void LudoContest::GetLudoContestList() { Tasks().Start(Fetch(NewFetch(), type)); }

// The filter is taken by value, so this request keeps its own even if another tab changes the type
// while it waits.
platform::Task LudoContest::Fetch(int fetch, std::string filter) {
  backend::BackendClient& backend = *Services().backend;
  platform::FormFields form;
  form.emplace_back("type", filter);
  std::optional<backend::BackendAnswer> a =
      co_await backend.Post("api/player/getludocontest", std::move(form), ctx_.owner);
  if (!IsNewest(fetch)) co_return;  // a later fetch fills the list
  if (!a || !a->ok || !a->json) {
    Log::Warning("contests: the list could not be loaded");
    co_return;
  }
  rows_ = ContestRows(*a->json, timer_);
  Fill();
}

void LudoContest::Fill() {
  ui::Node* holder = Find("ludolistitemHolder");
  if (holder == nullptr) return;
  ClearRows(*holder);
  // Runs after the old rows are cleared, so an empty answer leaves just the notice.
  Show("noDataFound", rows_.empty());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const ContestRow& r = rows_[i];
    ui::Node& row = AddRow(*holder, "ContestRow" + std::to_string(i), 96.0f);
    AddCell(row, "Players", r.label, 16, 170, 24, true);
    AddCell(row, "Prize", core::FormatRupees(r.first + r.second), 196, 150, 26, true);
    AddCell(row, "Entry", core::FormatRupees(r.entry), 356, 120, 24);
    // The button holds its own copy of the row, because the next fetch replaces the stored rows
    // while buttons may still refer to them.
    AddRowButton(row, "Join", "Join", 486, 138).on_tap = [this, r] { StartGame(r); };
  }
  holder->ArrangeList();
}

void LudoContest::StartGame(const ContestRow& row) {
  if (Held(row.entry)) return;
  core::GameManager& gm = *Services().gameState;
  platform::PreferenceStore& prefs = *Services().prefs;
  gm.type = row.seats == 2 ? core::MyGameType::TwoPlayer : core::MyGameType::FourPlayer;
  // The reset stays ahead of the assignments below, since running it later could undo them.
  if (timer_) {
    gm.roomOwner = false;
    gm.resetAllData();
  }
  prefs.SetInt(keys::kEN, row.entry);
  prefs.SetInt(keys::kWINAMT, row.first);
  prefs.SetInt(keys::kWINAMT2, row.second);
  gm.payoutCoins = row.entry;
  gm.firstplaceprize = row.first;
  gm.secondplaceprize = row.second;
  // This table is the contest's, and nothing else's.
  gm.isLeague = false;
  gm.league_id.clear();
  gm.isHancricket = false;
  // An id that is not a number becomes 0.
  gm.Challangeid = platform::ParseInt(row.id).value_or(0);
  // A balance equal to the fee is enough: with a fee of 50, 50 passes and 49 brings up the dialog.
  if (gm.TotalCoins < gm.payoutCoins) {
    if (ctx_.hooks.showLowBalance) ctx_.hooks.showLowBalance();
    return;
  }
  match::IRoomController* room = gm.playfabManager.Get();
  // Checked before the screen closes, so without a controller the player stays on the list.
  if (room == nullptr) {
    Log::Warning("contests: no room controller");
    return;
  }
  Close();
  if (ctx_.hooks.startTimer) ctx_.hooks.startTimer();
  if (ctx_.hooks.showMatchPlayers) ctx_.hooks.showMatchPlayers(gm.payoutCoins);
  room->JoinRoomAndStartGame();
}

}  // namespace compete
