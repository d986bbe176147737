/*
 * Shows the hand-cricket tables and takes a choice from the list to a room or to a free offline
 * game. Shown fetches the contests and builds their rows, a tap on a row copies it into chosen_,
 * and the confirm dialog leads to StartGame or CreatePrivateRoom. Both check payment with MayPay,
 * reset the game state with NewTable, open the match-players screen and let WhenInLobby delay the
 * room call until the lobby is joined. Repeating timers watch the wait, and closing or leaving a
 * screen has to cancel the ones that belong to it.
 */
#include "home/hand_cricket_window.h"

#include <utility>

#include "backend/backend_client.h"
#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/play_setup.h"
#include "core/pref_keys.h"
#include "home/opponent_countdown.h"
#include "match/room_controller.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace home {

using platform::Log;

namespace {

constexpr ui::Color kInk{20, 33, 61, 255};
constexpr ui::Color kMuted{69, 82, 107, 255};
constexpr ui::Color kWin{46, 125, 50, 255};
constexpr ui::Color kGold{224, 165, 38, 255};

// Adds a text node to `parent`, which owns it. Text too long for `w` ends in an ellipsis, so a
// large prize does not run under the fee button.
ui::Node& Label(ui::Node& parent, const char* name, const std::string& text, float x, float y,
                float w, float h, float font, ui::Color colour, bool bold) {
  ui::Node& n = parent.Add(name, ui::NodeType::kText);
  n.position = {x, y};
  n.size = {w, h};
  n.text = text;
  n.color = colour;  // a text node draws in its colour
  n.text_style.font_size = font;
  n.text_style.color = colour;
  n.text_style.bold = bold;
  n.text_style.ellipsize = true;
  return n;
}

}  // namespace

// Gives no value when the answer has no list and an empty vector when the list has no usable row.
// The caller shows the first as a loading failure and the second as no data.
std::optional<std::vector<CricketContest>> ReadCricketContests(const platform::Json& answer,
                                                               std::size_t maxRows) {
  const platform::Json* list = platform::FindArray(answer, "cricketbidlist");
  if (list == nullptr) {
    Log::Warning("Home: the head-to-head answer has no list");
    return std::nullopt;
  }
  if (list->size() > maxRows)
    Log::Warning("Home: the head-to-head list has " + std::to_string(list->size()) +
                 " rows; the first " + std::to_string(maxRows) + " are shown");
  std::vector<CricketContest> rows;
  // The cap applies to rows read, not rows kept: with maxRows 3 and a bad second row, two are
  // returned even if the list is longer.
  for (std::size_t i = 0; i < list->size() && i < maxRows; ++i) {
    const platform::Json& entry = (*list)[i];
    const std::optional<std::int64_t> fee = platform::ReadInt(entry, "entry_fee");
    const std::optional<std::int64_t> prize = platform::ReadInt(entry, "prize_pool");
    if (!fee || !prize) {
      Log::Warning("Home: head-to-head row " + std::to_string(i) +
                   " has a fee or prize that is not a whole number; skipped");
      continue;
    }
    // A fee of 0 is accepted and later passes MayPay without a balance check.
    if (*fee < 0 || *prize < 0) {
      Log::Warning("Home: head-to-head row " + std::to_string(i) + " is negative; skipped");
      continue;
    }
    CricketContest row;
    row.id = platform::ReadTextOr(entry, "id", "");
    row.fee = *fee;
    row.prize = *prize;
    rows.push_back(std::move(row));
  }
  return rows;
}

