// Taps reach the topmost visible target; hidden, covered and switched-off
// nodes get none. Text inputs filter what is typed. The logical screen sits
// letterboxed in any window.
#include "platform/ui/input_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_driver.h"
#include "ui/ui_test_data.h"

namespace ui {
namespace {

// Sends taps, wheel turns, drags and typing through a real UiDriver and checks which node reacted.
// The tap tests load a board layout and give the named nodes a handler that writes the name into a
// shared list, so a test reads the list to learn who was reached. The text input tests need no
// scene: they put two inputs on the overlay and type by name or straight into the router, where
// focus decides who receives the text. The viewport tests check the mapping between window pixels
// and logical units that a tap position goes through first.
class TapRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_.Scenes().RegisterWithLayout("Board", UiTestData("tap_board.json"), {});
    ASSERT_TRUE(driver_.LoadScene("Board"));
    // A name missing from the layout stops the set-up here, so a renamed node shows up as itself
    // and not as a puzzling missed tap later.
    for (const char* name : {"Play", "Hidden", "Covered", "UnderGlass", "Low", "High", "Under",
                             "Off", "Inside", "Corner", "Dot", "Row1", "Row2", "Row3"}) {
      Node* n = driver_.Find(name);
      ASSERT_NE(n, nullptr) << name;
      // The lambda copies the pointer only, which is enough because the names are string literals
      // and live as long as the program.
      n->on_tap = [this, name] { tapped_.push_back(name); };
    }
  }
  // Clears the record first, so the answer concerns this tap alone. An empty answer means no
  // handler ran, and "+more" marks a tap that ran more than one, which makes every comparison with
  // a single name fail.
  std::string TapAt(float x, float y) {
    tapped_.clear();
    driver_.TapAt(Vec2{x, y});
    return tapped_.empty() ? "" : tapped_.front() + (tapped_.size() > 1 ? "+more" : "");
  }

  UiDriver driver_;
  std::vector<std::string> tapped_;
};

