// The referee's observer mode: a silent member of the table that plays no seat ends
// with the devices' places and end, and sends nothing.
#include <gtest/gtest.h>

#include <string>

#include "ludo/sim/sim_table.h"
#include "support/case_name.h"

namespace ludo {
namespace {

struct ObserverCase {
  int seats;
  // Seats beyond this number are played by the computer, so 4 seats with 2 humans leaves two
  // computer seats.
  int humans;
  LudoVariant variant;
  MyGameMode mode;
  int fee;
  double idle;  // a person's chance to miss a turn
};

class ObserverTest : public ::testing::TestWithParam<ObserverCase> {};

// The referee joins the same table as an extra member and runs its own game on the same loop, so
// it reaches its result only from what the room relays.
TEST_P(ObserverTest, EndsWithTheDevicesPlacesAndSendsNothing) {
  const auto c = GetParam();
  for (int game = 0; game < 4; ++game) {
    SimSetup setup;
    setup.kind = LudoKind::kOnline;
    setup.seats = c.seats;
    setup.humans = c.humans;
    setup.variant = c.variant;
    setup.mode = c.mode;
    setup.fee = c.fee;
    setup.seed = 77;
    setup.habits.idle = c.idle;
    SimTable table(setup, game);
    // Recording starts before the referee joins, so anything it sent while joining or starting
    // would be in the traffic too.
    table.Table()->RecordTraffic(true);

    // The referee's config names one seat as "mine" only to build the seats.
    LudoConfig config = table.Config(0);
    // The config is a copy, so these changes do not reach device 0's own game.
    config.observer = true;
    config.roomOwner = false;
    auto& channel = table.Table()->Join("Referee|referee");
    const int refMember = channel.LocalMember();
    NullLudoView view;
    GameGUIController referee(table.Loop(), config, view, &channel);
    referee.Start();
    table.Start();
    // The referee may end later than the devices, so the wait covers both; it also guarantees that
    // the results read below exist.
    ASSERT_TRUE(table.RunUntil([&] { return table.AllEnded() && referee.Result().has_value(); },
                               platform::Seconds(6 * 3600.0)))
        << "game " << game;

    const auto& got = *referee.Result();
    // The config carries device 0's identity, yet the observer must not claim a win even when that
    // seat comes first.
    EXPECT_FALSE(got.localWon);
    for (int d = 0; d < table.DeviceCount(); ++d) {
      const auto& want = *table.Game(d).Result();
      EXPECT_EQ(got.places, want.places) << "game " << game << " device " << d;
      EXPECT_EQ(got.why, want.why) << "game " << game << " device " << d;
    }
    for (const auto& msg : table.Table()->Traffic())
      EXPECT_NE(msg.sender, refMember) << "the referee sent " << msg.code << msg.call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ObserverTest,
    ::testing::Values(ObserverCase{2, 2, LudoVariant::kClassic, MyGameMode::Classic, 10, 0.0},
                      ObserverCase{2, 1, LudoVariant::kTimer, MyGameMode::Quick, 10, 0.02},
                      ObserverCase{4, 2, LudoVariant::kSkill, MyGameMode::Master, 0, 0.0},
                      ObserverCase{4, 4, LudoVariant::kClassic, MyGameMode::Classic, 25, 0.05}),
    [](const ::testing::TestParamInfo<ObserverCase>& row) {
      // The idle chance is not in the name: rows differing only in it would clash, and gtest needs
      // unique names.
      const ObserverCase& c = row.param;
      return test_support::CaseName(std::to_string(c.seats) + " seats " + std::to_string(c.humans) +
                                    " people " + std::string(ModeText(c.mode)) + " " +
                                    VariantName(c.variant) + " fee " + std::to_string(c.fee));
    });

}  // namespace
}  // namespace ludo
