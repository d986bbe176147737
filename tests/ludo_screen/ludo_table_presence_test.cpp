// Two devices of one online table on one loop: what a player sees of the other seat's
// presence (away with the time its seat is held, then gone), of missed turns, and the
// question before leaving a paid table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_manager.h"
#include "ludo/screen/ludo_game_screen.h"
#include "match/in_process/in_process_table.h"
#include "match/room_controller.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_driver.h"
#include "support/quiet_room_controller.h"

namespace ludo {
namespace {

using platform::Seconds;

// The room controller of a device: leaving the room is leaving the in-process table.
class TableRoom final : public test_support::QuietRoomController {
 public:
  // Stands in for one member's room at the table. The table is held by pointer and must outlive
  // this object.
  TableRoom(match::InProcessTable& table, int member) : table_(&table), member_(member) {}
  void CancelWaitingForPlayer() override { table_->Leave(member_); }
  bool IsInLobby() const override { return false; }
  platform::Owner life;

 private:
  match::InProcessTable* table_;
  int member_;
};

// One player's side: a driver with its own screen, and the setup it was opened with. The tests
// keep reading the channel from the setup after the screen has loaded.
struct Device {
  std::unique_ptr<ui::UiDriver> driver;
  LudoScreenSetup setup;
  LudoGameScreen* screen = nullptr;
  // Dereferences without a check, so it may be called only once Start has loaded the screen and
  // found its game.
  GameGUIController& Game() const { return *screen->Game(); }
};

// Both drivers and the table share loop_, so running either driver moves the whole table on. That
// is why a test can wait on one device for something that happens on the other.
class TablePresenceTest : public ::testing::Test {
 protected:
  TablePresenceTest() : table_(loop_) {}

  // Each device describes the table from its own side, itself as "my" and the other as opponent.
  // The table seed must be the same on both, while the device seeds differ.
  LudoConfig Config(const std::string& me, const std::string& myName, const std::string& other,
                    const std::string& otherName) {
    LudoConfig c;
    c.myId = me;
    c.nameMy = myName;
    c.opponentsIDs[0] = other;
    c.opponentsNames[0] = otherName;
    c.type = MyGameType::TwoPlayer;
    c.tableSeed = 5;
    c.deviceSeed = me == "1001" ? 11 : 12;
    c.payoutCoins = fee_;
    return c;
  }

  // Asha (seat 0, first to play) and Bela, both at the first turn.
  void Start(int fee = 0) {
    // Set first, because Config reads fee_ for both devices.
    fee_ = fee;
    a_.setup.config = Config("1001", "Asha", "1002", "Bela");
    b_.setup.config = Config("1002", "Bela", "1001", "Asha");
    // Asha joins before Bela, in the order of the seats the tests count on: 0 for Asha and 1 for
    // Bela.
    a_.setup.channel = &table_.Join("Asha|1001");
    b_.setup.channel = &table_.Join("Bela|1002");
    for (Device* d : {&a_, &b_}) {
      d->driver = std::make_unique<ui::UiDriver>(loop_);
      // A copy for the factory to capture, so later changes to the device's setup do not reach the
      // screen. Anything a test wants in it has to be set before Start.
      const LudoScreenSetup setup = d->setup;
      LudoGameScreen::Register(d->driver->Scenes(), [setup] { return setup; });
      std::string error;
      ASSERT_TRUE(d->driver->LoadScene(LudoGameScreen::kSceneName, &error)) << error;
      d->screen = dynamic_cast<LudoGameScreen*>(d->driver->Scenes().Current()->Controller());
      ASSERT_NE(d->screen, nullptr);
      ASSERT_NE(d->screen->Game(), nullptr);
    }
    // Only Asha's driver is run, yet Bela's game gets ready as well, because both hang on the same
    // loop.
    ASSERT_TRUE(a_.driver->RunUntil(
        [&] { return a_.Game().AllPlayersReady() && b_.Game().AllPlayersReady(); }, Seconds(30)));
    ASSERT_EQ(a_.Game().GetCurrentPlayerIndex(), 0);
  }

