// The game screen: builds the nodes from the layout files, makes the engine,
// and turns the engine's view hooks into drawing and its sounds into clips.
#include "ludo/screen/ludo_game_screen.h"

#include <cstdio>
#include <utility>

#include "core/game_manager.h"
#include "core/money.h"
#include "core/player_object.h"
#include "match/room_controller.h"
#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace ludo {
namespace {

constexpr platform::Duration kMomentSettle =
    platform::Seconds(0.05);  // let the frame show it first
// Added on top of the event it follows: `onMoment` hears of the result 0.4 s after `OnResult`, and
// of the finish window 0.4 s after it opens, so 1.5 + 0.4 = 1.9 s after the result.
constexpr platform::Duration kResultSettle = platform::Seconds(0.4);
// The places show on the board a moment before the finish window covers them.
constexpr platform::Duration kFinishWindowDelay = platform::Seconds(1.5);
constexpr platform::Duration kTurnVibration = platform::Seconds(0.4);
constexpr platform::Duration kNoticeTime = platform::Seconds(4.0);
// Longer than `kNoticeTime`, because this notice tells a player that the next missed turn loses
// the table.
constexpr platform::Duration kLastWarningTime = platform::Seconds(7.0);
constexpr ui::Color kNoticeColour{255, 255, 255, 255};
constexpr ui::Color kWarnColour{255, 209, 102, 255};  // a first missed turn
constexpr ui::Color kDangerColour{255, 99, 90, 255};  // one more and the table is lost
constexpr ui::Color kWonColour{46, 158, 79, 255};
constexpr ui::Color kLostColour{200, 60, 55, 255};
constexpr ui::Color kNeutralColour{29, 43, 54, 255};

}  // namespace

// Indexed by screen slot, not by seat, so callers go through `slotOfSeat_` first. The array is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const std::array<ui::Color, 4>& LudoGameScreen::SlotColours() {
  static const std::array<ui::Color, 4> kColours = {
      ui::Color{47, 111, 214, 255}, ui::Color{217, 58, 58, 255}, ui::Color{46, 158, 79, 255},
      ui::Color{232, 178, 28, 255}};
  return kColours;
}

LudoGameScreen::LudoGameScreen(LudoScreenSetup setup) : setup_(std::move(setup)) {}

// The engine holds this object as its view, so it has to go while the panels, the board and the
// other members its hooks use still exist. `Close` may have reset it already; a second reset does
// nothing.
LudoGameScreen::~LudoGameScreen() { game_.reset(); }

// The factory runs each time the scene is opened, so `setup` is asked anew and every game gets a
// fresh screen object. An empty `setup` function yields a default `LudoScreenSetup`. There is no
// layout for the scene manager to load, because `BuildNodes` loads the files itself.
void LudoGameScreen::Register(ui::SceneManager& scenes, std::function<LudoScreenSetup()> setup) {
  scenes.Register(
      std::string(kSceneName),
      [setup] { return std::make_unique<LudoGameScreen>(setup ? setup() : LudoScreenSetup{}); },
      /*has_layout=*/false);
}

std::string LudoGameScreen::ClockText(int seconds) {
  // Negative time shows as zero. Minutes are not wrapped into hours: 125 seconds gives "02 : 05"
  // and 6000 gives "100 : 00". Even the largest 32-bit count needs only 13 characters and the
  // terminator, so it fits the 16-byte buffer.
  if (seconds < 0) seconds = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02d : %02d", seconds / 60, seconds % 60);
  return text;
}

// Maps the engine's sounds to clip names. The views point at string literals, so they never
// dangle. The return after the switch covers a value outside the listed cases with the plain "tap"
// clip.
std::string_view LudoGameScreen::SoundName(LudoSound sound) {
  switch (sound) {
    case LudoSound::kDice:
      return "dice";
    case LudoSound::kStep:
      return "step";
    case LudoSound::kCapture:
      return "capture";
    case LudoSound::kHome:
      return "home";
    case LudoSound::kMyTurn:
      return "turn";
    case LudoSound::kOpponentTurn:
      return "tap";
    case LudoSound::kWarning:
      return "warning";
    case LudoSound::kWin:
      return "win";
    case LudoSound::kPlayerLeft:
      return "lose";
  }
  return "tap";
}