// `loop` and `tasks` are kept as references and must outlive the window. `find` may give null for
// a node that a screen lacks, and `owner` is what the repeating timers are tied to.
HandCricketWindow::HandCricketWindow(start::ScreenServices services, platform::MainLoop& loop,
                                     platform::TaskScope& tasks, platform::OwnerRef owner,
                                     Find find, std::function<std::string()> heldReason)
    : services_(std::move(services)),
      loop_(loop),
      tasks_(tasks),
      owner_(std::move(owner)),
      find_(std::move(find)),
      heldReason_(std::move(heldReason)) {
  rowTemplate_ = find_("CricketContestRow");
  // The template stays in the tree, hidden, as the source of the rows' size and look.
  if (rowTemplate_ != nullptr) rowTemplate_->visible = false;
  auto tap = [this](std::string_view node, std::function<void()> action) {
    if (ui::Node* n = find_(node)) n->on_tap = std::move(action);
  };
  tap("HandCricketCloseButton", [this] { Hide(); });
  tap("CricketFreeButton", [this] { PlayFree(); });
  tap("CricketConfirmPlay", [this] { StartGame(); });
  tap("CricketConfirmPrivate", [this] { CreatePrivateRoom(); });
  tap("CricketConfirmCancel", [this] { Show("CricketConfirm", false); });
  tap("dialogClose", [this] { Show("dialog", false); });
  tap("dialogFailsClose", [this] {
    Show("dialogFails", false);
    if (Visible("MatchPlayersCanvas")) Back();  // that table is not played
  });
  // Closing the connecting notice also ends the wait behind it, otherwise a table could still
  // start after the person had dismissed it.
  tap("CricketHeldClose", [this] {
    Show("CricketHeld", false);
    StopConnecting();
  });
  // The room controller's screen wraps this with leaving the room being filled.
  tap("MatchPlayersBack", [this] { Back(); });
  RegisterScreens();
  // The panel's card steps aside while the match-players screen is up, however that
  // screen was opened or closed (the room controller closes it on a cancel or a failure).
  loop_.CallEvery(
      platform::Seconds(0.25),
      [this] {
        ui::Node* card = find_("HandCricketCard");
        const bool matching = Visible("MatchPlayersCanvas");
        // The card is written just when it disagrees with the screen, and left alone while the
        // window is closed.
        if (card != nullptr && Visible("HandCricketWindow") && card->visible == matching)
          card->visible = !matching;
      },
      owner_);
}

void HandCricketWindow::SetText(std::string_view node, const std::string& text) {
  if (ui::Node* n = find_(node)) n->text = text;
}

void HandCricketWindow::Show(std::string_view node, bool shown) {
  if (ui::Node* n = find_(node)) n->visible = shown;
}

bool HandCricketWindow::Visible(std::string_view node) {
  ui::Node* n = find_(node);
  return n != nullptr && n->visible;
}

void HandCricketWindow::RegisterScreens() {
  // The dialogs and the match-players canvas the room controller shows while Home is open.
  core::GameManager& gm = *services_.gameState;
  auto reg = [this](std::string_view name, core::ScreenObject& slot) {
    // The node's Ref goes along with its pointer, tying the slot to the node's life. A missing
    // node leaves the slot as it was.
    if (ui::Node* n = find_(name)) slot = core::ScreenObject(n, n->Ref());
  };
  reg("dialog", gm.dialog);
  reg("dialogFails", gm.dialogFails);
  reg("MatchPlayersCanvas", gm.MatchPlayersCanvas);
  // The same canvas fills two slots, because the game state holds it under two names.
  reg("MatchPlayersCanvas", gm.matchPlayerObject);
  reg("MatchPlayersBack", gm.backButtonMatchPlayers);
}

void HandCricketWindow::Shown() {
  // The game is chosen before the fetch, so the shared state says cricket as soon as the window is
  // up.
  core::ChooseGame(*services_.gameState, core::Game::kCricket);
  Show("HandCricketWindow", true);
  Show("HandCricketCard", true);
  Show("CricketConfirm", false);
  Cricket_Contest();
}

void HandCricketWindow::Hide() {
  Show("HandCricketWindow", false);
  Show("CricketConfirm", false);
}

void HandCricketWindow::Cricket_Contest() {
  // One fetch at a time: a second would clear the rows while the first is still waiting to fill
  // them.
  if (fetching_) return;
  tasks_.Start(FetchContests());
}

