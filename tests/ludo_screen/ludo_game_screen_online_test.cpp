// Two devices of one online table, each with its own game screen, joined by the
// in-process table: each draws its own seat at the bottom, both are played by
// taps only, and both open the same position window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ludo/replay_test_util.h"
#include "ludo/screen/ludo_game_screen.h"
#include "ludo_screen_test_util.h"
#include "match/in_process/in_process_table.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_driver.h"

namespace ludo {
namespace {

// Plays one table from two screens on a shared main loop, so running one device's driver lets time
// pass for the other too. Each device first gets its config and its channel, then a driver that
// loads the scene, and from then on reaches the game through the screen. The tests run the loop
// until a device waits for its person, act there by tap, and compare what the two devices hold and
// show.
struct Device {
  std::unique_ptr<ui::UiDriver> driver;
  LudoScreenSetup setup;
  LudoGameScreen* screen = nullptr;

  GameGUIController& Game() const { return *screen->Game(); }
  // The end is judged by what the person sees, the position window, and not by the game having a
  // result.
  bool Ended() const { return driver->IsVisible("PositionWindow"); }
  bool Waits() const {
    return screen->Game()->CanRoll() || !screen->Game()->PawnsToChoose().empty();
  }
  // One person's action by tap: roll the enabled dice or take a highlighted pawn.
  bool Act() {
    GameGUIController& g = Game();
    const int seat = g.GetCurrentPlayerIndex();
    // Dice nodes are named by slot and not by seat: each device draws its own seat in slot 0, so
    // the same seat has a different dice name on the other device.
    if (g.CanRoll()) return driver->Tap("Dice" + std::to_string(g.Board().SlotOfSeat(seat)));
    // Having nothing to do counts as success, so false means a tap that did not land.
    if (g.PawnsToChoose().empty()) return true;
    return test::TapHighlightedPawn(*driver, *screen->BoardView(), seat, g.PawnsToChoose());
  }
};

LudoConfig OnlineConfig(const std::string& me, const std::string& myName, const std::string& other,
                        const std::string& otherName, bool owner) {
  LudoConfig c;
  c.myId = me;
  c.nameMy = myName;
  c.opponentsIDs[0] = other;
  c.opponentsNames[0] = otherName;
  c.type = MyGameType::TwoPlayer;
  c.roomOwner = owner;
  // The table seed is the same on both devices while the device seeds differ; the ids and names
  // are swapped, as each side sees the other as its opponent.
  c.tableSeed = 5;
  c.deviceSeed = owner ? 11 : 12;
  return c;
}

TEST(LudoGameScreenOnlineTest, TwoDevicesShowTheirOwnSeatBelowAndEndAlike) {
  platform::MainLoop loop;
  match::InProcessTable table(loop);
  Device a;
  Device b;
  a.setup.config = OnlineConfig("1001", "Asha", "1002", "Bela", true);
  b.setup.config = OnlineConfig("1002", "Bela", "1001", "Asha", false);
  // The channels have to be in place before the loop below, because the scene factory captures a
  // copy of the setup.
  a.setup.channel = &table.Join("Asha|1001");
  b.setup.channel = &table.Join("Bela|1002");
  for (Device* d : {&a, &b}) {
    d->driver = std::make_unique<ui::UiDriver>(loop);
    const LudoScreenSetup setup = d->setup;
    LudoGameScreen::Register(d->driver->Scenes(), [setup] { return setup; });
    std::string error;
    ASSERT_TRUE(d->driver->LoadScene(LudoGameScreen::kSceneName, &error)) << error;
    d->screen = dynamic_cast<LudoGameScreen*>(d->driver->Scenes().Current()->Controller());
    ASSERT_NE(d->screen, nullptr);
    ASSERT_NE(d->screen->Game(), nullptr);
  }
  // Online seats are not built as soon as the scene loads, so the names can be read only after
  // this wait.
  ASSERT_TRUE(a.driver->RunUntil([&] { return a.Game().SeatsBuilt() && b.Game().SeatsBuilt(); },
                                 platform::Seconds(30)));
  EXPECT_EQ(a.driver->Text("Name0"), "Asha");
  EXPECT_EQ(a.driver->Text("Name2"), "Bela");
  EXPECT_EQ(b.driver->Text("Name0"), "Bela");
  EXPECT_EQ(b.driver->Text("Name2"), "Asha");
  EXPECT_FALSE(a.driver->IsVisible("Panel1"));

  bool ended = false;
  for (int step = 0; step < 40000 && !ended; ++step) {
    // A wait that times out means that neither device has anything to tap and the game is not
    // over, which is a hang.
    ASSERT_TRUE(
        a.driver->RunUntil([&] { return (a.Ended() && b.Ended()) || a.Waits() || b.Waits(); },
                           platform::Seconds(3600)))
        << "the table hangs";
    ended = a.Ended() && b.Ended();
    for (Device* d : {&a, &b}) {
      // Checked anew for each device, since the first one's tap may have changed what the second
      // waits for.
      if (!d->Ended() && d->Waits()) {
        ASSERT_TRUE(d->Act());
      }
    }
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(a.Game().Result().has_value() && b.Game().Result().has_value());
  // Places hold seat numbers, which both devices share although they draw the seats in different
  // slots.
  EXPECT_EQ(a.Game().Result()->places, b.Game().Result()->places);
  for (int row = 1; row <= 2; ++row) {
    const std::string name = "RowName" + std::to_string(row);
    EXPECT_EQ(a.driver->Text(name), b.driver->Text(name)) << row;
  }
  EXPECT_NE(a.Game().Result()->localWon, b.Game().Result()->localWon);  // one of them won
  // A two-seat table reads "Game Over" on both devices, the winner's too.
  EXPECT_EQ(a.driver->Text("PositionTitle"), "Game Over");
  EXPECT_EQ(b.driver->Text("PositionTitle"), "Game Over");
}

TEST(LudoGameScreenOnlineTest, AScreenOpenedOnAReplayShowsTheLiveBoardAndTheTurnItIsTo) {
  platform::MainLoop loop;
  match::InProcessTable table(loop);
  Device a;
  Device b;
  a.setup.config = OnlineConfig("1001", "Asha", "1002", "Bela", true);
  b.setup.config = OnlineConfig("1002", "Bela", "1001", "Asha", false);
  a.setup.channel = &table.Join("Asha|1001");
  b.setup.channel = &table.Join("Bela|1002");
  // The restarted app has to come back as the same member, so the number is kept for its new
  // channel.
  const int bMember = b.setup.channel->LocalMember();
  // Attached before either screen opens, so that its replay can cover the game from the start.
  test::Spectator spectator(loop, table);
  auto open = [&loop](Device& d) {
    d.driver = std::make_unique<ui::UiDriver>(loop);
    const LudoScreenSetup setup = d.setup;
    LudoGameScreen::Register(d.driver->Scenes(), [setup] { return setup; });
    std::string error;
    ASSERT_TRUE(d.driver->LoadScene(LudoGameScreen::kSceneName, &error)) << error;
    d.screen = dynamic_cast<LudoGameScreen*>(d.driver->Scenes().Current()->Controller());
    ASSERT_NE(d.screen, nullptr);
    ASSERT_NE(d.screen->Game(), nullptr);
  };
  open(a);
  open(b);
  // Played by taps until some turns are behind and a person waits.
  for (int step = 0; step < 4000 && b.Game().TurnsTaken() < 12; ++step) {
    ASSERT_TRUE(a.driver->RunUntil([&] { return a.Waits() || b.Waits(); }, platform::Seconds(600)));
    for (Device* d : {&a, &b}) {
      if (d->Waits()) {
        ASSERT_TRUE(d->Act());
      }
    }
  }
  // The loop above may stop right after a tap; this runs on to a moment when a person waits, so
  // the boards are compared between actions.
  ASSERT_TRUE(a.driver->RunUntil([&] { return a.Waits() || b.Waits(); }, platform::Seconds(600)));
  ASSERT_FALSE(b.Ended());

  // b's app starts again: a new screen on the room with the game so far.
  test::RestartedChannel room(spectator.Channel(), bMember, spectator.Replay());
  Device again;
  again.setup.config = b.setup.config;
  again.setup.channel = &room;
  open(again);
  GameGUIController& g = again.Game();
  // The comparisons below mean something only once the replay has been worked through.
  ASSERT_TRUE(g.CaughtUp());
  EXPECT_EQ(again.driver->Text("Name0"), "Bela");
  EXPECT_EQ(g.GetCurrentPlayerIndex(), b.Game().GetCurrentPlayerIndex());
  for (int seat = 0; seat < 2; ++seat) {
    for (int pawn = 0; pawn < 4; ++pawn) {
      // The game's state and the drawn board are compared separately, as a right state could still
      // be drawn wrongly.
      EXPECT_EQ(g.State().Pawn(seat, pawn).Cell(), b.Game().State().Pawn(seat, pawn).Cell());
      EXPECT_EQ(again.screen->BoardView()->CellOf(seat, pawn),
                b.screen->BoardView()->CellOf(seat, pawn))
          << "seat " << seat << " pawn " << pawn;
    }
  }
  // Its own turn waits for its person, as on the device that went.
  EXPECT_EQ(again.Waits(), b.Waits());
  EXPECT_EQ(g.CanRoll(), b.Game().CanRoll());
}

}  // namespace
}  // namespace ludo
