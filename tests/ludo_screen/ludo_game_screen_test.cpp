// The game screen driven headless through real taps: seats and pawns laid out
// by slot, the dice rolls only for the seat that may roll, a tap on a
// highlighted pawn moves it, whole local games reach their position window.
#include "ludo/screen/ludo_game_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "ludo/engine_test_util.h"
#include "ludo/screen/ludo_auto_player.h"
#include "ludo/screen/ludo_play_options.h"
#include "ludo_screen_test_util.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_fit.h"
#include "platform/ui/ui_driver.h"

namespace ludo {
namespace {

using platform::Seconds;

// Loop time, not wall time, handed to RunUntil as the bound for a whole game. A game that hangs
// then ends as a false return from the helpers below.
constexpr platform::Duration kGameLimit = Seconds(6 * 3600.0);

// Holds one driver, one game state and the setup of the screen under test. A test calls Open
// first, then reads the game through game_ and acts through driver_. Tests with several cases
// unload the scene and call Open again, so one fixture can run several games in a row.
class LudoGameScreenTest : public ::testing::Test {
 protected:
  // Takes the path of a command line start: arguments to options, options to game state, game
  // state to setup, setup to screen. It returns void because the ASSERT macros leave a function
  // with a plain return.
  void Open(const std::vector<std::string>& args,
            const std::function<void(LudoScreenSetup&)>& tweak = {}) {
    std::string error;
    auto o = LudoPlayOptions::Parse(args, &error);
    ASSERT_TRUE(o.has_value()) << error;
    o->ApplyToGameState(gm_);
    setup_ = o->MakeSetup(gm_);
    // Runs after MakeSetup and before the scene loads, so a test's changes override the parsed
    // options and are already there when the screen asks for its setup.
    if (tweak) tweak(setup_);
    // The lambda reads setup_ when it is called and returns a copy, so the screen gets the values
    // of the latest Open.
    LudoGameScreen::Register(driver_.Scenes(), [this] { return setup_; });
    ASSERT_TRUE(driver_.LoadScene(LudoGameScreen::kSceneName, &error)) << error;
    screen_ = dynamic_cast<LudoGameScreen*>(driver_.Scenes().Current()->Controller());
    ASSERT_NE(screen_, nullptr);
    // Game() is null when the layout could not be loaded, as BrokenLayoutStartsNoGameAndSaysSo
    // shows, so the pointer is checked before anything uses it.
    game_ = screen_->Game();
    ASSERT_NE(game_, nullptr) << "the layout files did not load";
    ASSERT_TRUE(game_->SeatsBuilt());
  }

  // A seat is an index into the game state, a slot is a place on this screen, and the node names
  // end in the slot. The local seat has slot 0 and a lone opponent has slot 2, so seat numbers
  // must pass through here before they go into a node name.
  int SlotOf(int seat) const { return game_->Board().SlotOfSeat(seat); }
  std::string Dice(int seat) const { return "Dice" + std::to_string(SlotOf(seat)); }
  // Exactly the two moments at which the game needs a tap: a roll is open, or at least one pawn is
  // on offer.
  bool WaitsForPerson() const { return game_->CanRoll() || !game_->PawnsToChoose().empty(); }
  bool Ended() const { return driver_.IsVisible("PositionWindow"); }

  // Runs the loop to the next moment a person here must act (or `done`).
  bool RunToPerson(const std::function<bool()>& done) {
    // True means only that one of the three conditions stopped the loop, so the caller has to ask
    // which one. A `done` that is false throughout stops at the first action a person must take.
    return driver_.RunUntil([&] { return done() || WaitsForPerson() || Ended(); }, kGameLimit);
  }

  // Plays like a person, with taps only: the enabled dice, then a highlighted
  // pawn, until `done`. False when the game hangs or the time is up.
  bool PlayUntil(const std::function<bool()>& done) {
    // Each pass makes one tap, so the cap also ends a game that keeps asking for taps without ever
    // finishing.
    for (int actions = 0; actions < 20000; ++actions) {
      if (!RunToPerson(done)) return false;
      // Asked before Ended(), because a test may pass Ended itself as `done`. In the other order
      // such a call would return false at the very moment it succeeds.
      if (done()) return true;
      if (Ended()) return false;
      const int seat = game_->GetCurrentPlayerIndex();
      // With `done` and Ended() both ruled out, either a roll is open or there are pawns to
      // choose, so the else branch can count on a list that is not empty.
      if (game_->CanRoll()) {
        if (!driver_.Tap(Dice(seat))) return false;
      } else {
        if (!test::TapHighlightedPawn(driver_, *screen_->BoardView(), seat, game_->PawnsToChoose()))
          return false;
      }
    }
    return false;
  }