platform::Task HandCricketWindow::FetchContests() {
  fetching_ = true;
  // The old rows go before the request, so a table from an earlier answer cannot be tapped while
  // the new list loads.
  rows_.clear();
  BuildRows();
  Show("NodataFound", false);
  SetText("CricketListStatus", "Loading tables...");
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/player/getcricketcontest", {}, tasks_.Ref(), backend::Auth::kNone);
  // Cleared before the answer is examined, so the next opening can try again after a failure too.
  fetching_ = false;
  std::optional<std::vector<CricketContest>> rows;
  if (a && a->ok && a->json) rows = ReadCricketContests(*a->json, kMaxRows);
  if (!rows) {
    Log::Warning("Home: the head-to-head list could not be loaded");
    SetText("CricketListStatus", "The tables could not be loaded.");
    co_return;
  }
  rows_ = std::move(*rows);
  SetText("CricketListStatus", "");
  // The no-data note is for a list that arrived empty; a failed load has its own status text and
  // returned above.
  Show("NodataFound", rows_.empty());
  BuildRows();
}

void HandCricketWindow::BuildRows() {
  ui::Node* holder = find_("CricketContestHolder");
  if (holder == nullptr || rowTemplate_ == nullptr) return;
  // The rows are gathered first and destroyed afterwards, since destroying a child changes the
  // list being walked. The template may be a child of the same holder and is spared.
  std::vector<ui::Node*> old;
  for (const auto& c : holder->Children())
    if (c.get() != rowTemplate_) old.push_back(c.get());
  for (ui::Node* n : old) holder->DestroyChild(n);
  const float w = rowTemplate_->size.x;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const CricketContest& c = rows_[i];
    ui::Node& row = holder->Add("CricketRow" + std::to_string(i), ui::NodeType::kPanel);
    row.size = rowTemplate_->size;
    row.color = rowTemplate_->color;
    row.corner_radius = rowTemplate_->corner_radius;
    // For a row 600 wide the texts run from 20 to 380 and the fee button from 390 to 580.
    Label(row, "Caption", "Head To Head", 20, 8, w - 240, 40, 26, kMuted, true);
    Label(row, "Prize", "Win " + core::FormatRupees(c.prize), 20, 48, w - 240, 50, 34, kWin, true);
    ui::Node& fee = row.Add("Fee", ui::NodeType::kButton);
    fee.position = {w - 210, 20};
    fee.size = {190, 70};
    fee.text = core::FormatRupees(c.fee);
    fee.color = kGold;
    fee.corner_radius = 35;
    fee.text_style.font_size = 30;
    fee.text_style.bold = true;
    fee.text_style.color = kInk;
    fee.text_style.align = ui::HAlign::kCenter;
    // The button carries the row's index, not a pointer into rows_, which a new fetch replaces.
    fee.on_tap = [this, i] { ShowConfirmDialog(i); };
  }
}

void HandCricketWindow::ShowConfirmDialog(std::size_t index) {
  if (index >= rows_.size()) return;
  // A copy, so a fetch that replaces the list while the dialog is open does not change the fee
  // being confirmed.
  chosen_ = rows_[index];
  RegisterScreens();
  // The fee shown is the row's own, the one that is charged.
  services_.prefs->SetInt(core::pref_keys::kEN, chosen_->fee);
  SetText("CricketConfirmText", "Entry \xE2\x82\xB9" + std::to_string(chosen_->fee) +
                                    "  \xC2\xB7  Win " + core::FormatRupees(chosen_->prize));
  Show("CricketConfirm", true);
}

// Brings the shared game state to a fresh two-player cricket table. Callers set the stake, the
// prize and a private type after this call, since it writes the type itself and resets the rest.
void HandCricketWindow::NewTable() {
  core::GameManager& gm = *services_.gameState;
  StopTimer();
  // The room controller leaves the last table's room itself; the lobby stays joined, so a
  // paid table is played with the room service or not at all.
  gm.roomOwner = false;
  gm.resetAllData();
  // The game is chosen again after the reset, and the fields below are then set on top of it.
  core::ChooseGame(gm, core::Game::kCricket);
  gm.type = core::MyGameType::TwoPlayer;
  gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  gm.isLeague = false;
  gm.JoinedByID = false;
  gm.secondplaceprize = 0;
}