// The tests run from the most general to the narrowest: pass-and-play names the winner whoever
// that is, a lost game reads the same for every table type, and only a win looks at `config.type`.
// `OnResult` and `OpenFinishWindow` both use it, so the two windows carry the same title.
std::string LudoGameScreen::ResultTitle(const LudoResult& result, const LudoConfig& config,
                                        const std::string& winnerName) {
  if (config.Kind() == LudoKind::kLocal) return winnerName + " wins!";
  if (!result.localWon) return "Game Over";
  switch (config.type) {
    case MyGameType::TwoPlayer:
      return "Game Over";
    case MyGameType::FourPlayer:
      return "You win this Match";
    case MyGameType::Private:
      return "You Win this Match!";
  }
  return "Game Over";
}

// Entry money is named only for an online table with a positive `payoutCoins` that is not a
// league's. `OutcomeText` makes the same test; keep the two in step, or the question and the
// finish window would disagree about whether money was at stake.
std::string LudoGameScreen::LeaveText(const LudoConfig& config) {
  if (config.Online() && config.payoutCoins > 0 && !config.isLeague)
    return "Leave the table? Your entry of " + core::FormatRupees(config.payoutCoins) + " is lost.";
  if (config.Online()) return "Leave the table? The game counts as lost.";
  return "Leave the game? It ends here.";
}

std::string LudoGameScreen::OutcomeText(const LudoResult& result, const LudoConfig& config,
                                        const std::string& winnerName) {
  if (config.Kind() == LudoKind::kLocal) return winnerName + " wins!";
  const bool paid = config.Online() && config.payoutCoins > 0 && !config.isLeague;
  if (result.localWon) {
    // A paid table whose first prize is zero falls through to the plain "You won", so a win of
    // nothing is never announced as a sum.
    if (paid && result.firstPlacePrize > 0)
      return "You won " + core::FormatRupees(result.firstPlacePrize);
    return "You won";
  }
  if (paid) return "You lost " + core::FormatRupees(config.payoutCoins);
  return "You lost";
}

std::string LudoGameScreen::MissedTurnText(int count, bool mine, const std::string& name) {
  const std::string of = std::to_string(count) + " of " + std::to_string(kSkipsToLose);
  if (!mine) return name + " missed a turn (" + of + ")";
  // With a limit of 3, count 1 gives "Missed turn 1 of 3" and count 2 adds that one more loses the
  // table. Another player's missed turn never carries that warning, whatever the count.
  if (count == kSkipsToLose - 1) return "Missed turn " + of + ": one more and you lose the table";
  return "Missed turn " + of;
}

void LudoGameScreen::MirrorSeats(const GameGUIController& game) {
  core::GameManager* gm = setup_.gameState;
  if (gm == nullptr) return;
  const LudoTableState& state = game.State();
  // The mirrored seats are rebuilt only when their number differs; otherwise the same objects are
  // updated in place, so code sharing a pointer to one keeps seeing current values. Names and ids
  // are set only on a rebuild, which is why `OnSeatsBuilt` empties the list first: a new two-seat
  // game after another would otherwise keep the old names.
  if (gm->playerObjects.size() != static_cast<std::size_t>(state.SeatCount())) {
    gm->playerObjects.clear();
    for (const PlayerObject& seat : state.seats)
      gm->playerObjects.push_back(
          std::make_shared<core::PlayerObject>(seat.name, seat.id, nullptr));
  }
  for (int s = 0; s < state.SeatCount(); ++s) {
    core::PlayerObject& mirror = *gm->playerObjects[static_cast<std::size_t>(s)];
    mirror.isActive = state.panels[s].Active;
    mirror.canEnterHome = state.seats[s].canEnterHome;
    mirror.finishedPawns = state.seats[s].finishedPawns;
  }
  gm->myPlayerIndex = game.myIndex();
  const int current = game.GetCurrentPlayerIndex();
  // While the engine has no valid current seat, `currentPlayer` keeps its last value instead of
  // being cleared.
  if (current >= 0 && current < state.SeatCount())
    gm->currentPlayer = gm->playerObjects[static_cast<std::size_t>(current)];
}

