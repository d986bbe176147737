// The hand-cricket screen: builds the nodes from the layout file, makes the game,
// and turns the game's view hooks into texts, markers, banners and sounds.
#include "cricket/screen/hand_cricket_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/node.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace cricket {
namespace {

// These are literals, so the views of them kept in markers_ stay valid for as long as the program
// runs.
constexpr std::string_view kWhite = "white_round";
constexpr std::string_view kGreen = "green_round";
constexpr std::string_view kPurple = "Perple_round";
constexpr std::string_view kYellow = "yellow_round";
constexpr std::string_view kRed = "red_round";
constexpr float kProgressWidth = 480.0f;
constexpr int kProgressFrames = 180;  // the bar fills in about the start delay
constexpr float kUnusable = 0.35f;    // opacity of a number control that cannot be chosen
// Let the frame show a moment before a watcher photographs it.
constexpr platform::Duration kSettle = platform::Seconds(0.6);

// Turns a picture name into the flat colour a marker is painted with; white and unknown names both
// give white.
ui::Color MarkerColour(std::string_view picture) {
  if (picture == kGreen) return ui::Color{46, 158, 79, 255};
  if (picture == kPurple) return ui::Color{123, 63, 191, 255};
  if (picture == kYellow) return ui::Color{232, 178, 28, 255};
  if (picture == kRed) return ui::Color{217, 58, 58, 255};
  return ui::Color{255, 255, 255, 255};
}

// The number controls are named by this letter and the number: "r4" is the 4 of the batting row,
// "b4" the 4 of the bowling row.
std::string Row(bool bats) { return bats ? "r" : "b"; }

}  // namespace

// The generator takes its seed from setup_, not from the parameter, which has been moved from by
// then; setup_ must therefore stay declared before autoDraw_. The game itself is made later, in
// Open.
HandCricketController::HandCricketController(HandCricketSetup setup)
    : setup_(std::move(setup)), autoDraw_(setup_.autoplaySeed) {
  for (auto& side : markers_) side.fill(kWhite);
}

// The game goes first, because it holds plain pointers to this view and to the settlement kept in
// setup_.
HandCricketController::~HandCricketController() { game_.reset(); }

void HandCricketController::Register(ui::SceneManager& scenes,
                                     std::function<HandCricketSetup()> setup) {
  // The setup function runs each time the scene is made, so a replay gets a fresh setup; an empty
  // function gives the defaults. The scene is registered without a layout because BuildNodes loads
  // the file itself.
  scenes.Register(
      std::string(kSceneName),
      [setup] {
        return std::make_unique<HandCricketController>(setup ? setup() : HandCricketSetup{});
      },
      /*has_layout=*/false);
}

std::string_view HandCricketController::SoundName(CricketSound sound) {
  switch (sound) {
    case CricketSound::kCount:
      return "home";
    case CricketSound::kTap:
      return "tap";
    case CricketSound::kWarning:
      return "warning";
    case CricketSound::kWin:
      return "win";
    case CricketSound::kLoss:
      return "lose";
    case CricketSound::kTimer:
      return "step";
    case CricketSound::kSkip:
      return "left";
  }
  return "tap";
}

// Row 0 of markers_ is the person here, row 1 the opponent. An index outside 0 to 5 gives white
// instead of reading past the array.
std::string_view HandCricketController::MarkerPicture(bool mine, int index) const {
  if (index < 0 || index >= 6) return kWhite;
  return markers_[mine ? 0 : 1][static_cast<std::size_t>(index)];
}

