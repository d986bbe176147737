// Whole games on one device, headless on the virtual clock: against the computer and
// pass-and-play, every rule mode and variant, from the first roll to the result.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

struct GameCase {
  const char* name;
  bool local;
  int seats;  // for local play 2 to 4; against the computer 2 or 4
  MyGameMode mode;
  const char* variant;
};

LudoConfig MakeConfig(const GameCase& c, std::uint64_t seed) {
  LudoConfig config;
  if (c.local) {
    std::vector<std::string> others = {"Second", "Third", "Fourth"};
    // The owner takes one seat, so a three-seat case keeps "Second" and "Third" and drops
    // "Fourth".
    others.resize(c.seats - 1);
    config = LudoConfig::PlayLocal("A100", "Owner", others);
  } else {
    // Every count other than 2 becomes a four-player table, so a case with 3 seats against the
    // computer would fail the seat count check.
    config = LudoConfig::PlayOffline(c.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer,
                                     "A100", "Me", seed);
  }
  config.tableSeed = seed;
  // The two seeds differ for every run: table seed 1 goes with device seed 8, and 6 with 43.
  config.deviceSeed = seed * 7 + 1;
  config.mode = c.mode;
  config.variant = ParseVariant(c.variant).value();
  return config;
}

class WholeGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(WholeGame, PlaysFromFirstRollToOneResult) {
  const auto& c = GetParam();
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    test::DeviceRig d;
    // Without scripted dice the game draws from the device's own. The scripted ones, left empty,
    // would hand out 1 for ever.
    d.Build(MakeConfig(c, seed), /*online=*/false, /*scripted_dice=*/false);
    ASSERT_TRUE(d.game->SeatsBuilt());
    EXPECT_EQ(d.game->State().SeatCount(), c.seats);
    // The limit is a day of loop time, not of real time; a game that stalls fails here and shows
    // its last log line.
    ASSERT_TRUE(test::RunUntil(
        d.loop, [&] { return d.game->Halted(); }, platform::Seconds(24 * 3600)))
        << c.name << " seed " << seed << " last: " << d.log.Last();
    ASSERT_TRUE(d.game->Result().has_value());
    // The recorder and the view are told of the end separately, so each must have heard of it
    // exactly once.
    EXPECT_EQ(d.log.ends, 1);
    EXPECT_EQ(d.people.results, 1);
    EXPECT_EQ(d.log.lines[1], "turn " + std::to_string(d.game->Config().firstPlayerInGame));
    const auto& r = *d.game->Result();
    EXPECT_EQ(static_cast<int>(r.places.size()), c.seats);
    // The pawn count is checked only for a win by pawns, as a game can also end for other reasons,
    // such as the clock.
    if (r.why == EndWhy::kPawns) {
      const int needed = c.mode == MyGameMode::Quick ? 1 : 4;
      EXPECT_GE(d.game->State().seats[r.winner].finishedPawns, needed);
    }
    // Missed turns are not counted on one device.
    for (const auto& l : d.log.lines) EXPECT_NE(l.rfind("missed", 0), 0u) << l;
    if (c.local) {
      // Every seat is a person: all seats were asked to choose at some point, none is a computer.
      for (int s = 0; s < c.seats; ++s) EXPECT_FALSE(d.game->State().seats[s].isBot);
      EXPECT_FALSE(r.computerWon);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WholeGame,
    ::testing::Values(GameCase{"OfflineTwoClassic", false, 2, MyGameMode::Classic, "classic"},
                      GameCase{"OfflineFourClassic", false, 4, MyGameMode::Classic, "classic"},
                      GameCase{"OfflineTwoQuick", false, 2, MyGameMode::Quick, "classic"},
                      GameCase{"OfflineFourMaster", false, 4, MyGameMode::Master, "timer"},
                      GameCase{"OfflineTwoSkill", false, 2, MyGameMode::Classic, "skill"},
                      GameCase{"LocalTwo", true, 2, MyGameMode::Classic, "classic"},
                      GameCase{"LocalThree", true, 3, MyGameMode::Quick, "classic"},
                      GameCase{"LocalFourMaster", true, 4, MyGameMode::Master, "classic"},
                      GameCase{"LocalFourSkill", true, 4, MyGameMode::Quick, "skill"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(OneDeviceStart, FirstTurnNeedsNoRoomService) {
  // Whoever starts, the first roll happens on the device: a person may roll at once,
  // a computer seat rolls by itself.
  for (int first = 0; first < 2; ++first) {
    test::DeviceRig d;
    d.people.rolls = false;
    auto config = LudoConfig::PlayOffline(MyGameType::TwoPlayer, "A100", "Me", 3);
    config.firstPlayerInGame = first;
    d.Build(config, /*online=*/false, /*scripted_dice=*/false);
    ASSERT_TRUE(d.game->AllPlayersReady());
    const int cur = d.game->GetCurrentPlayerIndex();
    if (cur == d.game->myIndex()) {
      EXPECT_TRUE(d.game->CanRoll());
      EXPECT_TRUE(d.game->RollDice());
      EXPECT_FALSE(d.game->RollDice());  // one roll at a time
    }
    // The line count is the second way out: a move or pass may be logged right behind the roll,
    // and then the last line no longer starts with "roll".
    ASSERT_TRUE(test::RunUntil(
        d.loop, [&] { return d.log.Last().rfind("roll", 0) == 0 || d.log.lines.size() > 3; },
        platform::Seconds(10)));
    // The log so far is "start", "turn", "roll"; only the seat is compared, since the value comes
    // from unscripted dice.
    EXPECT_EQ(d.log.lines[2].rfind("roll " + std::to_string(cur), 0), 0u);
  }
}

TEST(OneDeviceStart, SeatsSortByPlainIdOrderWithLocalPlayerInSlotZero) {
  platform::MainLoop loop;
  NullLudoView view;
  LudoConfig config;
  config.offlineMode = config.isLocalMultiplayer = config.isPlayingWithComputer = true;
  config.myId = "b";
  config.opponentsIDs = {"_BOTz", "B", "a"};  // ordinal: "B" < "_BOTz" < "a" < "b"
  config.opponentsNames = {"x", "y", "z"};
  GameGUIController game(loop, config, view);
  game.Start();
  const auto& seats = game.State().seats;
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(seats[0].id, "B");
  EXPECT_EQ(seats[1].id, "_BOTz");
  EXPECT_EQ(seats[2].id, "a");
  EXPECT_EQ(seats[3].id, "b");
  EXPECT_EQ(game.myIndex(), 3);
  // Slots count on from the local seat and wrap round: seat 3 is slot 0, so seat 0 comes next in
  // slot 1.
  EXPECT_EQ(game.Board().SlotOfSeat(3), 0);
  EXPECT_EQ(game.Board().SlotOfSeat(0), 1);
  EXPECT_EQ(game.GetPlayerPosition("a"), 2);
  EXPECT_EQ(game.GetPlayerPosition("nobody"), -1);
}

}  // namespace
}  // namespace ludo

namespace ludo {
namespace {

TEST(PlayKinds, MenuFlagsAndSeatsOfBothWaysToPlay) {
  struct Case {
    LudoConfig config;
    LudoKind kind;
    std::vector<std::string> ids;
  };
  // Seats without a player keep an empty id. The last case names four guests, but there are only
  // three opponent places, so "Ed" gets none.
  const Case cases[] = {
      {LudoConfig::PlayOffline(MyGameType::TwoPlayer, "P1", "Me", 1),
       LudoKind::kOffline,
       {"_BOT0", "", ""}},
      {LudoConfig::PlayOffline(MyGameType::FourPlayer, "P1", "Me", 1),
       LudoKind::kOffline,
       {"_BOT0", "_BOT1", "_BOT2"}},
      {LudoConfig::PlayLocal("P1", "Me", {"Bob"}), LudoKind::kLocal, {"555_BOT", "", ""}},
      {LudoConfig::PlayLocal("P1", "Me", {"Bob", "Cy"}),
       LudoKind::kLocal,
       {"555_BOT", "556_BOT", ""}},
      {LudoConfig::PlayLocal("P1", "Me", {"Bob", "Cy", "Di", "Ed"}),
       LudoKind::kLocal,
       {"555_BOT", "556_BOT", "557_BOT"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.config.Kind(), c.kind);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.config.opponentsIDs[k], c.ids[k]);
      EXPECT_EQ(c.config.opponentsNames[k].empty(), c.ids[k].empty());
    }
    // These two flags are set for both kinds and cannot tell them apart; the offline and local
    // play flags below do.
    EXPECT_TRUE(c.config.isLocalMultiplayer);
    EXPECT_TRUE(c.config.isPlayingWithComputer);
    EXPECT_EQ(c.config.offlineMode, c.kind == LudoKind::kOffline);
    EXPECT_EQ(c.config.roomOwner, c.kind == LudoKind::kOffline);
    EXPECT_EQ(c.config.isLocalPLay, c.kind == LudoKind::kLocal);
    EXPECT_EQ(c.config.payoutCoins, 0);
  }
}

}  // namespace
}  // namespace ludo