// Builds everything drawn before the engine exists. Both layout trees are added to the scene root
// before `FindNode` is asked for nodes in them. False means a file or a required node is missing;
// the nodes and members made up to then stay, so the rest of the class checks its pointers before
// use.
bool LudoGameScreen::BuildNodes() {
  const std::string dir = Ui().Options().asset_dir + "/layouts/";
  ui::LayoutLoader loader(Ui().Pictures());
  ui::LayoutResult screen = loader.LoadFile(dir + "ludo_game.json", "Screen");
  if (!screen.root) {
    platform::Log::Error("LudoGame: " + screen.error);
    return false;
  }
  CurrentScene().Root().AddChild(std::move(screen.root));
  ui::LayoutResult finish = loader.LoadFile(dir + "ludo_finish_window.json", "FinishLayer");
  if (!finish.root) {
    platform::Log::Error("LudoGame: " + finish.error);
    return false;
  }
  CurrentScene().Root().AddChild(std::move(finish.root));
  for (int slot = 0; slot < 4; ++slot) {
    ui::Node* frame = FindNode("Panel" + std::to_string(slot));
    if (frame == nullptr) return false;
    if (auto error = LudoSeatPanel::Fill(Ui(), *frame, slot, dir + "ludo_seat_panel.json")) {
      platform::Log::Error("LudoGame: " + *error);
      return false;
    }
    // `Fill` has to succeed first, since the panel object works on the nodes that it puts into the
    // frame. The colour is chosen by slot, as the panel stands at a fixed place on the screen.
    panels_[slot] = std::make_unique<LudoSeatPanel>(Ui(), *frame, slot, SlotColours()[slot]);
    // The tap carries the slot, not the seat: which seat sits here is unknown until
    // `OnSeatsBuilt`. `slot` is captured by value because the loop variable is gone when the tap
    // comes.
    panels_[slot]->Dice().on_tap = [this, slot] { TapDice(slot); };
    // All four panels start hidden; `OnSeatsBuilt` shows those a seat is mapped to, so a two-seat
    // table leaves the others empty.
    panels_[slot]->Show(false);
  }
  ui::Node* board = FindNode("Board");
  ui::Node* window = FindNode("PositionWindow");
  status_ = FindNode("Status");
  gameClock_ = FindNode("GameClock");
  turnCount_ = FindNode("TurnCount");
  if (board == nullptr || window == nullptr || status_ == nullptr || gameClock_ == nullptr ||
      turnCount_ == nullptr)
    return false;
  board_ = std::make_unique<LudoBoardView>(Ui(), *board);
  window_ = std::make_unique<LudoPositionWindow>(*window);
  window_->OnLeave([this] { Leave(); });
  ui::Node* finishWindow = FindNode("FinishWindow");
  if (finishWindow == nullptr) return false;
  finish_ = std::make_unique<GameFinishWindowController>(*finishWindow);
  finish_->OnResetGame([this] { Leave(); });
  // Without this handler `PlayAgain` is never reached, and that method relies on the conditions
  // `CanPlayAgain` has checked here.
  if (CanPlayAgain()) finish_->OnPlayAgain([this] { PlayAgain(); });
  // The celebration layer, the leave button, the title and the info line are optional: a layout
  // without them still gives a playable screen. The nodes tested with a return of false are not.
  if (ui::Node* layer = FindNode("Celebration"))
    celebration_ = std::make_unique<LudoCelebration>(Ui(), *layer);
  if (ui::Node* leave = FindNode("LeaveGameButton")) leave->on_tap = [this] { Leave(); };
  ui::Node* dialog = FindNode("LeaveDialog");
  ui::Node* notice = FindNode("Notice");
  if (dialog == nullptr || notice == nullptr) return false;
  leaveDialog_ = std::make_unique<LudoLeaveDialog>(*dialog, [this](bool quit) { LeaveNow(quit); });
  notice_ = std::make_unique<LudoNotice>(Loop(), *notice);
  const LudoConfig& c = setup_.config;
  if (ui::Node* title = FindNode("Title")) title->text = VariantTitle(c.variant);
  if (ui::Node* info = FindNode("Info")) {
    const char* kind = c.Kind() == LudoKind::kLocal     ? "Pass and play"
                       : c.Kind() == LudoKind::kOffline ? "vs Computer"
                                                        : "Online";
    info->text = std::string(ModeText(c.mode)) + " mode \xC2\xB7 " + kind;
  }
  return true;
}