// Loads the layout, checks the nodes the screen cannot do without and connects the controls. False
// stops Open before a game is made.
bool HandCricketController::BuildNodes() {
  const std::string dir = Ui().Options().asset_dir + "/layouts/";
  ui::LayoutLoader loader(Ui().Pictures());
  ui::LayoutResult screen = loader.LoadFile(dir + "hand_cricket.json", "Screen");
  if (!screen.root) {
    platform::Log::Error("HandCricket: " + screen.error);
    return false;
  }
  CurrentScene().Root().AddChild(std::move(screen.root));
  // These nodes and the twelve number controls are required. The home, replay and leaderboard
  // buttons below may be absent from the layout and are then simply not connected.
  for (const char* name : {"StartingWindow", "ResultWindow", "BallClock", "BlueHand", "RedHand",
                           "ProgressFill", "player1_status", "player2_status"}) {
    if (FindNode(name) == nullptr) return false;
  }
  for (int n = 1; n <= 6; ++n) {
    for (const char* row : {"r", "b"}) {
      ui::Node* control = FindNode(std::string(row) + std::to_string(n));
      if (control == nullptr) return false;
      // Each control keeps its own copy of n. The tap sound plays before the game has judged the
      // number, so a refused tap is heard too.
      control->on_tap = [this, n] {
        PlayTapSound();
        Selectrun(n);
      };
    }
  }
  if (ui::Node* home = FindNode("HomeButton")) home->on_tap = [this] { GoHome(); };
  if (ui::Node* home = FindNode("ResultHomeButton")) home->on_tap = [this] { GoHome(); };
  if (ui::Node* again = FindNode("PlayButton")) again->on_tap = [this] { PlayAgain(); };
  if (ui::Node* b = FindNode("LeaderboardButton")) b->on_tap = [this] { OpenLeaderBoard(); };
  if (ui::Node* c = FindNode("LeaderboardClose"))
    c->on_tap = [this] { Show("LeaderboardPanel", false); };
  return true;
}

// Prepares every node first and makes the game last, since the game's hooks write to those nodes.
// When the layout fails, game_ stays null, which is why the methods that can run without a game
// test it.
void HandCricketController::Open() {
  if (!BuildNodes()) {
    ui::Node& note = CurrentScene().Root().Add("LoadError", ui::NodeType::kText);
    note.text = "The game screen could not be loaded.";
    note.size = ui::Vec2{ui::kScreenWidth, 120.0f};
    note.position = ui::Vec2{0.0f, ui::kScreenHeight * 0.5f - 60.0f};
    note.text_style.align = ui::HAlign::kCenter;
    note.order = 1000;
    return;
  }
  const CricketConfig& c = setup_.config;
  // The starting window, the names and pictures, the clock at its resting value.
  if (ui::Node* fill = FindNode("ProgressFill")) fill->size.x = 0.0f;
  Show("StartingWindow", true);
  SetText("MyName", c.me.name.empty() ? "You" : c.me.name);
  SetText("ResultMyName", c.me.name.empty() ? "You" : c.me.name);
  SetText("OpponentName", c.opponent.name);
  SetText("ResultOpponentName", c.opponent.name);
  SetText("BallClock", "5");
  core::GameManager* gm = setup_.gameState;
  if (gm != nullptr) {
    if (gm->avatarMy) {
      for (const char* place : {"MyAvatar", "StartMyAvatar", "ResultMyAvatar"})
        if (ui::Node* pic = FindNode(place)) pic->picture = gm->avatarMy;
    }
    if (!gm->opponentsAvatars.empty() && gm->opponentsAvatars[0]) {
      for (const char* place : {"OpponentAvatar", "StartOpponentAvatar", "ResultOpponentAvatar"})
        if (ui::Node* pic = FindNode(place)) pic->picture = gm->opponentsAvatars[0];
    }
    // The prize pool: the league's, or the table's first prize (kept for the next table).
    if (gm->isLeague) {
      SetText("PrizePoolText", gm->Leagueprizepool);
      SetText("LeaderboardPrizePool", gm->Leagueprizepool);
    } else {
      // With a game state the pool comes from there, not from the config; OnEnd picks its prize in
      // the same order.
      SetText("PrizePoolText", std::to_string(gm->firstplaceprize));
      gm->previousprizepool = gm->firstplaceprize;
    }
  } else {
    SetText("PrizePoolText", std::to_string(c.prize));
  }
  ClearMarkers();
  // Ref() ties the frame callback to the life of this controller, which the lambda points to.
  Loop().OnFrame([this](platform::Duration) { OnFrame(); }, Ref());
  // The hooks use game_ without a test, so it must be set before the first one runs. That holds
  // because Start only leads to the toss after its delay. The settlement is handed over before
  // Start so that it is in place from the beginning.
  game_ = std::make_unique<HandCricketGame>(Loop(), setup_.config, *this, setup_.channel);
  game_->SetSettlement(setup_.settlement.get());
  game_->Start();
}