// Tells whether a table at `fee` may be started, and shows the reason if not. A free table passes
// at once; a hold is reported before a low balance, so the person sees one notice at a time.
bool HandCricketWindow::MayPay(core::Rupees fee) {
  if (fee <= 0) return true;
  const std::string why = heldReason_ ? heldReason_() : std::string();
  if (!why.empty()) {
    SetText("CricketHeldText", why);
    Show("CricketHeld", true);
    return false;
  }
  // A balance equal to the fee is enough: 5 against a fee of 5 passes.
  if (services_.gameState->TotalCoins < fee) {
    Show("dialog", true);
    return false;
  }
  return true;
}

void HandCricketWindow::OpenMatchPlayers(bool showBack) {
  core::GameManager& gm = *services_.gameState;
  SetText("MatchStake", "Entry " + core::FormatRupees(gm.payoutCoins));
  Show("MatchPlayersCanvas", true);
  Show("MatchPlayersBack", showBack);
  // The room controller hears the same flag as the back control.
  if (match::IRoomController* room = gm.playfabManager.Get()) room->MatchPlayer(showBack);
}

void HandCricketWindow::StartGame() {
  if (!chosen_) return;
  Show("CricketConfirm", false);
  // Payment is checked before NewTable, so a refusal leaves the game state untouched.
  if (!MayPay(chosen_->fee)) return;
  NewTable();
  core::GameManager& gm = *services_.gameState;
  gm.payoutCoins = chosen_->fee;
  gm.firstplaceprize = chosen_->prize;  // until the room's own prize is known
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr) {
    Log::Warning("Home: no room controller");
    return;
  }
  OpenMatchPlayers(true);
  // Comes after the match-players screen is opened, because startTimer notes whether that screen
  // is up and WatchWait later takes its closing as the end of the wait.
  startTimer();
  WhenInLobby([this] {
    // The controller is looked up again here, as this may run seconds later, when the earlier
    // pointer may no longer hold.
    if (match::IRoomController* r = services_.gameState->playfabManager.Get())
      r->JoinRoomAndStartGame();
  });
}

void HandCricketWindow::CreatePrivateRoom() {
  if (!chosen_) return;
  Show("CricketConfirm", false);
  if (!MayPay(chosen_->fee)) return;
  NewTable();
  core::GameManager& gm = *services_.gameState;
  // Replaces the two-player type that NewTable has just set.
  gm.type = core::MyGameType::Private;
  gm.payoutCoins = chosen_->fee;
  gm.firstplaceprize = 0;  // a private room's prize is the service's to set
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr) {
    Log::Warning("Home: no room controller");
    return;
  }
  // A private table opens without the back control and starts no opponent countdown.
  OpenMatchPlayers(false);
  WhenInLobby([this] {
    if (match::IRoomController* r = services_.gameState->playfabManager.Get())
      r->CreatePrivateRoom();
  });
}

void HandCricketWindow::PlayFree() {
  core::GameManager& gm = *services_.gameState;
  if (gm.gameSceneStarted) return;  // a second tap while the game loads
  NewTable();
  core::SetPlayOfflineFlags(gm);
  // The scene name is worked out from the game state, so the offline flags have to be set first.
  gm.GameScene = core::GameSceneName(gm);
  gm.payoutCoins = 0;
  gm.firstplaceprize = 0;
  if (match::IRoomController* room = gm.playfabManager.Get()) {
    room->PlayofflineMode();
  } else {
    Log::Warning("Home: no room controller");
  }
}

// Runs `go` now if the lobby is joined, or once it is joined within kConnectSeconds. When the time
// runs out `go` is dropped and the failure dialog shown.
void HandCricketWindow::WhenInLobby(std::function<void()> go) {
  // A new request ends an earlier wait, so two tables cannot both start when the lobby is joined.
  StopConnecting();
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  // Without a room service the controller says so itself (its failure dialog).
  if (room == nullptr || !room->RoomServiceConnected().has_value() || room->IsInLobby()) {
    go();
    return;
  }
  // Home reconnects to the lobby each time it opens: a table asked for meanwhile waits for
  // it a little, rather than failing.
  SetText("CricketHeldText", kConnecting);
  Show("CricketHeld", true);
  const platform::TimePoint until = loop_.Now() + platform::Seconds(kConnectSeconds);
  connecting_ = loop_.CallEvery(
      platform::Seconds(0.25),
      [this, go = std::move(go), until] {
        match::IRoomController* r = services_.gameState->playfabManager.Get();
        const bool ready = r != nullptr && r->IsInLobby();
        // Readiness is tested before the time, so a lobby joined on the very last check still
        // counts.
        if (!ready && loop_.Now() < until) return;
        StopConnecting();
        Show("CricketHeld", false);
        if (ready) {
          go();
        } else {
          Log::Warning("Home: the room service did not answer in time; the table is not started");
          Show("dialogFails", true);
        }
      },
      owner_);
}