void LudoGameScreen::Open() {
  if (!BuildNodes()) {
    // No game without its screen: say so instead of showing an empty scene.
    ui::Node& note = CurrentScene().Root().Add("LoadError", ui::NodeType::kText);
    note.text = "The game screen could not be loaded.";
    note.size = ui::Vec2{ui::kScreenWidth, 120.0f};
    note.position = ui::Vec2{0.0f, ui::kScreenHeight * 0.5f - 60.0f};
    note.text_style.align = ui::HAlign::kCenter;
    // A high order, because `BuildNodes` may have added part of the screen before it failed and
    // the message should lie above it.
    note.order = 1000;
    return;
  }
  // Made before the engine, so that a hook raised as early as `Start` already finds it. Its
  // callbacks look up the dice and pawn nodes when asked, because seats have no slots yet and the
  // board has no pawns.
  if (setup_.autoplay) {
    auto_ = std::make_unique<LudoAutoPlayer>(
        Ui(), setup_.autoplaySeed,
        [this](int seat) -> ui::Node* {
          LudoSeatPanel* p = PanelOfSeat(seat);
          return p != nullptr ? &p->Dice() : nullptr;
        },
        [this](int seat, int pawn) { return board_->TapNodeOf(seat, pawn); });
  }
  // The order matters: `game_` must be assigned before `Start`, because hooks such as `OnResult`
  // and helpers such as `SeatName` read it, and the settlement is handed over before play begins.
  game_ = std::make_unique<GameGUIController>(Loop(), setup_.config, *this, setup_.channel);
  game_->SetSettlement(setup_.settlement.get());
  game_->Start();
}

void LudoGameScreen::Close() {
  if (auto_) auto_->Stop();
  game_.reset();
}

LudoSeatPanel* LudoGameScreen::PanelOfSeat(int seat) const {
  // `slotOfSeat_` is empty until `OnSeatsBuilt`, so a hook that comes earlier, or one with seat
  // -1, gets null; callers have to check. The mask keeps the slot within the four panels.
  if (seat < 0 || seat >= static_cast<int>(slotOfSeat_.size())) return nullptr;
  return panels_[slotOfSeat_[seat] & 3].get();
}

bool LudoGameScreen::PersonAt(int seat) const {
  return game_ && game_->SeatsBuilt() && game_->PersonAt(seat);
}

std::string LudoGameScreen::SeatName(int seat) const {
  // "?" stands for a seat that cannot be looked up yet or does not exist. A seat that exists but
  // has no name is counted from one: seat 0 becomes "Player 1".
  if (!game_ || !game_->SeatsBuilt() || seat < 0 || seat >= game_->State().SeatCount()) return "?";
  const std::string& name = game_->State().seats[seat].name;
  return name.empty() ? "Player " + std::to_string(seat + 1) : name;
}

void LudoGameScreen::SetStatus(const std::string& text) {
  if (status_ != nullptr) status_->text = text;
}

void LudoGameScreen::Announce(LudoScreenMoment moment, platform::Duration after) {
  // Does nothing unless the setup wants to hear of moments. The lambda uses `this`, so the timer
  // is given `Ref()` to tie it to this scene.
  if (!setup_.onMoment) return;
  Loop().CallLater(
      after, [this, moment] { setup_.onMoment(moment); }, Ref());
}

// --- taps -------------------------------------------------------------------

void LudoGameScreen::TapDice(int slot) {
  if (!game_ || resultShown_) return;
  // `RollDice` takes no seat, so this check is what ties the tap to a player: only dice that
  // `OnRollEnabled` has switched on may roll. Without it, a tap on any panel would roll for
  // whoever's turn it is.
  if (!panels_[slot]->RollEnabled()) return;
  if (!game_->RollDice()) platform::Log::Warning("LudoGame: the roll was not taken");
}

void LudoGameScreen::TapPawn(int seat, int pawn) {
  if (!game_ || resultShown_) return;
  game_->TapPawn(seat, pawn);
}

void LudoGameScreen::Leave() {
  // A decided game leaves at once; one still on asks first, naming what is lost.
  if (!game_ || game_->Result()) {
    LeaveNow(false);
    return;
  }
  AskLeave(false);
}

void LudoGameScreen::AskLeave(bool quit) {
  if (leaveDialog_ && game_) leaveDialog_->Ask(LeaveText(game_->Config()), quit);
}