  // Declared first and so destroyed last, after the table and the drivers that were built on it.
  platform::MainLoop loop_;
  match::InProcessTable table_;  // a silent member is held 10 s
  Device a_;
  Device b_;
  int fee_ = 0;
};

TEST_F(TablePresenceTest, AnAwaySeatCountsDownItsHeldTimeThenLeavesAndTheResultFollows) {
  Start();
  ui::UiDriver& a = *a_.driver;
  EXPECT_FALSE(a.IsVisible("Away2"));
  // Bela falls silent without leaving, so her seat is held for a while instead of being given up.
  // On Asha's screen she sits in slot 2.
  table_.Disappear(b_.setup.channel->LocalMember());
  ASSERT_TRUE(a.RunUntil([&] { return a.IsVisible("Away2"); }, Seconds(1)));
  EXPECT_EQ(a.Text("Away2"), "Reconnecting\xE2\x80\xA6 0:10");
  // Asha's turn: her own status stays hers.
  EXPECT_EQ(a.Text("Status"), "Your turn: tap your dice to roll");
  a.Advance(Seconds(3));
  // Three of the ten seconds have passed, so the label has counted down from 0:10 to 0:07.
  EXPECT_EQ(a.Text("Away2"), "Reconnecting\xE2\x80\xA6 0:07");
  EXPECT_FALSE(a_.Game().Result().has_value()) << "an away seat is still at the table";
  EXPECT_FALSE(a.IsVisible("Left2"));

  // About seven seconds of the hold are left, so a limit of ten is enough to see it run out.
  ASSERT_TRUE(a.RunUntil([&] { return a_.Game().Result().has_value(); }, Seconds(10)));
  EXPECT_TRUE(a.IsVisible("Left2"));
  EXPECT_FALSE(a.IsVisible("Away2"));
  EXPECT_EQ(a.Text("NoticeText"), "Bela left the table");
  EXPECT_TRUE(a_.Game().Result()->localWon);
  a.Advance(Seconds(0.5));
  EXPECT_TRUE(a.IsVisible("PositionWindow"));
  EXPECT_EQ(a.Text("PositionWhy"), "Bela left the table");
  ASSERT_TRUE(a.RunUntil([&] { return a.IsVisible("FinishWindow"); }, Seconds(5)));
  EXPECT_EQ(a.Text("FinishOutcome"), "You won");
}

// The turn of an away seat waits for it, and the status says why.
TEST_F(TablePresenceTest, AnAwaySeatWhoseTurnItIsIsSaidToBeReconnecting) {
  Start();
  ui::UiDriver& a = *a_.driver;
  GameGUIController& g = a_.Game();
  // Plays Asha's turns until Bela is to move. The cap keeps a table that never passes the turn
  // from looping for good.
  for (int step = 0; step < 100 && g.GetCurrentPlayerIndex() != 1; ++step) {
    ASSERT_TRUE(a.RunUntil(
        [&] { return g.GetCurrentPlayerIndex() == 1 || g.CanRoll() || !g.PawnsToChoose().empty(); },
        Seconds(30)));
    if (g.CanRoll()) {
      ASSERT_TRUE(a.Tap("Dice0"));
    } else if (!g.PawnsToChoose().empty()) {
      // Goes to the game directly instead of tapping a node, so pawns covering each other on a
      // cell do not matter here.
      ASSERT_TRUE(g.TapPawn(0, g.PawnsToChoose().front()));
    }
  }
  ASSERT_EQ(g.GetCurrentPlayerIndex(), 1);
  table_.Disappear(b_.setup.channel->LocalMember());
  ASSERT_TRUE(a.RunUntil([&] { return a.IsVisible("Away2"); }, Seconds(1)));
  EXPECT_EQ(a.Text("Status"), "Bela is reconnecting\xE2\x80\xA6");
}

TEST_F(TablePresenceTest, ALeaveIsSaidAtOnce) {
  Start();
  table_.Leave(b_.setup.channel->LocalMember());
  ui::UiDriver& a = *a_.driver;
  // One second is far less than the ten a silent seat is held, so the result must come from the
  // leave itself and not from the hold running out.
  ASSERT_TRUE(a.RunUntil([&] { return a_.Game().Result().has_value(); }, Seconds(1)));
  EXPECT_FALSE(a.IsVisible("Away2"));
  EXPECT_TRUE(a.IsVisible("Left2"));
  EXPECT_EQ(a.Text("NoticeText"), "Bela left the table");
}

// Leaving a game still on leaves its room: the other device hears of it at once.
TEST_F(TablePresenceTest, APlayerWhoLeavesIsGoneForTheOthersAtOnce) {
  core::GameManager gm;
  // Has to come before Start, which copies the setup into the screen's factory.
  a_.setup.gameState = &gm;
  Start();
  // Has to come after Start, since the channel that knows Asha's member number is set only there.
  TableRoom room(table_, a_.setup.channel->LocalMember());
  gm.playfabManager = core::Ref<match::IRoomController>(&room, room.life.Ref());
  ui::UiDriver& a = *a_.driver;
  ASSERT_TRUE(a.Tap("LeaveGameButton"));
  ASSERT_TRUE(a.Tap("LeaveConfirm"));
  // Checked right after the tap, without running the loop: the confirmed leave reaches the table
  // through CancelWaitingForPlayer at once.
  EXPECT_FALSE(table_.InRoom(a_.setup.channel->LocalMember()));
  ui::UiDriver& b = *b_.driver;
  ASSERT_TRUE(b.RunUntil([&] { return b_.Game().Result().has_value(); }, Seconds(1)));
  EXPECT_TRUE(b_.Game().Result()->localWon);
  EXPECT_EQ(b.Text("NoticeText"), "Asha left the table");
}

TEST_F(TablePresenceTest, MissedTurnsAreSaidOnBothDevicesTheSecondLouder) {
  Start();
  ui::UiDriver& a = *a_.driver;
  ui::UiDriver& b = *b_.driver;
  // Asha never acts; Bela plays each of her turns.
  ASSERT_TRUE(a.RunUntil([&] { return a.IsVisible("Notice"); }, Seconds(30)));
  EXPECT_EQ(a.Text("NoticeText"), "Missed turn 1 of 3");
  EXPECT_EQ(b.Text("NoticeText"), "Asha missed a turn (1 of 3)");
  const ui::Color first = a.Find("NoticeText")->text_style.color;
  // Any other text counts as the second notice. The exact wording is checked after the loop, so a
  // wrong notice fails there.
  auto second = [&] { return a.Text("NoticeText") != "Missed turn 1 of 3"; };
  for (int step = 0; step < 200 && !second(); ++step) {
    ASSERT_TRUE(a.RunUntil(
        [&] { return second() || b_.Game().CanRoll() || !b_.Game().PawnsToChoose().empty(); },
        Seconds(60)));
    if (second()) break;
    GameGUIController& g = b_.Game();
    if (g.CanRoll()) {
      // Each device puts its own player in slot 0, so Bela's dice is Dice0 on her screen although
      // her seat is 1, the number TapPawn takes below.
      ASSERT_TRUE(b.Tap("Dice0"));
    } else {
      ASSERT_TRUE(g.TapPawn(1, g.PawnsToChoose().front()));
    }
  }
  EXPECT_EQ(a.Text("NoticeText"), "Missed turn 2 of 3: one more and you lose the table");
  const ui::Color louder = a.Find("NoticeText")->text_style.color;
  // One differing colour channel is enough. The test asks that the second notice looks different,
  // not which colour it has.
  EXPECT_FALSE(louder.r == first.r && louder.g == first.g && louder.b == first.b);
  EXPECT_TRUE(a.IsVisible("Skips0"));
}

TEST_F(TablePresenceTest, LeavingAPaidTableNamesTheEntryLost) {
  Start(10);
  ui::UiDriver& a = *a_.driver;
  ASSERT_TRUE(a.Tap("LeaveGameButton"));
  EXPECT_TRUE(a.IsVisible("LeaveDialog"));
  // The entry named is the fee passed to Start, placed in each config as payoutCoins.
  EXPECT_EQ(a.Text("LeaveText"), "Leave the table?\nYour entry of \xE2\x82\xB9 10 is lost.");
  ASSERT_TRUE(a.Tap("LeaveCancel"));
  EXPECT_FALSE(a.Ui().QuitRequested());
  // Asha is first to play and had not rolled, so her roll must still be open after "Stay".
  EXPECT_TRUE(a_.Game().CanRoll()) << "the game is as it was";
}

}  // namespace
}  // namespace ludo