void HandCricketController::Close() { game_.reset(); }

// Back does the same as the home button, so it forfeits a game that is still running.
bool HandCricketController::OnBackButtonPressed() {
  GoHome();
  return true;
}

void HandCricketController::OnFrame() {
  if (ui::Node* start = FindNode("StartingWindow"); start != nullptr && start->visible) {
    // The bar counts frames, not time: frame 90 of 180 makes it 240 wide, and the cap stops it at
    // 480 if the toss comes later. At 60 frames a second it is full after 3 seconds, at 30 only
    // after 6.
    frames_ = std::min(frames_ + 1, kProgressFrames);
    if (ui::Node* fill = FindNode("ProgressFill"))
      fill->size.x = kProgressWidth * static_cast<float>(frames_) / kProgressFrames;
  }
  // No room, no round trip.
  SetText("PingText", "0ms");
  if (!game_ || !game_->ClockRunning()) return;
  // Rounded to the nearest second, so 9.4 left shows 9 and the last half second shows 0. The step
  // sound plays only when the shown number changes, not on every frame.
  const int shown = static_cast<int>(std::lround(game_->ClockLeft()));
  SetText("BallClock", std::to_string(shown));
  if (timerSound_ && shown != lastTick_) Play(CricketSound::kTimer);
  lastTick_ = shown;
}

void HandCricketController::Play(CricketSound sound) { Ui().Sound().Play(SoundName(sound)); }

// Reports a named moment to the watcher once in the life of this screen. The name is marked as
// seen when the call is scheduled, so a second "out" during the delay is dropped as well.
void HandCricketController::Moment(std::string_view name, platform::Duration after) {
  if (!setup_.onMoment || momentsSeen_.count(name) > 0) return;
  momentsSeen_.insert(std::string(name));
  // The delayed call needs its own copy, as the text behind the view may be gone when it runs.
  const std::string n(name);
  Loop().CallLater(
      after, [this, n] { setup_.onMoment(n); }, Ref());
}

// A node missing from the layout is skipped without a word, so the layout may leave out texts that
// BuildNodes does not require.
void HandCricketController::SetText(std::string_view node, const std::string& text) {
  if (ui::Node* n = CurrentScene().Root().FindNode(node)) n->text = text;
}

void HandCricketController::Show(std::string_view node, bool on) {
  if (ui::Node* n = CurrentScene().Root().FindNode(node)) n->visible = on;
}

// Follows the match, which swaps the batting seat as soon as the last ball of the first innings is
// resolved. During the break this already answers for the second innings, although the screen
// still shows the first.
bool HandCricketController::Bats() const {
  return game_ && game_->Match().BattingSeat() == game_->MySeat();
}

// --- controls -----------------------------------------------------------------

void HandCricketController::Selectrun(int n) {
  if (!game_) return;
  // Nothing on the screen changes here: a number that is taken comes back through OnChoice, and a
  // refused one is only logged.
  const Refusal why = game_->Selectrun(n);
  if (why != Refusal::kNone)
    platform::Log::Info("HandCricket: " + std::to_string(n) +
                        " not taken: " + std::string(RefusalText(why)));
}

// Dims the other five numbers of the current row and leaves the chosen one bright as a reminder.
// That one can still be tapped, but the game refuses a second number on the same ball. The ticking
// stops too, as there is nothing left to decide.
void HandCricketController::InactiveALlBtn(int n) {
  const std::string row = Row(Bats());
  for (int k = 1; k <= 6; ++k) {
    if (k == n) continue;
    if (ui::Node* control = FindNode(row + std::to_string(k))) {
      control->interactable = false;
      control->opacity = kUnusable;
    }
  }
  timerSound_ = false;
}

void HandCricketController::PlayTapSound() { Play(CricketSound::kTap); }

// Lays the screen out for batting: the "r" row is shown and the "b" row hidden. Whether a number
// can be tapped is set apart from this, in SetRowUsable.
void HandCricketController::SetPlayer1() {
  for (int n = 1; n <= 6; ++n) {
    Show("r" + std::to_string(n), true);
    Show("b" + std::to_string(n), false);
  }
  SetText("MyRoleIcon", "BAT");
  SetText("OpponentRoleIcon", "BALL");
  SetText("RowCaption", "Your shot");
}

