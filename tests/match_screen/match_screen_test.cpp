// The match-players screen and the code entry, headless: what each kind of table
// shows, the share text, and the code entry's eight-character rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "match/room_controller.h"
#include "match/screen/control_avatars.h"
#include "match/screen/enter_private_code_dialog_controller.h"
#include "match/screen/update_active_players_frame.h"
#include "platform/clipboard.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_driver.h"
#include "support/quiet_room_controller.h"
#include "support/text_fit_check.h"

namespace {

// Writes each call down as a line of text instead of opening a room, so a test can compare what
// was called and in which order. The bool given to MatchPlayer is not recorded.
class FakeRoom final : public test_support::QuietRoomController {
 public:
  void MatchPlayer(bool) override { calls.push_back("MatchPlayer"); }
  void JoinByRoomID(const std::string& code) override { calls.push_back("join " + code); }
  std::vector<std::string> calls;
  // Ends with this object, so the reference made from its Ref() and the raw pointer cannot outlast
  // the fake unnoticed.
  platform::Owner life;
};

// Builds the screen on a bare canvas under its own root. The GameManager is the shared state: a
// test sets the table type, seats and names there, then calls the screen, which reads them from
// it.
class MatchScreenTest : public ::testing::Test {
 protected:
  MatchScreenTest() : root_(ui::MakeScreenRoot("root")) {
    canvas_ = &root_->Add("MatchPlayersCanvas", ui::NodeType::kPanel);
    gm_.MatchPlayersCanvas = core::ScreenObject(canvas_, canvas_->Ref());
    gm_.playfabManager = core::Ref<match::IRoomController>(&room_, room_.life.Ref());
    match::ControlAvatars::Options o;
    o.gm = &gm_;
    o.clipboard = &clipboard_;
    o.gameName = "Ludo Brisk";
    o.shareLink = "http://127.0.0.1/app";
    // Counts its calls as well as answering, so a test can tell when the screen asks for the
    // figure, not just what it then shows.
    o.playersOnline = [this]() -> std::optional<std::uint32_t> {
      ++figureReads_;
      return figure_;
    };
    screen_ = std::make_unique<match::ControlAvatars>(driver_.Ui(), o);
  }
  // A node that is missing counts as not shown, so a false answer does not prove that the node
  // exists. Tests that need the node itself look it up and assert on the pointer.
  bool Shown(const std::string& name) const {
    ui::Node* n = root_->FindNode(name);
    return n != nullptr && n->IsShown();
  }

  // The screen holds pointers to the manager and the clipboard and works on nodes under root_.
  // These are declared before screen_ so that they are destroyed after it; keep that order.
  ui::UiDriver driver_;
  core::GameManager gm_;
  FakeRoom room_;
  platform::MemoryClipboard clipboard_;
  std::unique_ptr<ui::Node> root_;
  ui::Node* canvas_ = nullptr;
  std::unique_ptr<match::ControlAvatars> screen_;
  // Empty means that no figure has arrived yet, which is not the same as zero players.
  std::optional<std::uint32_t> figure_;
  int figureReads_ = 0;
};

TEST_F(MatchScreenTest, WhatEachTableShows) {
  struct Case {
    core::MyGameType type;
    bool joinedById;
    int required;
    std::vector<bool> slots;
    bool codePanel;
  };
  // One opponent slot is expected for each required player beyond the local one: 2 players give
  // slot 0, 4 give slots 0 to 2. The code panel is expected only for a private table that was not
  // joined by a code, since only that player has a code to hand out.
  const std::vector<Case> cases = {
      {core::MyGameType::TwoPlayer, false, 2, {true, false, false}, false},
      {core::MyGameType::FourPlayer, false, 4, {true, true, true}, false},
      {core::MyGameType::Private, false, 2, {true, false, false}, true},
      {core::MyGameType::Private, true, 2, {true, false, false}, false},
  };
  for (const Case& c : cases) {
    gm_.type = c.type;
    gm_.JoinedByID = c.joinedById;
    gm_.requiredPlayers = c.required;
    // One screen serves all the cases, so Reset must also undo the one before: slots 1 and 2,
    // shown for four players, have to be hidden again for the private table that follows.
    screen_->Reset(true);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Shown("MPSlot" + std::to_string(i)), c.slots[static_cast<std::size_t>(i)])
          << static_cast<int>(c.type) << " slot " << i;
    EXPECT_EQ(Shown("MPRoomCode"), c.codePanel) << static_cast<int>(c.type);
  }
}

