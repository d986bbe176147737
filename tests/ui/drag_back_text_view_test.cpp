// Drags reach the node that asked for them (and never also tap it); the back
// key goes to the scene, which may keep the app running; long texts wrap into
// a scroll list line by line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/node.h"
#include "platform/ui/scene_controller.h"
#include "platform/ui/text_view.h"
#include "platform/ui/ui_driver.h"

namespace ui {
namespace {

// Drives three parts of the ui code from outside: pointer drags and the back key go through a
// UiDriver, while the text functions are called directly. Handlers and a controller record what
// reached them, and the checks read those records after the driver call returns. The drag test
// relies on one press giving either drag phases or a tap, so its counts must stay separate. The
// back key test loads two scenes in turn and shares one static counter between their controllers.
TEST(NodeDragTest, DragReportsBeginMovesAndEndAndIsNoTap) {
  UiDriver driver;
  driver.Scenes().Register("Strip", {}, false);
  ASSERT_TRUE(driver.LoadScene("Strip"));
  Node& strip = driver.Ui().SceneRoot().Add("Strip", NodeType::kPanel);
  strip.size = Vec2{400, 200};
  strip.position = Vec2{100, 100};
  Node& inside = strip.Add("Inside", NodeType::kPicture);
  inside.size = Vec2{100, 100};
  std::vector<DragPhase> phases;
  float last_x = 0;
  int taps = 0;
  strip.on_drag = [&](DragPhase p, Vec2 at) {
    phases.push_back(p);
    last_x = at.x;
  };
  strip.on_tap = [&] { ++taps; };

  driver.Drag(Vec2{300, 150}, Vec2{150, 150}, 3, platform::Seconds(0.05));
  // A begin, at least one move and an end make three; the exact number of moves is left open.
  ASSERT_GE(phases.size(), 3u);
  EXPECT_EQ(phases.front(), DragPhase::kBegin);
  EXPECT_EQ(phases.back(), DragPhase::kEnd);
  EXPECT_FLOAT_EQ(last_x, 150.0f);
  EXPECT_EQ(taps, 0);

  // A press that does not move is a tap, not a drag.
  phases.clear();
  // This point lies over Inside, which covers 100 to 200 on both axes and has no handler here, so
  // the tap has to count for the strip.
  driver.TapAt(Vec2{150, 150});
  EXPECT_TRUE(phases.empty());
  EXPECT_EQ(taps, 1);
}

class BackCounter : public SceneController {
 public:
  explicit BackCounter(bool keep) : keep_(keep) {}
  bool OnBackButtonPressed() override {
    ++presses;
    return keep_;
  }
  // Static, because the scene creates its own controller and the test has no pointer to it; it has
  // to be reset before use.
  static inline int presses = 0;

 private:
  bool keep_;
};

TEST(BackKeyTest, TheSceneHandlesItOrTheAppQuits) {
  UiDriver driver;
  driver.Scenes().Register(
      "Keeps", [] { return std::make_unique<BackCounter>(true); }, false);
  driver.Scenes().Register(
      "Lets", [] { return std::make_unique<BackCounter>(false); }, false);
  BackCounter::presses = 0;
  ASSERT_TRUE(driver.LoadScene("Keeps"));
  EXPECT_TRUE(driver.Back());
  EXPECT_FALSE(driver.Ui().QuitRequested());
  ASSERT_TRUE(driver.LoadScene("Lets"));
  EXPECT_FALSE(driver.Back());
  EXPECT_TRUE(driver.Ui().QuitRequested());
  // One press per scene: the controller is asked even when its answer lets the app quit.
  EXPECT_EQ(BackCounter::presses, 2);
}

TEST(TextViewTest, LinesWrapAtBlanksKeepBreaksAndNeverSplitACharacter) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  // Width counts characters, not bytes: three 3-byte characters at width 2 break after six bytes.
  // A word longer than the width is cut, so ten letters at width 4 give 4, 4 and 2. Empty text
  // still gives one empty line.
  const std::vector<Case> cases = {
      {"one two three", 7, {"one two", "three"}},
      {"para one\n\npara two", 20, {"para one", "", "para two"}},
      {"line\r\nnext", 20, {"line", "next"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9", 2, {"\xE2\x82\xB9\xE2\x82\xB9", "\xE2\x82\xB9"}},
      {"", 5, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapLines(c.text, c.width), c.lines) << c.text;
  }
}

TEST(TextViewTest, FillReplacesTheRowsAndScrollsToTheTop) {
  Node list("Text", NodeType::kScrollList);
  list.size = Vec2{200, 100};
  TextStyle style;
  style.font_size = 20;
  // A leftover offset, so that the zero checked below can only come from the fill.
  list.scroll_offset = 50;
  FillTextView(list, "a\nb\nc", style);
  ASSERT_EQ(list.Children().size(), 3u);
  EXPECT_EQ(list.Children()[2]->text, "c");
  EXPECT_EQ(list.scroll_offset, 0.0f);
  FillTextView(list, "only", style);
  EXPECT_EQ(list.Children().size(), 1u);
}

}  // namespace
}  // namespace ui