// The same for bowling, with the rows and the role texts exchanged.
void HandCricketController::SetPlayer2() {
  for (int n = 1; n <= 6; ++n) {
    Show("r" + std::to_string(n), false);
    Show("b" + std::to_string(n), true);
  }
  SetText("MyRoleIcon", "BALL");
  SetText("OpponentRoleIcon", "BAT");
  SetText("RowCaption", "Your ball");
}

// The blue hand is the person here, the red one the opponent. The name is looked up first, so a
// layout without that animation costs a warning and the ball goes on.
void HandCricketController::PlayBlueHandAnimation(const std::string& name) {
  ui::Node* hand = CurrentScene().Root().FindNode("BlueHand");
  if (hand == nullptr || hand->animations.count(name) == 0) {
    platform::Log::Warning("Blue hand animator is not assigned.");
    return;
  }
  Ui().Animations().Play(*hand, name);
}

void HandCricketController::PlayRedHandAnimation(const std::string& name) {
  ui::Node* hand = CurrentScene().Root().FindNode("RedHand");
  if (hand == nullptr || hand->animations.count(name) == 0) {
    platform::Log::Warning("Red hand animator is not assigned.");
    return;
  }
  Ui().Animations().Play(*hand, name);
}

void HandCricketController::OpenLeaderBoard() {
  if (!setup_.leaderBoard) return;
  Show("LeaderboardPanel", true);
  ui::Node* holder = FindNode("LeaderboardHolder");
  ui::Node* row = FindNode("LeaderboardRow");
  if (holder == nullptr || row == nullptr) return;
  // This row is a pattern: it stays hidden in the holder and lends its size, corners and highlight
  // colour to the rows added below.
  row->visible = false;
  // The rows of the last list go at once; the new ones come with the answer.
  auto clear = [holder, row] {
    // The children are collected before they are destroyed, because destroying one changes the
    // list being walked. The pattern row is spared, or the next list would have nothing to copy.
    std::vector<ui::Node*> old;
    for (const auto& c : holder->Children())
      if (c.get() != row) old.push_back(c.get());
    for (ui::Node* n : old) holder->DestroyChild(n);
  };
  clear();
  setup_.leaderBoard([holder, row, clear,
                      alive = holder->Ref()](const std::vector<CricketRankRow>& rows) {
    // The answer can arrive after the screen has gone, so this is tested before the plain pointers
    // are used.
    if (!alive.Alive()) return;
    // Cleared a second time because the panel may have been opened twice before the first answer
    // came; otherwise both answers would add their rows.
    clear();
    for (const CricketRankRow& r : rows) {
      ui::Node& line = holder->Add("Rank" + std::to_string(r.position), ui::NodeType::kPanel);
      line.size = row->size;
      line.corner_radius = row->corner_radius;
      line.color = r.mine ? row->color : ui::Color{255, 255, 255, 255};
      // Adds one column to the row. In a row 600 wide the name runs from 96 to 436 and the points
      // from 440 to 588, so they do not overlap; a longer name is cut with an ellipsis.
      auto text = [&line](const char* name, const std::string& t, float x, float w,
                          ui::HAlign align, bool bold) {
        ui::Node& n = line.Add(name, ui::NodeType::kText);
        n.position = {x, 0};
        n.size = {w, line.size.y};
        n.text = t;
        n.color = {20, 33, 61, 255};
        n.text_style.font_size = 26;
        n.text_style.bold = bold;
        n.text_style.align = align;
        n.text_style.ellipsize = true;
      };
      text("Position", "#" + std::to_string(r.position), 12, 80, ui::HAlign::kLeft, r.top3);
      text("Name", r.name, 96, line.size.x - 260, ui::HAlign::kLeft, r.mine);
      text("Points", std::to_string(r.points), line.size.x - 160, 148, ui::HAlign::kRight, true);
      if (r.top3) {
        ui::Node& mark = line.Add("Top3", ui::NodeType::kPanel);
        mark.position = {0, 0};
        mark.size = {8, line.size.y};
        mark.color = {224, 165, 38, 255};
      }
    }
  });
}