TEST_F(MatchScreenTest, ThePrivateCodeIsFetchingUntilTheRoomExistsThenShared) {
  gm_.type = core::MyGameType::Private;
  gm_.requiredPlayers = 2;
  screen_->Reset(false);
  EXPECT_EQ(root_->FindNode("RoomIDText")->text, "Fetching...");
  // The code starts with a zero, which would be lost if it were ever handled as a number instead
  // of text.
  screen_->UpdateRoomID("01234567");
  EXPECT_EQ(gm_.privateRoomID, "01234567");
  EXPECT_EQ(screen_->ShareCode(),
            "Hey, play Ludo Brisk! Join my room, code: 01234567. Download the app: "
            "http://127.0.0.1/app");
  EXPECT_EQ(clipboard_.GetText(), screen_->ShareCode());

  // IDs and names are parallel by seat, and an empty string marks a free seat. Showing seat 0
  // swaps its waiting sign for the player's place and name.
  gm_.opponentsIDs = {"B2", "", ""};
  gm_.opponentsNames = {"Bilal", "", ""};
  screen_->ShowSeat(0);
  EXPECT_TRUE(Shown("MPSlot0Place"));
  EXPECT_EQ(root_->FindNode("MPSlot0Name")->text, "Bilal");
  EXPECT_FALSE(Shown("MPSlot0Wait"));

  screen_->ShowJoinFailed("Room closed");
  EXPECT_TRUE(Shown("MPJoinFailed"));
  EXPECT_EQ(root_->FindNode("FailedToJoinRoomText")->text, "Room closed");
}

TEST_F(MatchScreenTest, TheCodeEntryJoinsFromEightCharacters) {
  ui::Node& panel = root_->Add("GameConfiguration", ui::NodeType::kPanel);
  ui::Node& field = panel.Add("privateRoomJoin", ui::NodeType::kTextInput);
  field.size = {400, 72};
  match::EnterPrivateCodeDialogController entry(field, gm_);
  // Both nodes are looked up after the controller is built, because the field was added without
  // children. Their names are the field's own name with Join or Hint appended.
  ui::Node* join = field.FindNode("privateRoomJoinJoin");
  ui::Node* hint = field.FindNode("privateRoomJoinHint");
  ASSERT_NE(join, nullptr);
  field.text = "0123456";
  // Assigning the text is a plain write to a member, so the test has to raise the change callback
  // itself, as typing would.
  field.on_text_changed(field.text);
  EXPECT_FALSE(join->interactable);
  EXPECT_TRUE(hint->visible);
  // Called directly, past the disabled button: with seven characters the method itself must also
  // refuse, and the room hears nothing.
  entry.JoinByRoomID();
  EXPECT_TRUE(room_.calls.empty());
  field.text = "01234567";
  field.on_text_changed(field.text);
  EXPECT_TRUE(join->interactable);
  EXPECT_FALSE(hint->visible);
  join->on_tap();
  // MatchPlayer must come before the join, and one tap must cause exactly these two calls.
  EXPECT_EQ(room_.calls, (std::vector<std::string>{"MatchPlayer", "join 01234567"}));
  EXPECT_TRUE(gm_.JoinedByID);
  EXPECT_EQ(gm_.type, core::MyGameType::Private);
}

// The players-online counter: first 0.2 s after the screen opens, then every 0.2 s, from
// the figure the room controller keeps; nothing shown before the first figure, and
// nothing read once the screen is gone.
TEST_F(MatchScreenTest, ThePlayersOnlineCounterFollowsTheServicesFigure) {
  gm_.type = core::MyGameType::TwoPlayer;
  screen_->Reset(true);
  ui::Node* text = root_->FindNode("MPPlayersOnline");
  ASSERT_NE(text, nullptr);
  platform::MainLoop& loop = driver_.Ui().Loop();
  // 0.19 s is just short of the first read and 0.21 s just past it. The two later steps of 0.2 s
  // end at 0.41 s and 0.61 s, each taking in one more read, which makes three.
  loop.AdvanceBy(platform::Seconds(0.19));
  EXPECT_EQ(figureReads_, 0);
  loop.AdvanceBy(platform::Seconds(0.02));
  EXPECT_EQ(figureReads_, 1);
  EXPECT_EQ(text->text, "") << "no figure yet";
  figure_ = 17;
  loop.AdvanceBy(platform::Seconds(0.2));
  EXPECT_EQ(text->text, "Online : 17");
  figure_ = 1203;
  loop.AdvanceBy(platform::Seconds(0.2));
  EXPECT_EQ(text->text, "Online : 1203");
  EXPECT_EQ(figureReads_, 3);
  // Only the nodes go; the screen object is still alive. Two more seconds would hold about ten
  // reads, so a count still at 3 shows that the counter stopped with its nodes.
  canvas_->DestroyChildren();
  loop.AdvanceBy(platform::Seconds(2));
  EXPECT_EQ(figureReads_, 3);
}