  ui::UiDriver driver_;
  core::GameManager gm_;
  LudoScreenSetup setup_;
  // Both pointers are borrowed from the current scene and set again by each Open. They must not be
  // used between UnloadScene and the next Open, nor after the screen has replaced itself.
  LudoGameScreen* screen_ = nullptr;
  GameGUIController* game_ = nullptr;
};

TEST_F(LudoGameScreenTest, SeatsTakeTheirSlotsAndPawnsStartInTheirBases) {
  struct Case {
    std::vector<std::string> args;
    // Two seats sit opposite each other in slots 0 and 2, while three seats fill 0, 1 and 2.
    std::set<int> slots;  // panels shown
  };
  const Case cases[] = {
      {{"--play-computer", "2"}, {0, 2}},
      {{"--play-computer", "4"}, {0, 1, 2, 3}},
      {{"--play-local", "2"}, {0, 2}},
      {{"--play-local", "3"}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // The old scene goes before the game state is reset, so no screen from the case before is
    // there while its data is cleared.
    driver_.Scenes().UnloadScene();
    gm_.resetAllData();
    Open(c.args);
    for (int slot = 0; slot < 4; ++slot) {
      const std::string k = std::to_string(slot);
      EXPECT_EQ(driver_.IsVisible("Panel" + k), c.slots.count(slot) == 1) << slot;
      // A slot without a seat must have no pawn node at all, whereas its panel only has to be out
      // of sight.
      EXPECT_EQ(driver_.Find("Pawn" + k + "0") != nullptr, c.slots.count(slot) == 1) << slot;
    }
    EXPECT_EQ(SlotOf(game_->myIndex()), 0);
    EXPECT_EQ(driver_.Text("Name0"), game_->State().seats[game_->myIndex()].name);
    for (int seat = 0; seat < game_->State().SeatCount(); ++seat) {
      for (int k = 0; k < 4; ++k) {
        ui::Node* pawn = screen_->BoardView()->PawnNode(seat, k);
        // BasePoint counts in board cells, so a node position is that point times kCellSize on
        // each axis.
        const GridPoint base = game_->Board().BasePoint(seat, k);
        EXPECT_FLOAT_EQ(pawn->position.x, static_cast<float>(base.x) * LudoBoardView::kCellSize);
        EXPECT_FLOAT_EQ(pawn->position.y, static_cast<float>(base.y) * LudoBoardView::kCellSize);
      }
    }
  }
}

TEST_F(LudoGameScreenTest, DiceRollsOnlyForTheSeatThatMayRoll) {
  Open({"--play-computer", "2", "--seed", "3"});
  ASSERT_TRUE(RunToPerson([] { return false; }));
  ASSERT_TRUE(game_->CanRoll());
  const int me = game_->myIndex();
  // With two seats the indexes are 0 and 1, so 1 - me is the opponent. Other tests here use the
  // same sum, and it holds for two seats only.
  const int other = 1 - me;
  EXPECT_FALSE(driver_.Tap(Dice(other)));  // the computer's dice takes no tap
  EXPECT_TRUE(game_->CanRoll());

  // Emptied just before the tap, so a "dice" entry found below can only come from this roll.
  driver_.Ui().Sound().ClearPlayed();
  ASSERT_TRUE(driver_.Tap(Dice(me)));
  EXPECT_FALSE(game_->CanRoll());
  const auto& played = driver_.Ui().Sound().Played();
  EXPECT_NE(std::find(played.begin(), played.end(), "dice"), played.end());
  ui::Node* dice = driver_.Find(Dice(me));
  EXPECT_TRUE(driver_.Ui().Animations().IsPlaying(*dice, "roll"));
  EXPECT_FALSE(driver_.Tap(Dice(me)));  // no second roll while the first plays

  // The extra hundredth of a second carries the loop past the end of the roll rather than just up
  // to it.
  driver_.Advance(kDiceRollTime + Seconds(0.01));
  EXPECT_FALSE(driver_.Ui().Animations().IsPlaying(*dice, "roll"));
  // Any of the six face pictures will do. The test asks that the dice stops on a face, not which
  // value was rolled.
  bool showsValue = false;
  for (int v = 1; v <= 6; ++v)
    showsValue |= dice->picture == driver_.Ui().Pictures().Find("dice_" + std::to_string(v));
  EXPECT_TRUE(showsValue);
}

TEST_F(LudoGameScreenTest, APersonsTurnVibratesUnlessVibrationIsOff) {
  for (const bool vibrate : {true, false}) {
    SCOPED_TRACE(vibrate ? "on" : "off");
    driver_.Scenes().UnloadScene();
    // Both passes share one driver, so a "vibrate" left from the first pass would otherwise be
    // found in the second.
    driver_.Ui().Sound().ClearPlayed();
    Open({"--play-computer", "2", "--seed", "3"}, [&](LudoScreenSetup& s) { s.vibrate = vibrate; });
    ASSERT_TRUE(RunToPerson([] { return false; }));
    ASSERT_TRUE(game_->CanRoll());
    const auto& played = driver_.Ui().Sound().Played();
    EXPECT_NE(std::find(played.begin(), played.end(), "turn"), played.end());
    // Compares presence with the setting, which covers both passes: the entry must be there when
    // vibration is on and missing when it is off. The "turn" sound above is expected either way.
    EXPECT_EQ(std::find(played.begin(), played.end(), "vibrate") != played.end(), vibrate);
  }
}

TEST_F(LudoGameScreenTest, TheGameStateSeesTheSeatsAndWhoseTurnItIs) {
  // The screen reports to a game state only through this field, so the test points it at gm_, the
  // same object Open filled from the arguments.
  Open({"--play-computer", "4", "--seed", "5"}, [this](LudoScreenSetup& s) { s.gameState = &gm_; });
  ASSERT_TRUE(RunToPerson([] { return false; }));
  const LudoTableState& state = game_->State();
  // Has to stop the test on failure, since the loop below indexes four entries.
  ASSERT_EQ(gm_.playerObjects.size(), 4u);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(gm_.playerObjects[s]->id, state.seats[s].id);
    EXPECT_EQ(gm_.playerObjects[s]->isBot, state.seats[s].isBot);
  }
  EXPECT_EQ(gm_.myPlayerIndex, game_->myIndex());
  ASSERT_NE(gm_.currentPlayer, nullptr);
  EXPECT_EQ(gm_.currentPlayer->id, state.seats[game_->GetCurrentPlayerIndex()].id);
}

TEST_F(LudoGameScreenTest, TapOnAHighlightedPawnMovesItAndOthersAreRefused) {
  Open({"--play-computer", "2", "--seed", "11"});
  const int me = game_->myIndex();
  // Waits for at least two movable pawns on the local seat, so that there is a real choice which
  // stays open until a tap.
  ASSERT_TRUE(PlayUntil(
      [&] { return game_->PawnsToChoose().size() >= 2 && game_->GetCurrentPlayerIndex() == me; }));
  // Kept as a copy, because the move further down empties the game's own list while the old choice
  // is still needed for comparison.
  const std::vector<int> choice = game_->PawnsToChoose();
  const LudoBoardView& board = *screen_->BoardView();
  for (int k = 0; k < 4; ++k) {
    const bool chosen = std::find(choice.begin(), choice.end(), k) != choice.end();
    ui::Node* pawnNode = board.PawnNode(me, k);
    // A pawn may be hidden because its joint partner is drawn for both. Its ring says nothing
    // then, so hidden pawns are passed over.
    if (pawnNode->IsShown()) {
      EXPECT_EQ(pawnNode->FindNode("Ring")->IsShown(), chosen) << k;
    }
    if (!chosen && pawnNode->IsShown()) {
      // The result of the tap is left unchecked on purpose: what counts is that the choice is
      // still the same afterwards.
      driver_.Tap(pawnNode->name);
      EXPECT_EQ(game_->PawnsToChoose(), choice) << "a pawn that was not highlighted moved";
    }
  }
  const int pawn = choice.back();
  // Read before the tap, because the state takes the new position at once while the pawn on the
  // board is still on its way.
  const int before = game_->State().Pawn(me, pawn).currentPosition;
  // TapNodeOf gives the node that stands for the pawn, which is the partner's node when the pawn
  // is the hidden half of a joint.
  ASSERT_TRUE(driver_.Tap(board.TapNodeOf(me, pawn)->name));
  EXPECT_TRUE(game_->PawnsToChoose().empty());
  EXPECT_NE(game_->State().Pawn(me, pawn).currentPosition, before);
  EXPECT_TRUE(board.Moving(me, pawn));
  // The board already names the destination as the pawn's cell while the node is still moving, so
  // state and board agree throughout the animation.
  EXPECT_EQ(board.CellOf(me, pawn), game_->State().Pawn(me, pawn).Cell());
  ASSERT_TRUE(driver_.RunUntil([&] { return !board.Moving(me, pawn); }, Seconds(10)));
  for (int k : choice) EXPECT_FALSE(board.PawnNode(me, k)->FindNode("Ring")->IsShown());
}

TEST_F(LudoGameScreenTest, LocalGamePlayedByTapsReachesItsPositionWindow) {
  Open({"--play-local", "2", "--seed", "5"});
  // Every seat is a person's: with a real choice the game waits for the tap.
  ASSERT_TRUE(PlayUntil([&] { return game_->PawnsToChoose().size() >= 2; }));
  const int seat = game_->GetCurrentPlayerIndex();
  const std::vector<int> choice = game_->PawnsToChoose();
  std::vector<int> positions;
  for (int k = 0; k < 4; ++k) positions.push_back(game_->State().Pawn(seat, k).currentPosition);
  // Three quarters of the turn time pass without a tap. This stays short of the point where the
  // turn would run out, so neither the choice nor a pawn may change.
  driver_.Advance(Seconds(game_->Config().playerTime * 0.75));
  EXPECT_EQ(game_->PawnsToChoose(), choice);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(game_->State().Pawn(seat, k).currentPosition, positions[k]) << k;

  // Works because PlayUntil asks `done` before it treats the end of the game as a failure.
  ASSERT_TRUE(PlayUntil([&] { return Ended(); }));
  ASSERT_TRUE(game_->Result().has_value());
  const LudoResult& r = *game_->Result();
  ASSERT_EQ(r.places.size(), 2u);
  for (int row = 1; row <= 2; ++row) {
    // Rows count from 1 and places from 0, so RowName1 shows the seat in places[0], the winner.
    EXPECT_EQ(driver_.Text("RowName" + std::to_string(row)),
              game_->State().seats[r.places[row - 1]].name);
  }
  EXPECT_FALSE(driver_.IsVisible("Row3"));
  EXPECT_EQ(driver_.Text("PositionTitle"), game_->State().seats[r.winner].name + " wins!");
  EXPECT_TRUE(driver_.IsVisible("Place" + std::to_string(SlotOf(r.winner))));
  EXPECT_TRUE(driver_.IsVisible("Crown" + std::to_string(SlotOf(r.winner))));
  EXPECT_TRUE(driver_.Tap("LeaveButton"));
  EXPECT_TRUE(driver_.Ui().QuitRequested());
}

TEST_F(LudoGameScreenTest, FinishWindowOpensOnceOverThePlacesAndSendsNothing) {
  auto money = std::make_shared<test::SettlementSpy>();
  Open({"--play-computer", "2", "--autoplay", "--seed", "3"},
       [&](LudoScreenSetup& s) { s.settlement = money; });
  ASSERT_TRUE(driver_.RunUntil([&] { return Ended(); }, kGameLimit));
  EXPECT_FALSE(driver_.IsVisible("FinishWindow"));  // the places show first
  ASSERT_TRUE(driver_.RunUntil([&] { return driver_.IsVisible("FinishWindow"); }, Seconds(5)));
  const LudoResult r = *game_->Result();
  // How many wins are recorded depends on who won this seed, so the number is remembered and
  // compared instead of being fixed in the test.
  const int wins = static_cast<int>(money->wins.size());
  EXPECT_EQ(money->histories, 1);
  // Calls the screen's handler directly with the same result, which a game that is over would not
  // do by itself.
  screen_->OnResult(r);  // a second result: nothing opens or goes again
  driver_.Advance(Seconds(5));
  EXPECT_EQ(money->histories, 1);
  EXPECT_EQ(static_cast<int>(money->wins.size()), wins);
  EXPECT_EQ(driver_.Text("FinishName1"), game_->State().seats[r.places[0]].name);
  // With two places the local row is 1 or 2 and 3 - myRow is the other. If places is {1, 0} and
  // the local seat is 0, myRow is 2 and row 1 must have no highlight.
  const int myRow = r.places[0] == game_->myIndex() ? 1 : 2;
  EXPECT_TRUE(driver_.IsVisible("FinishHighlight" + std::to_string(myRow)));
  EXPECT_FALSE(driver_.IsVisible("FinishHighlight" + std::to_string(3 - myRow)));
  EXPECT_EQ(driver_.Text("FinishOutcome"), r.localWon ? "You won" : "You lost");
  EXPECT_TRUE(driver_.Tap("HomeButton"));
  EXPECT_TRUE(driver_.Ui().QuitRequested());
  EXPECT_EQ(money->histories, 1) << "leaving after the result records nothing more";
}

// "Play again" after a game against the computer starts a new game of the same seats; a
// win is celebrated on the loop clock and the celebration ends by itself.
TEST_F(LudoGameScreenTest, PlayAgainAfterAComputerGameStartsTheSameSeatsAfresh) {
  Open({"--play-computer", "2", "--autoplay", "--seed", "3"});
  ASSERT_TRUE(driver_.RunUntil([&] { return driver_.IsVisible("FinishWindow"); }, kGameLimit));
  // Copied, because the game it comes from is replaced when "Play again" loads the new one.
  const std::vector<PlayerObject> seats = game_->State().seats;
  const ui::Node* layer = driver_.Find("Celebration");
  ASSERT_NE(layer, nullptr);
  driver_.Advance(Seconds(0.1));
  // The layer has children only while a burst is showing, and there is a burst only when the local
  // player won. Equality with the negated flag covers both outcomes.
  EXPECT_EQ(layer->Children().empty(), !game_->Result()->localWon);
  driver_.Advance(Seconds(5));
  EXPECT_TRUE(layer->Children().empty()) << "the burst is over";
  ASSERT_TRUE(driver_.IsVisible("PlayAgainButton"));
  ASSERT_TRUE(driver_.Tap("PlayAgainButton"));
  driver_.Advance(Seconds(0.1));
  // Fetched afresh from the current scene, because screen_ and game_ still point at the game that
  // was left.
  auto* again = dynamic_cast<LudoGameScreen*>(driver_.Scenes().Current()->Controller());
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->Game(), nullptr);
  EXPECT_FALSE(again->Game()->Result().has_value());
  ASSERT_EQ(again->Game()->State().seats.size(), seats.size());
  for (std::size_t i = 0; i < seats.size(); ++i)
    EXPECT_EQ(again->Game()->State().seats[i].id, seats[i].id);
  EXPECT_FALSE(driver_.IsVisible("FinishWindow"));
}

// Every way out of a game still on asks first; "Stay" leaves it exactly as it was, and only
// "Leave" records the game as left.
TEST_F(LudoGameScreenTest, LeavingAGameStillOnAsksFirst) {
  auto money = std::make_shared<test::SettlementSpy>();
  Open({"--play-computer", "2", "--seed", "3"}, [&](LudoScreenSetup& s) { s.settlement = money; });
  ASSERT_TRUE(RunToPerson([] { return false; }));
  // Taken before any question is asked. After each "Stay" the game must still match this and the
  // current seat.
  const bool couldRoll = game_->CanRoll();
  const int seat = game_->GetCurrentPlayerIndex();
  struct Way {
    const char* name;
    std::function<void()> ask;
  };
  const Way ways[] = {
      {"the Leave control", [&] { EXPECT_TRUE(driver_.Tap("LeaveGameButton")); }},
      {"the back key", [&] { EXPECT_TRUE(driver_.Back()); }},
      {"closing the window",
       [&] {
         // A request to close the window must be handled by the screen, hence true, and must open
         // the question instead of setting QuitRequested.
         EXPECT_TRUE(
             driver_.Ui().HandleEvent(ui::InputEvent{ui::InputEvent::Kind::kQuit, {}, 0, {}}));
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.ask();
    EXPECT_TRUE(driver_.IsVisible("LeaveDialog"));
    // The dialog breaks the line after the question, while LeaveText itself returns both sentences
    // with a space between them.
    EXPECT_EQ(driver_.Text("LeaveText"), "Leave the game?\nIt ends here.");
    EXPECT_FALSE(driver_.Ui().QuitRequested());
    EXPECT_TRUE(driver_.Tap("LeaveCancel"));
    EXPECT_FALSE(driver_.IsVisible("LeaveDialog"));
    EXPECT_EQ(game_->CanRoll(), couldRoll);
    EXPECT_EQ(game_->GetCurrentPlayerIndex(), seat);
    EXPECT_EQ(money->histories, 0);
  }
  // The back key also closes the question it opened.
  EXPECT_TRUE(driver_.Back());
  // The first press opens the question and the second closes it, so two presses leave the game
  // where it was.
  EXPECT_TRUE(driver_.Back());
  EXPECT_FALSE(driver_.IsVisible("LeaveDialog"));
  EXPECT_FALSE(driver_.Ui().QuitRequested());
  EXPECT_TRUE(driver_.Tap("LeaveGameButton"));
  EXPECT_TRUE(driver_.Tap("LeaveConfirm"));
  // The one history record comes from the confirmed leave. No result exists at that point, as the
  // last check shows, so the record does not depend on one.
  EXPECT_EQ(money->histories, 1);
  EXPECT_TRUE(driver_.Ui().QuitRequested());
  EXPECT_FALSE(game_->Result().has_value());
}

TEST(LudoGameScreenTextTest, TheLeaveQuestionNamesTheEntryOnlyAtAPaidTable) {
  LudoConfig paid;
  paid.payoutCoins = 10;
  EXPECT_EQ(LudoGameScreen::LeaveText(paid),
            "Leave the table? Your entry of \xE2\x82\xB9 10 is lost.");
  LudoConfig free;
  // A default config has no entry to pay, so the text speaks of a lost game and names no amount.
  EXPECT_EQ(LudoGameScreen::LeaveText(free), "Leave the table? The game counts as lost.");
  const LudoConfig computer = LudoConfig::PlayOffline(MyGameType::TwoPlayer, "1", "Me", 1);
  EXPECT_EQ(LudoGameScreen::LeaveText(computer), "Leave the game? It ends here.");
}

TEST(LudoGameScreenTextTest, FinishHeadlineSaysWhatThisPlayerWonOrLost) {
  LudoConfig paid;
  paid.payoutCoins = 10;
  const LudoConfig free;
  const LudoConfig local = LudoConfig::PlayLocal("1", "Asha", {"Bela"});
  LudoResult won;
  won.localWon = true;
  won.firstPlacePrize = 18;
  LudoResult lost;
  lost.firstPlacePrize = 18;
  struct Case {
    const LudoConfig* config;
    const LudoResult* result;
    const char* headline;
  };
  // A win names the prize from the result, 18, and a loss names the entry from the config, 10. The
  // free table shows no amount although its results also carry 18, and the local game names the
  // winner instead of speaking to one player.
  const Case cases[] = {
      {&paid, &won, "You won \xE2\x82\xB9 18"},
      {&paid, &lost, "You lost \xE2\x82\xB9 10"},
      {&free, &won, "You won"},
      {&free, &lost, "You lost"},
      {&local, &lost, "Bela wins!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LudoGameScreen::OutcomeText(*c.result, *c.config, "Bela"), c.headline);
  }
}

TEST(LudoGameScreenTextTest, MissedTurnsCountToTheLossAndTheLastWarningSaysSo) {
  EXPECT_EQ(LudoGameScreen::MissedTurnText(1, true, "Asha"), "Missed turn 1 of 3");
  // The flag says whether the missed turn is this player's own. Only then does the second miss
  // carry the warning; the others just see the name and the count.
  EXPECT_EQ(LudoGameScreen::MissedTurnText(2, true, "Asha"),
            "Missed turn 2 of 3: one more and you lose the table");
  EXPECT_EQ(LudoGameScreen::MissedTurnText(2, false, "Asha"), "Asha missed a turn (2 of 3)");
}

// A name of 1, 20 (the longest a player can choose) or 21 characters stays in its label,
// which neither the score nor the dice share: longer ones are cut with "…".
TEST_F(LudoGameScreenTest, SeatNamesStayInsideTheirLabels) {
  for (int length : {1, 20, 21}) {
    SCOPED_TRACE(length);
    const std::string name(static_cast<std::size_t>(length), 'W');
    // A driver and game state of its own for each length, so nothing of the fixture is used and no
    // scene has to be unloaded.
    ui::UiDriver driver;
    core::GameManager gm;
    std::string error;
    auto o = LudoPlayOptions::Parse({"--play-computer", "4", "--seed", "3"}, &error);
    ASSERT_TRUE(o.has_value()) << error;
    o->ApplyToGameState(gm);
    LudoScreenSetup setup = o->MakeSetup(gm);
    // Changed after MakeSetup, so the test name reaches the local seat and the opponents alike,
    // whatever names the options gave.
    setup.config.nameMy = name;
    for (auto& other : setup.config.opponentsNames) other = name;
    LudoGameScreen::Register(driver.Scenes(), [setup] { return setup; });
    ASSERT_TRUE(driver.LoadScene(LudoGameScreen::kSceneName, &error)) << error;
    for (int slot = 0; slot < 4; ++slot) {
      const std::string k = std::to_string(slot);
      const ui::Node* label = driver.Find("Name" + k);
      ASSERT_NE(label, nullptr);
      // The node keeps the full name. Shortening happens only when the text is fitted to the
      // label, which the ellipsize flag asks for.
      EXPECT_EQ(label->text, name);
      EXPECT_TRUE(label->text_style.ellipsize);
      const ui::Rect r = label->WorldRect();
      const ui::Rect card = driver.Find("Panel" + k)->WorldRect();
      EXPECT_GE(r.x, card.x);
      EXPECT_LE(r.x + r.w, card.x + card.w);
      for (const char* other : {"Dice", "Score", "Avatar", "Away"}) {
        const ui::Rect o2 = driver.Find(other + k)->WorldRect();
        const ui::Rect both = r.Intersect(o2);
        // An intersection without width or without height means the rectangles are apart or only
        // touch, and both are allowed.
        EXPECT_TRUE(both.w <= 0 || both.h <= 0) << other << " overlaps the name";
      }
      // Repeats the fitting with the estimated measure at the label's own font size, so the check
      // needs no real font.
      const std::string shown =
          ui::EllipsizeText(name, r.w, ui::EstimatedMeasure(label->text_style.font_size));
      EXPECT_LE(ui::EstimatedMeasure(label->text_style.font_size)(shown), r.w);
      // Only the single letter is shown whole. Twenty of the letter W are already too wide for the
      // label and are cut, just as 21 are.
      EXPECT_EQ(shown == name, length == 1);
    }
  }
}

TEST_F(LudoGameScreenTest, UnattendedLocalGamesEndWithEverySeatPlaced) {
  for (const char* seats : {"3", "4"}) {
    SCOPED_TRACE(seats);
    driver_.Scenes().UnloadScene();
    gm_.resetAllData();
    Open({"--play-local", seats, "--autoplay", "--seed", "9", "--mode", "quick"});
    ASSERT_TRUE(driver_.RunUntil([&] { return Ended(); }, kGameLimit));
    // Sorted so that finishing order does not matter. For three seats, places {2, 0, 1} become {0,
    // 1, 2}, which shows that each seat is placed exactly once.
    std::vector<int> places = game_->Result()->places;
    std::sort(places.begin(), places.end());
    std::vector<int> all(game_->State().SeatCount());
    for (int s = 0; s < static_cast<int>(all.size()); ++s) all[s] = s;
    EXPECT_EQ(places, all);
  }
}

TEST_F(LudoGameScreenTest, PawnsSharingACellStandSideBySideAndAJointIsDrawnOnce) {
  Open({"--play-computer", "2"});
  const int me = game_->myIndex();
  const int other = 1 - me;
  const int cell = 5;  // a plain track cell
  // The events go straight to the screen and the game state is not touched, so the layout can be
  // tested without playing up to it.
  screen_->OnPawnPlaced(other, 0, cell);
  screen_->OnPawnPlaced(me, 0, cell);
  const LudoBoardView& board = *screen_->BoardView();
  const float centre =
      static_cast<float>(game_->Board().CellPoint(cell).x) * LudoBoardView::kCellSize;
  // Two pawns on a cell stand 10 to the left and 10 to the right of its centre.
  EXPECT_FLOAT_EQ(board.PawnNode(other, 0)->position.x, centre - 10.0f);
  EXPECT_FLOAT_EQ(board.PawnNode(me, 0)->position.x,
                  centre + 10.0f);  // the local pawn on the right
  EXPECT_GT(board.PawnNode(me, 0)->order, board.PawnNode(other, 0)->order);
  EXPECT_FLOAT_EQ(board.PawnNode(me, 0)->scale.x, 0.95f);

  screen_->OnPawnPlaced(me, 1, cell);
  screen_->OnJoint(me, 1, 0, true);
  EXPECT_FALSE(board.PawnNode(me, 0)->IsShown());
  // A finger on the joint has to work for either pawn, so the hidden one answers with its
  // partner's node.
  EXPECT_EQ(board.TapNodeOf(me, 0), board.PawnNode(me, 1));
  EXPECT_FLOAT_EQ(board.PawnNode(me, 1)->position.x, centre + 10.0f);  // the pair takes one place
  screen_->OnJoint(me, 0, 1, false);  // a break-up may name the hidden partner first
  EXPECT_TRUE(board.PawnNode(me, 0)->IsShown());
  EXPECT_TRUE(board.PawnNode(me, 1)->IsShown());
  // Without the joint the cell holds three separate pawns, and the leftmost moves out from 10 to
  // about 13.33 from the centre.
  EXPECT_NEAR(board.PawnNode(other, 0)->position.x, centre - 40.0f / 3.0f,
              0.01f);  // three side by side now
}

TEST_F(LudoGameScreenTest, HomeLocksStandUntilTheSeatsFirstCapture) {
  for (const char* mode : {"classic", "quick", "master"}) {
    SCOPED_TRACE(mode);
    driver_.Scenes().UnloadScene();
    gm_.resetAllData();
    Open({"--play-computer", "2", "--mode", mode});
    // Classic starts with no locks. Quick and master start with one on each seat.
    const bool locked = std::string(mode) != "classic";
    const int me = game_->myIndex();
    EXPECT_EQ(screen_->BoardView()->LockShown(me), locked);
    EXPECT_EQ(screen_->BoardView()->LockShown(1 - me), locked);
    // Names the capturing seat first and the captured seat second. Only the capturer's lock opens,
    // so the opponent's stays as it was.
    screen_->OnCapture(me, 1 - me, 0);
    EXPECT_FALSE(screen_->BoardView()->LockShown(me));
    EXPECT_EQ(screen_->BoardView()->LockShown(1 - me), locked);
  }
}

TEST_F(LudoGameScreenTest, TurnClockShowsForTheCurrentSeatAndWarnsNearItsEnd) {
  Open({"--play-computer", "2", "--seed", "2"});
  ASSERT_TRUE(RunToPerson([] { return false; }));
  const std::string slot = std::to_string(SlotOf(game_->myIndex()));
  const std::string otherSlot = std::to_string(SlotOf(1 - game_->myIndex()));
  EXPECT_TRUE(driver_.IsVisible("Clock" + slot));
  EXPECT_FALSE(driver_.IsVisible("Clock" + otherSlot));
  ui::Node* fill = driver_.Find("ClockFill" + slot);
  const ui::Color start = fill->color;
  driver_.Advance(Seconds(game_->Config().playerTime * 0.5));
  EXPECT_NEAR(fill->scale.x, 0.5f, 0.02f);
  EXPECT_EQ(fill->color, start);
  const auto& played = driver_.Ui().Sound().Played();
  // `played` is a reference to the live list, so each call counts afresh and sees sounds added
  // since the last one.
  const auto warnings = [&] { return std::count(played.begin(), played.end(), "warning"); };
  EXPECT_EQ(warnings(), 0);
  // Together with the half before it, 70 percent of the turn has now passed. The colour change and
  // the single warning therefore fall somewhere between 50 and 70 percent.
  driver_.Advance(Seconds(game_->Config().playerTime * 0.2));
  EXPECT_FALSE(fill->color == start);
  EXPECT_EQ(warnings(), 1);
}

TEST_F(LudoGameScreenTest, GameClockShowsOnlyAtAnOnlineTimerTable) {
  Open({"--play-computer", "2", "--variant", "timer", "--seed", "2"});
  ASSERT_TRUE(RunToPerson([] { return false; }));
  // The timer variant alone does not bring up the clock: against the computer it stays hidden.
  EXPECT_FALSE(driver_.IsVisible("GameClock"));
}

TEST(LudoGameScreenLoadTest, BrokenLayoutStartsNoGameAndSaysSo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "ludo_screen_broken_layout";
  std::filesystem::create_directories(dir / "layouts");
  // The JSON breaks off inside the first node, so it cannot be parsed. The stream is a temporary
  // and closes at the end of the statement, so the file is complete on disk before the scene
  // loads.
  std::ofstream(dir / "layouts" / "ludo_game.json")
      << "{\"nodes\": [{\"name\": \"Board\", \"type\": \"picture\"";
  ui::UiOptions options;
  options.asset_dir = dir.string();
  ui::UiDriver driver(options);
  LudoGameScreen::Register(driver.Scenes(), [] { return LudoScreenSetup{}; });
  // Loading the scene still succeeds. The failure shows in the null game and the LoadError node.
  ASSERT_TRUE(driver.LoadScene(LudoGameScreen::kSceneName));
  auto* screen = dynamic_cast<LudoGameScreen*>(driver.Scenes().Current()->Controller());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Game(), nullptr);
  EXPECT_TRUE(driver.IsVisible("LoadError"));
  driver.AdvanceFrames(10);  // nothing runs against the missing nodes
  std::filesystem::remove_all(dir);
}

TEST(LudoGameScreenTextTest, GameClockText) {
  // Minutes and seconds are both padded to two digits, so 299 gives 4 minutes and 59 seconds, and
  // a time below zero reads as zero.
  const std::pair<int, const char*> cases[] = {
      {300, "05 : 00"}, {299, "04 : 59"}, {61, "01 : 01"}, {0, "00 : 00"}, {-3, "00 : 00"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(LudoGameScreen::ClockText(seconds), text) << seconds;
}

TEST(LudoGameScreenTextTest, ResultTitleByTableAndWinner) {
  struct Case {
    LudoConfig config;
    bool localWon;
    const char* title;
  };
  LudoConfig four = LudoConfig::PlayOffline(MyGameType::FourPlayer, "1000", "You", 1);
  LudoConfig priv = four;
  // The same four seats with only the type changed, so a different title can come from nothing
  // else.
  priv.type = MyGameType::Private;
  const Case cases[] = {
      {LudoConfig::PlayOffline(MyGameType::TwoPlayer, "1000", "You", 1), true, "Game Over"},
      {LudoConfig::PlayOffline(MyGameType::TwoPlayer, "1000", "You", 1), false, "Game Over"},
      {four, true, "You win this Match"},
      {four, false, "Game Over"},
      {priv, true, "You Win this Match!"},
      {LudoConfig::PlayLocal("1000", "Asha", {"Ravi"}), false, "Ravi wins!"},
  };
  for (const Case& c : cases) {
    LudoResult r;
    r.localWon = c.localWon;
    EXPECT_EQ(LudoGameScreen::ResultTitle(r, c.config, "Ravi"), c.title);
  }
}

TEST(LudoAutoPlayerTest, PrefersAJointThenACapture) {
  ui::UiDriver driver;
  // Both lookups return null, so Pick has only the table state to go by.
  LudoAutoPlayer player(
      driver.Ui(), 1, [](int) { return nullptr; }, [](int, int) { return nullptr; });
  std::vector<PlayerObject> seats = {PlayerObject("A", "1"), PlayerObject("B", "2")};
  LudoTableState state(seats, {0, 2}, MyGameMode::Classic);
  // The second number is the place along the pawn's own path. Pawn 0 stands on 3, pawn 1 on 5 and
  // pawn 2 on 10, so a 2 takes pawn 0 exactly onto pawn 1.
  state.AddInstantly(state.Pawn(0, 0), 3);
  state.AddInstantly(state.Pawn(0, 1), 5);
  state.AddInstantly(state.Pawn(0, 2), 10);
  // Pawn 0 with a 2 lands on pawn 1 (a joint); pawn 2 with a 2 lands on cell 12, empty.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(player.Pick(state, 0, {2, 0, 1}, 2), 0);
  // An opponent on pawn 2's target: with no joint on offer the capture wins.
  const int target = state.Pawn(0, 2).CellAt(12);
  // Each seat walks its own path, so the opponent's index for the same cell has to be searched for
  // rather than taken as 12.
  int pos = 0;
  while (state.Pawn(1, 0).path->at(pos) != target) ++pos;
  state.AddInstantly(state.Pawn(1, 0), pos);
  // Pawn 0 is left out, which takes the joint away. Pawn 1 is listed first but would only reach
  // place 7, and ten equal answers make a chance pick unlikely.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(player.Pick(state, 0, {1, 2}, 2), 2);
}

}  // namespace
}  // namespace ludo