// The record is written before `LeaveRoom`, because that call destroys the engine of an online
// game and `game_->Result()` could not be asked afterwards. The next scene is loaded last, once
// the room has been left. Where no "Home" scene is registered there is nowhere to go back to, so
// the app ends.
void LudoGameScreen::LeaveNow(bool quit) {
  if (leaveDialog_) leaveDialog_->Close();
  // Leaving before the result loses the game: its record says so. After the result the
  // game's end has recorded it already.
  if (game_ && !game_->Result() && setup_.settlement) setup_.settlement->RecordHistory(true);
  LeaveRoom();
  if (quit) {
    Ui().RequestQuit();
  } else if (Ui().Scenes().IsRegistered("Home")) {
    Ui().Scenes().LoadScene("Home");
  } else {
    Ui().RequestQuit();
  }
}

void LudoGameScreen::LeaveRoom() {
  // An offline game returns here with its engine still running; `Close` or the destructor ends it.
  // A second call for the same table finds `game_` already empty, and resetting it again does no
  // harm.
  if (!setup_.config.Online() || setup_.channel == nullptr || setup_.gameState == nullptr) return;
  match::IRoomController* room = setup_.gameState->playfabManager.Get();
  if (room == nullptr) return;
  // The engine lets go of the channel before the room controller drops it; then the
  // others see this seat leave at once instead of after its time-to-live.
  if (auto_) auto_->Stop();
  game_.reset();
  room->CancelWaitingForPlayer();
}

bool LudoGameScreen::OnBackButtonPressed() {
  // With the question open, back means "stay": it is closed and the game goes on. The key is
  // reported as handled in both cases.
  if (leaveDialog_ && leaveDialog_->Open()) {
    leaveDialog_->Close();
    return true;
  }
  Leave();
  return true;
}

bool LudoGameScreen::OnCloseRequested() {
  // False when there is no undecided game, so the close is not held up. Otherwise the question is
  // shown with `quit` set, and it is the answer that ends the app through `LeaveNow(true)`.
  if (!game_ || game_->Result()) return false;
  AskLeave(true);
  return true;
}

// A private table has no way back to it from the menu; a league's table is its league's.
bool LudoGameScreen::CanPlayAgain() const {
  const LudoConfig& c = setup_.config;
  if (c.observer) return false;
  if (!c.Online()) return true;
  // `gameState` is required here because `PlayAgain` writes to it without a check on the online
  // path, and "MenuScene" because that path loads it.
  return c.type != MyGameType::Private && !c.isLeague && setup_.gameState != nullptr &&
         Ui().Scenes().IsRegistered("MenuScene");
}

void LudoGameScreen::PlayAgain() {
  if (!setup_.config.Online()) {
    // The same seats against the computer (or the same people), a fresh game.
    Ui().Scenes().LoadScene(kSceneName);
    return;
  }
  LeaveRoom();
  // Set before the menu is loaded, so that the flag is already there when the menu scene opens.
  setup_.gameState->playAgain = true;
  Ui().Scenes().LoadScene("MenuScene");
}

void LudoGameScreen::ShowNotice(const std::string& text, ui::Color colour,
                                platform::Duration shown) {
  if (notice_) notice_->Show(text, colour, shown);
}

// --- the engine's view ------------------------------------------------------

void LudoGameScreen::OnSeatsBuilt(const GameGUIController& game) {
  // Turns the engine's seats into screen positions. `slotOfSeat_` is filled first, since
  // `PanelOfSeat` and every seat-based hook depend on it; the board then makes its pawns from the
  // same engine, and the game state is mirrored last.
  if (!board_) return;
  const int seats = game.State().SeatCount();
  slotOfSeat_.assign(seats, 0);
  for (int seat = 0; seat < seats; ++seat) {
    slotOfSeat_[seat] = game.Board().SlotOfSeat(seat);
    LudoSeatPanel& panel = *panels_[slotOfSeat_[seat] & 3];
    panel.Show(true);
    const std::string& name = game.State().seats[seat].name;
    panel.SetName(name.empty() ? "Player " + std::to_string(seat + 1) : name);
    panel.SetScore(game.State().panels[seat].Score);
    panel.SetComputerMark(game.State().panels[seat].computerMark);
  }
  std::vector<ui::Color> colours(SlotColours().begin(), SlotColours().end());
  board_->Build(game, colours, [this](int seat, int pawn) { TapPawn(seat, pawn); });
  // Only an online timer table runs a game clock; offline the timer variant plays like classic.
  if (gameClock_ != nullptr)
    gameClock_->visible = game.Config().variant == LudoVariant::kTimer && game.Config().Online();
  // A new game's seats replace whatever an earlier game left in the game state.
  if (setup_.gameState != nullptr) setup_.gameState->playerObjects.clear();
  MirrorSeats(game);
  if (turnCount_ != nullptr) turnCount_->visible = game.Config().variant == LudoVariant::kSkill;
  SetStatus("Waiting for the first turn");
  Announce(LudoScreenMoment::kSeatsBuilt, kMomentSettle);
}