TEST_F(TapRoutingTest, TapReachesTheTopmostVisibleTarget) {
  struct Case {
    const char* what;
    Vec2 at;
    const char* reached;  // "" = nobody
  };
  // An empty result covers two situations: no target under the point, or a node that blocks the
  // tap without any handler running, such as the switched-off button. The round shapes are probed
  // just inside their bounding box but outside the curve, where a plain rectangle test would
  // wrongly report a hit.
  const Case cases[] = {
      {"label passes the tap to its button", {100, 50}, "Play"},
      {"hidden button", {400, 50}, ""},
      {"button under an opaque panel", {100, 250}, ""},
      {"button under a clear panel", {400, 250}, "UnderGlass"},
      {"higher draw order wins over later sibling", {100, 450}, "Low"},
      {"switched-off button swallows the tap", {400, 450}, ""},
      {"button of a hidden parent", {100, 600}, ""},
      {"corner target drawn above the round panel", {310, 560}, "Corner"},
      {"outside the ellipse is not on the ellipse", {305, 740}, ""},
      {"round button", {600, 650}, "Dot"},
      {"corner of a round button", {555, 605}, ""},
      {"row inside the list", {100, 830}, "Row1"},
      {"row part inside the list", {100, 890}, "Row2"},
      {"row clipped away by the list", {100, 950}, ""},
      {"nothing there", {700, 1200}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TapAt(c.at.x, c.at.y), c.reached) << c.what;
}

TEST_F(TapRoutingTest, DriverTapsByNameOnlyWhatAPersonCouldTap) {
  EXPECT_TRUE(driver_.Tap("Play"));
  EXPECT_TRUE(driver_.Tap("PlayLabel"));  // a tap on the label is a tap on the button
  EXPECT_FALSE(driver_.Tap("Hidden"));
  EXPECT_FALSE(driver_.Tap("Covered"));
  EXPECT_FALSE(driver_.Tap("Off"));
  EXPECT_FALSE(driver_.Tap("Inside"));
  EXPECT_FALSE(driver_.Tap("Row3"));
  EXPECT_FALSE(driver_.Tap("NoSuchNode"));
  // Just the two accepted taps left a trace, and the one aimed at the label was recorded under its
  // button. The refused ones returned false without running a handler.
  EXPECT_EQ(tapped_, (std::vector<std::string>{"Play", "Play"}));
}

TEST_F(TapRoutingTest, ScrollingBringsAClippedRowIntoReach) {
  // The wheel amount is far larger than the list can scroll, which forces the clamp.
  driver_.Ui().HandleEvent(InputEvent{InputEvent::Kind::kWheel, Vec2{100, 850}, 500.0f, {}});
  Node* list = driver_.Find("List");
  EXPECT_EQ(list->scroll_offset, 92.0f);  // clamped: 3 rows of 64 in a box of 100
  // Row2 now spans 772 to 836 and Row3 836 to 900. The list itself starts at 800, so a tap at 790
  // is clipped away although Row2's rectangle reaches that high.
  EXPECT_EQ(TapAt(100, 820), "Row2");     // rows now start at 800 - 92
  EXPECT_EQ(TapAt(100, 870), "Row3");
  EXPECT_EQ(TapAt(100, 790), "");  // Row1 scrolled out above the list
}

TEST_F(TapRoutingTest, DragInAListScrollsInsteadOfTapping) {
  Node* list = driver_.Find("List");
  auto send = [&](InputEvent::Kind k, float y) {
    driver_.Ui().HandleEvent(InputEvent{k, Vec2{100, y}, 0.0f, {}});
  };
  tapped_.clear();
  // The press lands on Row2, which has a handler, so an empty record at the end shows that the
  // drag cancelled the tap.
  send(InputEvent::Kind::kPointerDown, 880);
  send(InputEvent::Kind::kPointerMove, 860);
  send(InputEvent::Kind::kPointerMove, 840);
  send(InputEvent::Kind::kPointerUp, 840);
  // The pointer went from 880 to 840, and all 40 units count: the distance needed to recognise the
  // drag is not lost. It is below the limit of 92, so no clamp interferes.
  EXPECT_EQ(list->scroll_offset, 40.0f);
  EXPECT_TRUE(tapped_.empty());
}

TEST_F(TapRoutingTest, PressOnOneTargetReleaseOnAnotherIsNoTap) {
  tapped_.clear();
  // Both points belong to nodes that react to a full tap, Play at the press and Low at the
  // release. Neither may fire.
  driver_.Ui().HandleEvent(InputEvent{InputEvent::Kind::kPointerDown, Vec2{100, 50}, 0.0f, {}});
  driver_.Ui().HandleEvent(InputEvent{InputEvent::Kind::kPointerUp, Vec2{100, 450}, 0.0f, {}});
  EXPECT_TRUE(tapped_.empty());
}

TEST_F(TapRoutingTest, TargetDestroyedByItsOwnTapIsSafe) {
  Node* play = driver_.Find("Play");
  // The node goes away while its own handler is still running, so whoever called the handler can't
  // use the node once it returns.
  play->on_tap = [this, play] { driver_.Ui().SceneRoot().DestroyChild(play); };
  EXPECT_TRUE(driver_.Tap("Play"));
  EXPECT_EQ(driver_.Find("Play"), nullptr);
}

// --- text inputs ---

class TextInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overlay exists without any loaded scene, so these tests never call LoadScene.
    Node& root = driver_.Ui().Overlay();
    Node& name = root.Add("Name", NodeType::kTextInput);
    name.size = Vec2{400, 80};
    Node& mobile = root.Add("Mobile", NodeType::kTextInput);
    mobile.size = Vec2{400, 80};
    // Placed below Name, which ends at 80, so that the two inputs don't cover each other.
    mobile.position = Vec2{0, 100};
    mobile.numeric = true;
    mobile.max_length = 10;
    mobile.on_text_changed = [this](const std::string& t) { changes_.push_back(t); };
  }
  UiDriver driver_;
  std::vector<std::string> changes_;
};

TEST_F(TextInputTest, NumericInputKeepsDigitsUpToItsLength) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // Characters that are not digits are dropped one by one and the rest move together, then the
  // limit of 10 cuts fourteen digits to the first ten.
  const Case cases[] = {{"98765", "98765"}, {"98a7-6 5", "98765"},
                        {"₹500", "500"},    {"12345678901234", "1234567890"},
                        {"", ""},           {"abc", ""}};
  for (const Case& c : cases) {
    // Emptied directly on the node, so each case starts with the full length available.
    driver_.Find("Mobile")->text.clear();
    // True means the input took the typing, even when the filter kept nothing, as with "abc".
    EXPECT_TRUE(driver_.Type("Mobile", c.typed));
    EXPECT_EQ(driver_.Text("Mobile"), c.kept) << c.typed;
  }
}

TEST_F(TextInputTest, TypingGoesToTheFocusedInputOnly) {
  EXPECT_FALSE(driver_.Ui().Input().TypeText("x"));  // nothing focused yet
  EXPECT_TRUE(driver_.Type("Name", "Asha ₹"));
  EXPECT_TRUE(driver_.Find("Name")->focused);
  EXPECT_TRUE(driver_.Type("Mobile", "42"));
  EXPECT_FALSE(driver_.Find("Name")->focused);
  EXPECT_EQ(driver_.Text("Name"), "Asha ₹");
  EXPECT_EQ(driver_.Text("Mobile"), "42");
  // One change report for the whole typed piece, not one for each character.
  EXPECT_EQ(changes_, (std::vector<std::string>{"42"}));
}