// The local player's and the opponents' names are cut inside their boxes.
TEST(MatchScreenNamesTest, NamesStayInsideTheirBoxes) {
  // Names of 1, 20 and 21 characters (one stored before names were limited) in the
  // widest letter.
  const std::string kNames[] = {"W", std::string(20, 'W'), std::string(21, 'W')};
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name.size());
    ui::UiDriver driver;
    core::GameManager gm;
    FakeRoom room;
    ui::Node& canvas = driver.Ui().Overlay().Add("MatchPlayersCanvas", ui::NodeType::kPanel);
    canvas.color = {0, 0, 0, 0};
    gm.MatchPlayersCanvas = core::ScreenObject(&canvas, canvas.Ref());
    gm.playfabManager = core::Ref<match::IRoomController>(&room, room.life.Ref());
    gm.type = core::MyGameType::FourPlayer;
    gm.requiredPlayers = 4;
    gm.nameMy = name;
    gm.opponentsIDs = {"B1", "B2", "B3"};
    gm.opponentsNames = {name, name, name};
    match::ControlAvatars::Options o;
    o.gm = &gm;
    match::ControlAvatars screen(driver.Ui(), o);
    screen.Reset(true);
    // Reset does not seat opponents, even when their names are already in the manager, so each
    // seat is shown before its label is checked.
    for (int i = 0; i < 3; ++i) screen.ShowSeat(i);
    for (const char* node : {"MPMeName", "MPSlot0Name", "MPSlot1Name", "MPSlot2Name"}) {
      SCOPED_TRACE(node);
      ui::Node* label = canvas.FindNode(node);
      ASSERT_NE(label, nullptr);
      ASSERT_TRUE(label->IsShown());
      // The label must keep the whole name, even at 21 characters. Shortening the string to make
      // it fit would fail here.
      EXPECT_EQ(label->text, name);
      test_support::ExpectFitsAtItsSize(driver, *label);
    }
  }
}

}  // namespace

namespace {

// After Reset the count is 1, the local player, although two opponents are already in the manager.
// It grows as seats are shown, a "_BOT2" one included, and follows the seats rather than the
// calls: showing seat 2 twice still gives 3.
TEST_F(MatchScreenTest, PlayersCountsTheSeatsShown) {
  gm_.type = core::MyGameType::FourPlayer;
  gm_.requiredPlayers = 4;
  gm_.opponentsIDs = {"B2", "", "_BOT2"};
  gm_.opponentsNames = {"Bilal", "", "Nitro"};
  screen_->Reset(true);
  auto players = [&] { return root_->FindNode("MPSeated")->text; };
  EXPECT_EQ(players(), "Players : 1");
  screen_->ShowSeat(0);
  EXPECT_EQ(players(), "Players : 2");
  screen_->ShowSeat(2);
  screen_->ShowSeat(2);  // shown again: still one seat
  EXPECT_EQ(players(), "Players : 3");
  screen_->Reset(true);
  EXPECT_EQ(players(), "Players : 1");
}

// The table will not start: the reason, and its OK goes back to the menu.
TEST_F(MatchScreenTest, AGivenUpTableSaysWhyAndReturnsToTheMenu) {
  gm_.type = core::MyGameType::TwoPlayer;
  gm_.requiredPlayers = 2;
  screen_->Reset(true);
  // This uses the same panel and reason text as a failed join; the title is checked as well
  // because it tells the player that no game came about.
  screen_->ShowGaveUp("No game could be started within a minute.");
  EXPECT_TRUE(Shown("MPJoinFailed"));
  EXPECT_EQ(root_->FindNode("MPJoinFailedTitle")->text, "No game");
  EXPECT_EQ(root_->FindNode("FailedToJoinRoomText")->text,
            "No game could be started within a minute.");
  root_->FindNode("MPJoinFailedOk")->on_tap();
  EXPECT_FALSE(canvas_->visible);
}

}  // namespace