// The order matters: Leave ends the game at once, and OnEnd still reads the prize from the game
// state, so the state is reset only afterwards. The scene changes last.
void HandCricketController::GoHome() {
  if (game_ && !game_->Result()) game_->Leave();  // leaving forfeits
  if (core::GameManager* gm = setup_.gameState) {
    gm->isHancricketPlayAgain = false;
    gm->roomOwner = false;
    gm->resetAllData();  // empty opponent slots, no scene started
    // Cleared here, or the next table the menu starts (a Ludo one too) opens this scene.
    gm->isHancricket = false;
  }
  // Without a registered home scene there is nowhere to go back to, so the app is asked to quit.
  if (Ui().Scenes().IsRegistered("Home")) {
    Ui().Scenes().LoadScene("Home");
  } else {
    Ui().RequestQuit();
  }
}

void HandCricketController::PlayAgain() {
  // Ignored while a game is running, since loading the scene again would drop that game without a
  // forfeit.
  if (game_ && !game_->Result()) return;
  Ui().Scenes().LoadScene(kSceneName);
}

// --- what the screen shows --------------------------------------------------------

void HandCricketController::SetRowUsable() {
  if (!game_) return;
  const std::string row = Row(Bats());
  for (int n = 1; n <= 6; ++n) {
    ui::Node* control = FindNode(row + std::to_string(n));
    if (control == nullptr) continue;
    const bool usable = game_->Match().CheckChoice(game_->MySeat(), n) == Refusal::kNone;
    control->interactable = usable;
    control->opacity = usable ? 1.0f : kUnusable;
    control->color.a = 255;
  }
}

void HandCricketController::HideAnimations() {
  for (const char* name : {"Ani1", "Ani2", "Ani3", "Ani4", "Ani5", "SixAni", "OutAni"})
    Show(name, false);
}

void HandCricketController::ClearMarkers() {
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 6; ++i) SetMarker(side == 0, i, "", kWhite);
}

// Paints one ball marker and its label: mine with index 2 means "player1_ball2" and
// "player1_ball2Text". The picture name is stored even if the node is missing, so MarkerPicture
// still answers. Labels are dark on white and white on the other colours.
void HandCricketController::SetMarker(bool mine, int index, const std::string& text,
                                      std::string_view picture) {
  if (index < 0 || index >= 6) return;
  markers_[mine ? 0 : 1][static_cast<std::size_t>(index)] = picture;
  const std::string name =
      std::string(mine ? "player1_ball" : "player2_ball") + std::to_string(index);
  if (ui::Node* marker = CurrentScene().Root().FindNode(name))
    marker->color = MarkerColour(picture);
  SetText(name + "Text", text);
  if (ui::Node* label = CurrentScene().Root().FindNode(name + "Text"))
    label->color = picture == kWhite ? ui::Color{29, 43, 54, 255} : ui::Color{255, 255, 255, 255};
}

// Exactly one of the two banners is visible afterwards; the other side's is hidden in the same
// call.
void HandCricketController::ShowBanner(bool batting, const std::string& text) {
  Show("BattingAnimation", batting);
  Show("BallingAnimation", !batting);
  SetText(batting ? "BattingAnimationText" : "BallingAnimationText", text);
}

void HandCricketController::OnToss(int battingSeat) {
  Show("StartingWindow", false);
  ClearMarkers();
  for (const char* hand : {"BlueHandNumber", "RedHandNumber", "BlueHandText", "RedHandText"})
    SetText(hand, "");
  SetText("BallClock", "10");
  if (battingSeat == game_->MySeat()) {
    SetPlayer1();
    SetText("player1_status", "Batting");
    SetText("player2_status", "Bowling");
    ShowBanner(true, "1st Innings");
  } else {
    SetPlayer2();
    SetText("player1_status", "Bolwing");
    SetText("player2_status", "Batting");
    ShowBanner(false, "1st Innings");
  }
  // Both rows stay locked between the toss and the first ball; OnBallStart frees the row in use.
  for (int n = 1; n <= 6; ++n) {
    for (const char* row : {"r", "b"}) {
      if (ui::Node* control = FindNode(std::string(row) + std::to_string(n))) {
        control->interactable = false;
        control->opacity = kUnusable;
      }
    }
  }
}

