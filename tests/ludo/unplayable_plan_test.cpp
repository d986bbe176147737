// A computer seat's planned roll at an online table without a fee, on positions where
// the plan's value can never be played: the game must still go on to its end. The
// plan is made again from the same state every turn, so a value that moves nothing
// would otherwise come back on every turn of the seat, for ever.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

// The master client's device, played by "z" (member 1); "_BOT0" sorts first, so the
// computer seat is seat 0 (path from cell 0) and "z" is seat 1 (path from cell 26).
struct MasterDevice : test::DeviceRig {
  MasterDevice(MyGameMode mode, const std::function<void(LudoTableState&)>& place) {
    LudoConfig c;
    c.myId = "z";
    c.nameMy = "Zed";
    c.opponentsIDs = {"_BOT0", "", ""};
    c.opponentsNames = {"Robo", "", ""};
    c.mode = mode;
    c.firstPlayerInGame = 1;
    ch.members = {{1, "Zed|z"}};
    ch.local = ch.master = 1;
    ch.props["seed"] = "21";
    dice.fallback = 1;
    Build(c, /*online=*/true);
    auto& t = game->EditState();
    place(t);
    ch.Deliver(1, kEventReadyToPlay, "0");
  }
  int BotMoves() const { return Count("move 0 "); }
};

TEST(PlannedRoll, APlanThatCannotBePlayedDoesNotStopTheGame) {
  struct Case {
    const char* name;
    MyGameMode mode;
    std::function<void(LudoTableState&)> place;
  };
  const Case cases[] = {
      // The home plan asks for a 1 (one step left), but the pawns are a joint, which
      // moves on even values only; its other joint blocks every pawn of seat 1.
      {"OddPlanForAJoint", MyGameMode::Classic,
       [](LudoTableState& t) {
         for (int p = 0; p < 2; ++p) test::Put(t, 0, p, 55);
         LudoTableState::MakeJoint(t.Pawn(0, 0), t.Pawn(0, 1));
         for (int p = 2; p < 4; ++p) test::Put(t, 0, p, 27);
         LudoTableState::MakeJoint(t.Pawn(0, 2), t.Pawn(0, 3));
         for (int p = 0; p < 2; ++p) test::Put(t, 1, p, 0);
         for (int p = 2; p < 4; ++p) test::Put(t, 1, p, 56);
         t.seats[1].finishedPawns = 2;
       }},
      // No capture yet, so home is barred: the home plan's 6 moves nothing, while a 1
      // or 2 would; seat 1 has no move at all.
      {"BarredHomePlan", MyGameMode::Quick,
       [](LudoTableState& t) {
         test::Put(t, 0, 0, 48);
         test::Put(t, 0, 1, 49);
         test::Put(t, 0, 2, 45);
         test::Put(t, 0, 3, 44);
         for (int p = 0; p < 4; ++p) test::Put(t, 1, p, 50);
         LudoTableState::MakeJoint(t.Pawn(1, 0), t.Pawn(1, 1));
         LudoTableState::MakeJoint(t.Pawn(1, 2), t.Pawn(1, 3));
       }},
  };
  for (const auto& c : cases) {
    MasterDevice d(c.mode, c.place);
    ASSERT_TRUE(d.game->AllPlayersReady()) << c.name;
    ASSERT_TRUE(d.game->State().seats[0].isBot) << c.name;
    const bool ended = test::RunUntil(
        d.loop, [&] { return d.game->Halted(); }, platform::Seconds(4 * 3600));
    EXPECT_TRUE(ended) << c.name << ": " << d.game->TurnsTaken() << " turns, computer moves "
                       << d.BotMoves() << ", last " << d.log.Last();
  }
}

}  // namespace
}  // namespace ludo