void LudoGameScreen::OnPawnMove(int seat, int pawn, const std::vector<int>& cells,
                                platform::Duration perStep, bool fromBase) {
  if (!board_) return;
  board_->Move(seat, pawn, cells, perStep, fromBase);
  if (PersonAt(seat)) SetStatus("");
  // One step sound per cell; the partner of a joint walks at the same time and stays silent.
  const platform::TimePoint now = Loop().Now();
  // A walk still sounding silences any other that starts before its end, while leaving the base
  // makes no step sounds at all. Five cells are four steps: at 0.2 s each the clips start at 0,
  // 0.2, 0.4 and 0.6 s, and `stepSoundsUntil_` lies 0.8 s ahead. A walk starting exactly then is
  // heard again.
  if (fromBase || now < stepSoundsUntil_) return;
  const std::size_t steps = cells.size() > 1 ? cells.size() - 1 : 0;
  stepSoundsUntil_ = now + perStep * static_cast<std::int64_t>(steps);
  for (std::size_t i = 0; i < steps; ++i) {
    Loop().CallLater(
        perStep * static_cast<std::int64_t>(i), [this] { Ui().Sound().Play("step"); }, Ref());
  }
}

void LudoGameScreen::OnPawnPlaced(int seat, int pawn, int cell) {
  if (board_) board_->Place(seat, pawn, cell);
}

void LudoGameScreen::OnPawnHighlight(int seat, int pawn, bool on) {
  if (board_) board_->Highlight(seat, pawn, on);
}

void LudoGameScreen::OnJoint(int seat, int pawnA, int pawnB, bool formed) {
  if (!board_) return;
  board_->Joint(seat, pawnA, pawnB, formed);
  // Only the first joint of the game is announced; later ones, and joints that break up, change
  // the board alone.
  if (formed && !jointSeen_) {
    jointSeen_ = true;
    Announce(LudoScreenMoment::kFirstJoint, kMomentSettle);
  }
}

void LudoGameScreen::OnCapture(int bySeat, int seat, int pawn) {
  if (!board_) return;
  board_->Pop(seat, pawn);
  board_->SetLock(bySeat, false);  // a capture opens the seat's way home
  SetStatus(SeatName(bySeat) + " captured a pawn of " + SeatName(seat));
}

void LudoGameScreen::OnHome(int seat, int pawn) {
  if (board_) board_->Pop(seat, pawn);
}

void LudoGameScreen::OnScore(int seat, int score) {
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->SetScore(score);
}

void LudoGameScreen::OnDiceRollStart(int seat, platform::Duration /*rollTime*/) {
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->RollStart();
}

void LudoGameScreen::OnDiceValue(int seat, int value) {
  // Kept for `OnChoosePawn`, which brings the pawns but not the dice value that the automatic
  // player is given. The bounds check protects the four-entry array.
  if (seat >= 0 && seat < 4) shownValue_[seat] = value;
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->ShowValue(value);
}

void LudoGameScreen::OnRollEnabled(int seat, bool enabled) {
  LudoSeatPanel* p = PanelOfSeat(seat);
  // Once the result is shown the dice stay off, whatever the engine still sends; `OnResult` has
  // already disabled them.
  if (p == nullptr || resultShown_) return;
  p->EnableRoll(enabled);
  if (enabled) {
    SetStatus(game_ && game_->Config().Kind() == LudoKind::kLocal
                  ? SeatName(seat) + ": tap your dice to roll"
                  : "Your turn: tap your dice to roll");
  }
  // Passed on when rolling is switched off as well, so the automatic player learns that its chance
  // to roll has ended.
  if (auto_) auto_->RollEnabled(seat, enabled);
}