void HandCricketController::OnBallStart(int ball) {
  Play(CricketSound::kWarning);
  SetRowUsable();
  HideAnimations();
  Show("BattingAnimation", false);
  Show("BallingAnimation", false);
  PlayBlueHandAnimation("run0");
  PlayRedHandAnimation("run0");
  for (const char* t :
       {"OutText", "BlueHandText", "RedHandText", "BlueHandNumber", "RedHandNumber"})
    SetText(t, "");
  SetText("BallClock", "10");
  timerSound_ = true;
  // No shown second equals -1, so the first frame of the ball always ticks.
  lastTick_ = -1;
  Moment(Bats() ? "batting" : "bowling", platform::Seconds(1.5));
  // Comes last, after the row has been set, since the automatic choice looks at which controls are
  // usable.
  if (setup_.autoplay) AutoChoose(ball);
}

void HandCricketController::OnChoice(int number) {
  InactiveALlBtn(number);
  SetText("BlueHandText", "");
}

// Only locks the row. The opacity is left alone, so a number already chosen still stands out until
// the result arrives.
void HandCricketController::OnClockOut() {
  SetText("BallClock", "0");
  timerSound_ = false;
  const std::string row = Row(Bats());
  for (int n = 1; n <= 6; ++n) {
    if (ui::Node* control = FindNode(row + std::to_string(n))) control->interactable = false;
  }
}

void HandCricketController::OnBallResult(const BallOutcome& o) {
  // Taken from the outcome, not from Bats(), which already names the other side when this ball
  // ended the first innings.
  const bool batterMine = o.batSeat == game_->MySeat();
  const int mine = batterMine ? o.bat : o.bowl;
  const int theirs = batterMine ? o.bowl : o.bat;
  timerSound_ = false;
  // Both rows are locked for the same reason: the row just played may no longer be the one Bats()
  // points to.
  for (const std::string& row : {std::string("r"), std::string("b")}) {
    for (int n = 1; n <= 6; ++n) {
      if (ui::Node* control = FindNode(row + std::to_string(n))) {
        control->interactable = false;
        control->opacity = kUnusable;
      }
    }
  }
  SetText("BlueHandNumber", mine > 0 ? std::to_string(mine) : "-");
  SetText("RedHandNumber", theirs > 0 ? std::to_string(theirs) : "-");
  SetText("BlueHandText", std::to_string(mine));
  SetText("RedHandText", std::to_string(theirs));
  PlayBlueHandAnimation("run" + std::to_string(mine));
  PlayRedHandAnimation("run" + std::to_string(theirs));
  // The totals are read from the match, which has already added this ball, so nothing is summed
  // here.
  SetText("MyScore", std::to_string(game_->Match().Total(game_->MySeat())));
  SetText("OpponentScore", std::to_string(game_->Match().Total(game_->OpponentSeat())));
  if (o.out) {
    Show("OutAni", true);
    // Balls count from 1 and markers from 0, so an out on ball 3 puts the W on marker 2. The
    // return below keeps an out away from the run colours, animations and sounds.
    SetMarker(batterMine, o.ball - 1, "W", kRed);
    SetText("OutText", "");
    Moment("out", kSettle);
    return;
  }
  // A 4 or 6 is green whoever bats; other scores, 0 included, are purple for the person here and
  // yellow for the opponent.
  const std::string_view picture =
      (o.runs == 4 || o.runs == 6) ? kGreen : (batterMine ? kPurple : kYellow);
  SetMarker(batterMine, o.ball - 1, std::to_string(o.runs), picture);
  if (o.runs >= 1 && o.runs <= 5) Show("Ani" + std::to_string(o.runs), true);
  if (o.runs == 6) {
    Show("SixAni", true);
    Moment("six", kSettle);
  }
  // 0 against 0 is an out and has returned above, so no runs here means the batter chose nothing
  // while the bowler did.
  if (o.runs == 0 && batterMine) Play(CricketSound::kSkip);
  Play(CricketSound::kCount);
}

