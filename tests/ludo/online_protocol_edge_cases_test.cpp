// Online tables: a joint moved from another device, forged game events during a
// computer seat's turn, and the game clock's end when the master client leaves after
// it has named the end turn (one device with its traffic written by hand, then whole
// tables whose master leaves at every moment of the end).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"
#include "ludo/sim/sim_table.h"
#include "sim_test_util.h"

namespace ludo {
namespace {

// This device plays "B" (member 2); "A" is member 1 and the master, "C" member 3.
struct Device : test::DeviceRig {
  explicit Device(const std::function<void(LudoConfig&)>& tweak = {}) {
    people.rolls = people.taps = false;
    OpenBesideMaster("3", {"A", "C", ""}, {"Ay", "Cy", ""},
                     {{1, "Ay|A"}, {2, "Bee|B"}, {3, "Cy|C"}}, "", tweak);
  }
  std::vector<std::string> SentClocks() const { return ch.Payloads(0, "SynClock"); }
};

TEST(RemoteMove, NamingEitherPawnOfAJointMovesBothByHalf) {
  for (const int named : {0, 1}) {  // the main pawn, or its partner
    Device d;
    ASSERT_EQ(d.game->GetCurrentPlayerIndex(), 0);  // A's seat
    auto& t = d.game->EditState();
    t.AddInstantly(t.Pawn(0, 0), 3);
    t.AddInstantly(t.Pawn(0, 1), 3);
    LudoTableState::MakeJoint(t.Pawn(0, 0), t.Pawn(0, 1));
    t.panels[0].Score = 6;
    d.ch.Deliver(1, kEventDiceRoll, "5;0");
    d.ch.Deliver(1, kEventPawnMove, std::to_string(named) + ";0;5");  // a joint needs an even value
    d.ch.Deliver(1, kEventNextPlayerTurn, "0;0");
    d.loop.AdvanceBy(platform::Seconds(2));
    EXPECT_EQ(t.Pawn(0, 0).currentPosition, 3) << named;
    EXPECT_EQ(d.log.Last(), "turn 1") << named;
    d.ch.Deliver(3, kEventNextPlayerTurn, "1;0");  // our seat's hand-over is ours alone
    EXPECT_EQ(d.game->GetCurrentPlayerIndex(), 1) << named;
  }
  for (const int named : {0, 1}) {
    Device d;
    auto& t = d.game->EditState();
    t.AddInstantly(t.Pawn(0, 0), 3);
    t.AddInstantly(t.Pawn(0, 1), 3);
    LudoTableState::MakeJoint(t.Pawn(0, 0), t.Pawn(0, 1));
    t.panels[0].Score = 6;
    d.ch.Deliver(1, kEventDiceRoll, "4;0");
    d.ch.Deliver(1, kEventPawnMove, std::to_string(named) + ";0;4");
    d.loop.AdvanceBy(platform::Seconds(1));
    EXPECT_EQ(d.log.Last(), "move 0 0 4 3>5 joint") << named;  // one line, the main pawn
    EXPECT_EQ(t.Pawn(0, 0).currentPosition, 5) << named;
    EXPECT_EQ(t.Pawn(0, 1).currentPosition, 5) << named;
    EXPECT_EQ(t.panels[0].Score, 10) << named;
    EXPECT_EQ(t.Pawn(0, 0).pawnInJoint, &t.Pawn(0, 1)) << named;
  }
}

// A game event that nobody entitled sent, arriving during a computer seat's turn, is
// ignored; it must not hold back the master's roll for that seat behind it.
TEST(ForgedEvent, DuringAComputerTurnDoesNotHoldBackItsRoll) {
  struct Case {
    int sender;
    int code;
    const char* payload;
  };
  const Case cases[] = {
      {3, kEventDiceRoll, "4;2"},        // member 3 plays no seat
      {1, kEventDiceRoll, "4;2"},        // A's member, for the computer seat
      {1, kEventPawnMove, "0;2;5"},      //
      {1, kEventNextPlayerTurn, "2;0"},  //
      {3, kEventFinishedGame, "_BOT0"},  //
  };
  for (const auto& c : cases) {
    // Seats: "A" 0, "B" 1 (this device), "_BOT0" 2, whose turn comes first.
    Device d([](LudoConfig& cfg) {
      cfg.opponentsIDs = {"A", "_BOT0", ""};
      cfg.opponentsNames = {"Ay", "Robo", ""};
      cfg.firstPlayerInGame = 2;
    });
    ASSERT_TRUE(d.game->State().seats[2].isBot);
    ASSERT_EQ(d.game->GetCurrentPlayerIndex(), 2);
    d.ch.Deliver(c.sender, c.code, c.payload);
    d.ch.DeliverCall(1, "SyncBotRoll", "5;2");
    EXPECT_TRUE(test::RunUntil(
        d.loop, [&] { return d.log.Has("roll 2 5"); }, platform::Seconds(60)))
        << c.code << " " << c.payload << " from " << c.sender << ": " << d.log.Last();
  }
}

// Whole online tables with one more room member who plays no seat and keeps sending
// game events and calls that look real (the current seat's roll, move, hand-over and
// finish, computer rolls, clock ends, names): every device's log is the same as
// at the same table without that member.
TEST(ForgedEvent, JunkFromAMemberWithoutASeatChangesNoDevicesLog) {
  for (int round = 0; round < 12; ++round) {
    SimSetup setup;
    setup.kind = LudoKind::kOnline;
    setup.seats = round % 3 == 0 ? 2 : 4;
    setup.humans = 1 + round % setup.seats;
    setup.fee = round % 4 == 1 ? 10 : 0;
    setup.mode = static_cast<MyGameMode>(round % 3);
    setup.variant = static_cast<LudoVariant>((round / 3) % 3);
    setup.seed = 40 + static_cast<std::uint64_t>(round);
    setup.habits.idle = 0.02;
    std::vector<std::string> logs[2];
    for (int junk = 0; junk < 2; ++junk) {
      test::LoggedTable logged(setup, 1);
      SimTable& table = logged.table;
      platform::Owner life;
      core::SharedRandom draw(static_cast<std::uint64_t>(round) + 7);
      std::function<void()> send;
      if (junk == 1) {
        match::TableChannel& rogue = table.Table()->Join("Rogue|r");
        rogue.SetHandlers(
            {[](const match::TableMessage&) {}, [](const match::TableMember&) {}, [](int) {}});
        send = [&, rogue = &rogue] {
          const auto& g = table.Game(0);
          if (table.AllEnded()) return;
          if (g.SeatsBuilt()) {
            const int cur = g.GetCurrentPlayerIndex();
            const std::string seat = std::to_string(cur);
            const std::string v = std::to_string(draw.Int(1, 6));
            switch (draw.Int(0, 6)) {
              case 0:
                rogue->SendEvent(kEventDiceRoll, v + ";" + seat, match::Receivers::kOthers);
                break;
              case 1:
                rogue->SendEvent(kEventPawnMove, "0;" + seat + ";" + v, match::Receivers::kOthers);
                break;
              case 2:
                rogue->SendEvent(kEventNextPlayerTurn, seat + ";3", match::Receivers::kOthers);
                break;
              case 3:
                rogue->SendEvent(kEventFinishedGame, g.State().seats[cur].id,
                                 match::Receivers::kOthers);
                break;
              case 4:
                rogue->Call("SyncBotRoll", v + ";" + seat, match::Receivers::kOthers);
                break;
              case 5:
                rogue->Call("SynClock", "0;1", match::Receivers::kOthers);
                break;
              case 6:
                rogue->Call("SyncNames", "_BOT1|Evil", match::Receivers::kOthers);
                break;
            }
          }
          table.Loop().CallLater(platform::Seconds(0.1 * draw.Int(1, 8)), send, life.Ref());
        };
        table.Loop().Post(send, life.Ref());
      }
      table.Start();
      ASSERT_TRUE(table.Run()) << "round " << round << (junk ? " with" : " without") << " junk";
      for (int d = 0; d < table.DeviceCount(); ++d) logs[junk].push_back(logged.Log(d));
    }
    for (std::size_t d = 0; d < logs[0].size(); ++d)
      EXPECT_EQ(logs[1][d], logs[0][d]) << "round " << round << ", device " << d;
  }
}

// The master named the turn at which the game clock ends, then left. The new master
// must keep that turn: a device that has already reached it has ended there, so a
// later turn would split the table's logs.
TEST(ClockEnd, NewMasterKeepsTheEndTurnTheOldMasterNamed) {
  Device d([](LudoConfig& c) { c.variant = LudoVariant::kTimer; });  // timer variant
  ASSERT_EQ(d.game->TurnsTaken(), 1);
  d.ch.DeliverCall(1, "SynClock", "0;2");  // the game ends instead of turn 2
  ASSERT_FALSE(d.game->Halted());
  d.ch.Leave(1);
  d.ch.SwitchMaster(2);
  for (const auto& p : d.SentClocks()) EXPECT_EQ(p, "0;2");
  // A's member is gone: once its clock has run out, this device, now the master, hands
  // its turn on, and the game ends where turn 2 would start.
  ASSERT_TRUE(test::RunUntil(
      d.loop, [&] { return d.game->Halted(); }, platform::Seconds(120)));
  EXPECT_EQ(d.game->TurnsTaken(), 1);
  EXPECT_EQ(d.log.Last().rfind("end clock", 0), 0u) << d.log.Last();
}

// Four people online; the master's game clock runs out, and it leaves a little later,
// every fifth of a second over the next eight seconds. The others end alike.
TEST(ClockEnd, MasterLeavingAroundTheClockEndLeavesTheOthersAlike) {
  for (std::uint64_t seed = 3; seed <= 5; ++seed)
    for (int tenths = 0; tenths < 80; tenths += 2) {
      SimSetup setup;
      setup.kind = LudoKind::kOnline;
      setup.seats = 4;
      setup.humans = 4;
      setup.seed = seed;
      setup.variant = LudoVariant::kTimer;
      setup.jitter = platform::Seconds(0.4);
      setup.habits.idle = 0;
      test::LoggedTable logged(setup, 1);
      SimTable& table = logged.table;
      table.Start();
      table.RunUntil([&] { return table.Game(0).GameClock() == 0 || table.AllEnded(); },
                     platform::Seconds(3600));
      table.RunUntil([] { return false; }, platform::Seconds(0.1 * tenths));
      if (table.Game(0).Halted()) continue;
      table.Leave(0);
      const std::string what =
          "seed " + std::to_string(seed) + ", leaving " + std::to_string(tenths) + "/10 s after";
      ASSERT_TRUE(table.Run()) << what << ": a device never ends";
      for (int d = 2; d < table.DeviceCount(); ++d)
        ASSERT_EQ(logged.Log(d), logged.Log(1)) << what << ", device " << d;
    }
}

}  // namespace
}  // namespace ludo