void LudoGameScreen::OnChoosePawn(int seat, const std::vector<int>& pawns) {
  if (resultShown_) return;
  SetStatus("Tap a highlighted pawn");
  if (auto_ && game_)
    auto_->ChoosePawn(*game_, seat, pawns, seat >= 0 && seat < 4 ? shownValue_[seat] : 0);
}

void LudoGameScreen::OnTurnChange(int seat) {
  for (int s = 0; s < static_cast<int>(slotOfSeat_.size()); ++s) {
    LudoSeatPanel& panel = *panels_[slotOfSeat_[s] & 3];
    panel.SetCurrent(s == seat);
    // Only the other seats lose their clock. The current seat's clock is run and paused by
    // `OnTurnClock`, so it is left alone here.
    if (s != seat) panel.HideClock();
  }
  // A seat played at this device gets no line here; its prompt comes from `OnRollEnabled` when the
  // dice may be tapped.
  if (!PersonAt(seat)) {
    const LudoSeatPanel* p = PanelOfSeat(seat);
    SetStatus(SeatName(seat) +
              (p != nullptr && p->Away() ? " is reconnecting\xE2\x80\xA6" : " is playing"));
  }
  if (game_) MirrorSeats(*game_);
}

void LudoGameScreen::OnTurnClock(int seat, bool running, platform::Duration left) {
  LudoSeatPanel* p = PanelOfSeat(seat);
  if (p == nullptr || resultShown_) return;
  if (!running) {
    p->PauseClock();
    return;
  }
  // The panel gets the share of the turn still left and the time itself: 15 s of a 20 s turn gives
  // 0.75. A configured time of zero or less shows a full clock instead of dividing by it.
  const double full = game_ ? game_->Config().playerTime : 20.0;
  p->RunClock(full > 0 ? platform::ToSeconds(left) / full : 1.0, left);
}

void LudoGameScreen::OnMissedTurn(int seat, int count) {
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->SetMissed(count);
  // The panel's count is updated even for the miss that loses the table, but no notice is shown
  // for it.
  if (count >= kSkipsToLose || resultShown_) return;  // the result says the rest
  const bool mine = PersonAt(seat);
  // Only this device's own player gets the red, longer warning, and only one miss before the
  // limit; every other miss uses the milder colour and time.
  const bool last = mine && count == kSkipsToLose - 1;
  ShowNotice(MissedTurnText(count, mine, SeatName(seat)), last ? kDangerColour : kWarnColour,
             last ? kLastWarningTime : kNoticeTime);
}

void LudoGameScreen::OnSeatLeft(int seat) {
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->SetLeft();
  if (resultShown_) return;  // a player leaving a decided game changes nothing
  const std::string text = SeatName(seat) + " left the table";
  // `OnResult` reads this list to say who left, so names are added in the order of leaving, and
  // only while the game is undecided.
  leftNames_.push_back(SeatName(seat));
  SetStatus(text);
  ShowNotice(text, kNoticeColour, kNoticeTime);
}

void LudoGameScreen::OnSeatAway(int seat, platform::Duration left) {
  if (resultShown_) return;
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->SetAway(left);
  if (game_ && seat == game_->GetCurrentPlayerIndex())
    SetStatus(SeatName(seat) + " is reconnecting\xE2\x80\xA6");
}

void LudoGameScreen::OnSeatBack(int seat) {
  if (LudoSeatPanel* p = PanelOfSeat(seat)) p->ClearAway();
  if (game_ && seat == game_->GetCurrentPlayerIndex() && !PersonAt(seat))
    SetStatus(SeatName(seat) + " is playing");
}

void LudoGameScreen::OnGameClock(int secondsLeft) {
  if (gameClock_ == nullptr) return;
  gameClock_->visible = true;
  gameClock_->text = ClockText(secondsLeft);
}

void LudoGameScreen::OnTurnCount(int mine, int limit) {
  if (turnCount_ == nullptr) return;
  turnCount_->visible = true;
  turnCount_->text = " " + std::to_string(mine) + "/ " + std::to_string(limit);
}