// The match swapped the sides when the first innings ended, so Bats() gives the new role here. The
// hand texts of the last ball are emptied before the new row is shown.
void HandCricketController::OnSwitch() {
  HideAnimations();
  for (const char* hand : {"BlueHandNumber", "RedHandNumber", "BlueHandText", "RedHandText"})
    SetText(hand, "");
  const int mineTotal = game_->Match().Total(game_->MySeat());
  const int theirTotal = game_->Match().Total(game_->OpponentSeat());
  if (!Bats()) {
    SetPlayer2();
    SetText("player1_status", "Bowling");
    SetText("player2_status", "Batting");
    ShowBanner(false, "You need " + std::to_string(mineTotal) + " runs to win");
  } else {
    SetPlayer1();
    SetText("player1_status", "Batting");
    SetText("player2_status", "Bowling");
    ShowBanner(true, "You need defeat " + std::to_string(theirTotal) + " runs to win");
  }
  Moment("switch", kSettle);
}

void HandCricketController::OnEnd(const CricketResult& r) {
  timerSound_ = false;
  // Once, as an integer: the prize-pool text is always a whole number here.
  if (setup_.prefs != nullptr) {
    const long long prize =
        setup_.gameState != nullptr ? setup_.gameState->firstplaceprize : setup_.config.prize;
    setup_.prefs->SetInt(core::pref_keys::kWINAMT, prize);
  }
  // A seat can leave before the toss, and then OnToss has not hidden the starting window.
  Show("StartingWindow", false);
  Show("BattingAnimation", false);
  Show("BallingAnimation", false);
  Show("ResultWindow", true);
  const int me = game_->MySeat();
  const std::string mine = std::to_string(r.totals[static_cast<std::size_t>(me)]) + " runs";
  const std::string theirs = std::to_string(r.totals[static_cast<std::size_t>(1 - me)]) + " runs";
  SetText("MyTotal", mine);
  SetText("OpponentTotal", theirs);
  std::string_view moment;
  // The winner is a seat, or -1 for a tie. -1 matches neither this test nor the next one, so a tie
  // reaches the last branch, which leaves the crowns and the leaderboard button as they are.
  if (r.winner == me) {
    Show("WinCrown", true);
    for (const char* n : {"WinObjetc", "YouCI", "OSI"}) Show(n, true);
    for (const char* n : {"LossObject", "YouSI", "OCI"}) Show(n, false);
    SetText("ResultOpponentName", setup_.config.opponent.name);
    Show("LeaderboardButton", false);
    Play(CricketSound::kWin);
    moment = "won";
  } else if (r.winner >= 0) {
    Show("LossCrown", true);
    for (const char* n : {"LossObject", "YouSI", "OCI"}) Show(n, true);
    for (const char* n : {"WinObjetc", "YouCI", "OSI"}) Show(n, false);
    SetText("ResultText", "You Lost!");
    SetText("ResultOpponentName", setup_.config.opponent.name);
    Show("LeaderboardButton", false);
    Play(CricketSound::kLoss);
    moment = "lost";
  } else {
    SetText("ResultText", "It's a tie!");
    Play(CricketSound::kTimer);
    moment = "tie";
  }
  // The totals are by seat, so the listener also needs to know which seat is the one here.
  if (setup_.onResult) setup_.onResult(r, me);
  Moment(moment, kSettle);
}

// Both draws are made now, not when the timer fires, so each ball takes two from the generator
// whether or not the choice is used. The longest wait, 7 seconds, is within the 10-second ball
// clock.
void HandCricketController::AutoChoose(int ball) {
  const double after = autoDraw_.Seconds(0.6, 7.0);
  const int pick = autoDraw_.Int(0, 5);
  Loop().CallLater(
      platform::Seconds(after),
      [this, ball, pick] {
        // By now the ball may have closed, another may be open, or the person may have tapped; the
        // timer then does nothing.
        if (!game_ || game_->OpenBall() != ball || game_->ChosenHere() != 0) return;
        const std::string row = Row(Bats());
        for (int k = 0; k < 6; ++k) {
          // Starts at the drawn number and wraps round: a pick of 4 tries 5, 6, 1, 2, 3, 4 and
          // takes the first one that is still usable. If none is, the ball goes without a choice.
          const int n = (pick + k) % 6 + 1;
          ui::Node* control = FindNode(row + std::to_string(n));
          if (control == nullptr || !control->interactable || !control->on_tap) continue;
          control->on_tap();  // as a tap on the control would
          return;
        }
      },
      Ref());
}

}  // namespace cricket