TEST_F(TextInputTest, TypedTextStaysValidUtf8WithoutControlCharacters) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // Filtering drops the bad bytes and keeps their neighbours. E2 announces three bytes, so E2 82
  // followed by z is incomplete: both bytes go, but z must survive as a character of its own.
  const Case cases[] = {
      {"a\tb\nc", "abc"},   {"x\x80y", "xy"},  // stray continuation byte
      {"ok\xE2\x82", "ok"},                    // a rupee sign cut short
      {"\xE2\x82z", "z"},                      // cut short before another character
      {"₹ 50", "₹ 50"},
  };
  for (const Case& c : cases) {
    driver_.Find("Name")->text.clear();
    EXPECT_TRUE(driver_.Type("Name", c.typed));
    EXPECT_EQ(driver_.Text("Name"), c.kept) << c.typed;
  }
}

TEST_F(TextInputTest, BackspaceRemovesWholeCharacters) {
  // The rupee sign takes three bytes, so removing a single byte would leave broken UTF-8 behind.
  ASSERT_TRUE(driver_.Type("Name", "a₹"));
  InputRouter& in = driver_.Ui().Input();
  EXPECT_TRUE(in.Backspace());
  EXPECT_EQ(driver_.Text("Name"), "a");
  EXPECT_TRUE(in.Backspace());
  EXPECT_TRUE(in.Backspace());  // empty: nothing to remove, still handled
  EXPECT_EQ(driver_.Text("Name"), "");
}

TEST_F(TextInputTest, EnterSubmitsAndDropsTheFocus) {
  std::string submitted;
  driver_.Find("Name")->on_submit = [&](const std::string& t) { submitted = t; };
  ASSERT_TRUE(driver_.Type("Name", "Ravi"));
  EXPECT_TRUE(driver_.Ui().Input().Enter());
  EXPECT_EQ(submitted, "Ravi");
  // With the focus gone there is no receiver, so further typing is refused.
  EXPECT_FALSE(driver_.Ui().Input().TypeText("x"));
}

TEST_F(TextInputTest, HiddenInputTakesNoTyping) {
  ASSERT_TRUE(driver_.Type("Name", "a"));
  // Name still has the focus from the typing above; being hidden must be enough to refuse text.
  driver_.Find("Name")->visible = false;
  EXPECT_FALSE(driver_.Ui().Input().TypeText("b"));
  EXPECT_FALSE(driver_.Type("Name", "b"));
  EXPECT_EQ(driver_.Text("Name"), "a");
}

// --- letterboxing ---

TEST(ViewportTest, LogicalScreenIsScaledUniformlyAndCentred) {
  struct Case {
    int w, h;
    float scale, offset_x, offset_y;
  };
  // The scale is the smaller of w/720 and h/1280, and the space left over is halved. For 900x700
  // these are 1.25 and 0.546875; the screen becomes 393.75 wide, leaving 253.125 on each side. An
  // empty window gets scale 1 instead of 0, so the way back to logical units never divides by
  // zero.
  const Case cases[] = {
      {720, 1280, 1.0f, 0.0f, 0.0f},         {360, 640, 0.5f, 0.0f, 0.0f},
      {1440, 1280, 1.0f, 360.0f, 0.0f},      {720, 1600, 1.0f, 0.0f, 160.0f},
      {900, 700, 0.546875f, 253.125f, 0.0f}, {0, 0, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const Viewport v = Viewport::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offset_x, c.offset_x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offset_y, c.offset_y) << c.w << "x" << c.h;
    // The centre of the logical screen must survive the trip to pixels and back, including in the
    // empty window.
    const Vec2 back = v.ToLogical(v.ToPixels(Vec2{360, 640}).x, v.ToPixels(Vec2{360, 640}).y);
    EXPECT_NEAR(back.x, 360.0f, 1e-3);
    EXPECT_NEAR(back.y, 640.0f, 1e-3);
  }
}

TEST(ViewportTest, TapInTheBarsHitsNothing) {
  const Viewport v = Viewport::Fit(1440, 1280);
  // The bars are 360 pixels wide here at scale 1, so pixel 100 becomes -260.
  const Vec2 in_bar = v.ToLogical(100, 640);
  EXPECT_LT(in_bar.x, 0.0f);
  UiDriver driver;
  Node& full = driver.Ui().Overlay().Add("Full", NodeType::kButton);
  // Covers the whole logical screen, so a miss can only come from the point lying outside it.
  full.size = Vec2{kScreenWidth, kScreenHeight};
  EXPECT_EQ(driver.Ui().Input().TapTargetAt(in_bar), nullptr);
  EXPECT_EQ(driver.Ui().Input().TapTargetAt(v.ToLogical(720, 640)), &full);
}

}  // namespace
}  // namespace ui