void LudoGameScreen::OnSound(LudoSound sound) {
  Ui().Sound().Play(SoundName(sound));
  // A person asked to roll also feels it, unless vibration is switched off.
  if (sound == LudoSound::kMyTurn && setup_.vibrate) Ui().Sound().Vibrate(kTurnVibration);
}

void LudoGameScreen::OnResult(const LudoResult& result) {
  // Handles the first result only. `resultShown_` is set before anything else, so taps, clocks,
  // roll prompts and notices that arrive while the screen is being closed down are turned away by
  // their own checks.
  if (resultShown_ || !window_) return;
  resultShown_ = true;
  if (auto_) auto_->Stop();
  if (board_) board_->Freeze();
  for (auto& panel : panels_) {
    panel->HideClock();
    panel->EnableRoll(false);
  }
  for (std::size_t k = 0; k < result.places.size(); ++k) {
    // `places` lists seats from first to last, so index 0 is shown as place 1. Seats missing from
    // the list get no place on their panel.
    if (LudoSeatPanel* p = PanelOfSeat(result.places[k])) p->SetPlace(static_cast<int>(k) + 1);
  }
  std::vector<std::string> names;
  for (int s = 0; s < static_cast<int>(slotOfSeat_.size()); ++s) names.push_back(SeatName(s));
  if (game_) MirrorSeats(*game_);
  const std::string title =
      game_ ? ResultTitle(result, game_->Config(), SeatName(result.winner)) : "Game Over";
  window_->Show(result, names, title);
  // With two seats gone, A before B, the line reads "A, B left the table". It is written after
  // `window_->Show`, so it replaces whatever reason that call left in the node.
  if (result.why == EndWhy::kLeft && !leftNames_.empty()) {
    std::string who = leftNames_.front();
    for (std::size_t i = 1; i < leftNames_.size(); ++i) who += ", " + leftNames_[i];
    if (ui::Node* why = FindNode("PositionWhy")) why->text = who + " left the table";
  }
  for (auto& panel : panels_) panel->ClearAway();
  SetStatus(title);
  Announce(LudoScreenMoment::kResult, kResultSettle);
  if (!finishScheduled_ && finish_) {
    // The lambda holds its own copy of `result`, because the engine's reference need not outlive
    // this call and the window opens 1.5 s later.
    finishScheduled_ = true;
    Loop().CallLater(
        kFinishWindowDelay, [this, result] { OpenFinishWindow(result); }, Ref());
  }
}

void LudoGameScreen::OpenFinishWindow(const LudoResult& result) {
  // The player may have left an online table during the delay, which destroys the engine; then
  // there is no game to describe and the window stays closed.
  if (!finish_ || !game_) return;
  std::vector<GameFinishWindowController::Seat> seats;
  for (int s = 0; s < static_cast<int>(slotOfSeat_.size()); ++s)
    seats.push_back({SeatName(s), SlotColours()[slotOfSeat_[s] & 3]});
  const LudoConfig& c = game_->Config();
  const std::string title = ResultTitle(result, c, SeatName(result.winner));
  const std::string outcome = OutcomeText(result, c, SeatName(result.winner));
  const bool local = c.Kind() == LudoKind::kLocal;
  // In pass-and-play the winner and the losers share one screen, so the headline takes the neutral
  // colour instead of green or red.
  finish_->SetOutcome(outcome, local ? kNeutralColour : result.localWon ? kWonColour : kLostColour);
  // When the window reports that it did not open, neither the celebration nor the `kFinishWindow`
  // moment follows.
  if (!finish_->showWindow(result, seats, game_->myIndex(), c.secondplaceprize, c.isLeague, title))
    return;
  // A win is celebrated (in pass-and-play every game has a winner at this device).
  if (celebration_ && (result.localWon || local)) {
    if (const ui::Node* card = FindNode("FinishCard")) {
      // The card's rectangle is read only after the window has been shown. The burst starts at its
      // middle, 40 units below its top edge: a card at x 60, y 300 and 600 wide gives the point
      // (360, 340).
      const ui::Rect r = card->WorldRect();
      // From behind the card's top: the pieces fly out around it, never over its text.
      celebration_->Play(ui::Vec2{r.x + r.w * 0.5f, r.y + 40.0f});
    }
  }
  Announce(LudoScreenMoment::kFinishWindow, kResultSettle);
}

}  // namespace ludo