void HandCricketWindow::StopConnecting() {
  // An id of 0 means no wait is running, which lets this be called at any time.
  if (connecting_ != 0) loop_.Cancel(connecting_);
  connecting_ = 0;
}

// Handles the device's back press from the topmost layer down: match-players screen, confirm
// dialog, window. Gives false when none of them is up, leaving the press to the caller.
bool HandCricketWindow::BackPressed() {
  if (Visible("MatchPlayersCanvas")) {
    // As the screen's own back control (which leaves the room), where it is offered.
    ui::Node* back = find_("MatchPlayersBack");
    // Goes through the node's handler rather than calling Back, since the handler may have been
    // wrapped with leaving the room. Where the control is hidden the press is swallowed, so the
    // window beneath does not close.
    if (back != nullptr && back->visible && back->on_tap) back->on_tap();
    return true;
  }
  if (Visible("CricketConfirm")) {
    Show("CricketConfirm", false);
    return true;
  }
  if (Visible("HandCricketWindow")) {
    Hide();
    return true;
  }
  return false;
}

void HandCricketWindow::Back() {
  // Both the countdown and a pending lobby wait are stopped, or the wait could join a room after
  // the person had gone back.
  StopTimer();
  StopConnecting();
  Show("CricketHeld", false);
  Show("MatchPlayersCanvas", false);
  Show("HandCricketCard", true);
}

void HandCricketWindow::startTimer() {
  // The flag is true for a table that is not private. The countdown's state lives in `value` and
  // `tick_`, and a tick_ of 0 later tells WatchWait that it has ended.
  StartOpponentCountdown(
      loop_, owner_, find_, services_.gameState->type != core::MyGameType::Private,
      {"Waiting for Opponent 60 sec.", "Waiting for Opponent ", " sec."}, value, tick_);
  // The wait the countdown belongs to is the match-players screen's, when it is up.
  waitShown_ = Visible("MatchPlayersCanvas");
  // A watch from an earlier start is cancelled first, so its id is not lost while it keeps
  // running.
  if (watch_ != 0) loop_.Cancel(watch_);
  watch_ = loop_.CallEvery(
      platform::Seconds(0.25), [this] { WatchWait(); }, owner_);
}

// Ends the countdown and its watch and hides both of its texts. Ids of 0 are skipped, so it may be
// called when nothing is running, as NewTable does.
void HandCricketWindow::StopTimer() {
  if (tick_ != 0) loop_.Cancel(tick_);
  if (watch_ != 0) loop_.Cancel(watch_);
  tick_ = 0;
  watch_ = 0;
  Show("botTimer", false);
  Show("botNotice", false);
}

void HandCricketWindow::WatchWait() {
  const core::GameManager& gm = *services_.gameState;
  // The first test matters while no table size is known: without it, 0 players of 0 would count as
  // full and stop the countdown at once.
  const bool seated = gm.requiredPlayers > 0 && gm.currentPlayersCount >= gm.requiredPlayers;
  // The closing of the match-players screen counts just if it was up when the countdown began;
  // otherwise the first check would end a wait that never had that screen.
  const bool over = (waitShown_ && !Visible("MatchPlayersCanvas")) || Visible("dialogFails") ||
                    Visible("MPCantPlay") || Visible("MPJoinFailed") || gm.gameSceneStarted ||
                    seated;
  if (over) {
    StopTimer();
  } else if (tick_ == 0 && watch_ != 0) {
    // The countdown ran out by itself (its notice stays): nothing left to watch.
    loop_.Cancel(watch_);
    watch_ = 0;
  }
}

}  // namespace home
