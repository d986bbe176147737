// Screenshots: the headless showcase matches the stored reference picture
// within a tolerance (font rasterising may differ a little between library
// versions, layout mistakes may not); the window letterboxes the screen.
//
// To refresh the reference after an intended change of the showcase:
//   LB_UPDATE_REFERENCE=1 ./ui_tests --gtest_filter='Screenshot*'
// and look at tests/ui/data/showcase_reference.png before keeping it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/ui/display.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/showcase_controller.h"
#include "platform/ui/ui_driver.h"
#include "ui/ui_test_data.h"

namespace ui {
namespace {

// Two measures, because one alone can miss a fault. If one pixel in 200 turns from black to white,
// the mean is only 1.275 and passes a limit of 2.0, but the far share is 0.005 and fails. A faint
// shift of the whole picture does the reverse: no pixel is far off, yet the mean rises.
struct Difference {
  double mean = 0.0;          // mean absolute difference per channel, 0..255
  double far_fraction = 1.0;  // share of pixels with a channel off by more than 64
};

// Expects four bytes per pixel in both pictures. Different sizes give the worst values of both
// measures at once, so no limit can pass and the loops never read beyond the smaller picture.
Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  if (a.Width() != b.Width() || a.Height() != b.Height()) return Difference{255.0, 1.0};
  const SDL_Surface* sa = a.Surface();
  const SDL_Surface* sb = b.Surface();
  double total = 0.0;
  long far = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const auto* ra = static_cast<const std::uint8_t*>(sa->pixels) + y * sa->pitch;
    const auto* rb = static_cast<const std::uint8_t*>(sb->pixels) + y * sb->pitch;
    for (int x = 0; x < a.Width(); ++x) {
      int worst = 0;
      // Only the first three channels count; the fourth byte is skipped.
      for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(int(ra[x * 4 + c]) - int(rb[x * 4 + c]));
        total += diff;
        // Keeps the largest difference so that a pixel counts as far once at most: differences of
        // 70, 0 and 90 add 160 to the total but 1 to `far`.
        worst = std::max(worst, diff);
      }
      if (worst > 64) ++far;
    }
  }
  const double pixels = static_cast<double>(a.Width()) * a.Height();
  d.mean = total / (pixels * 3.0);
  d.far_fraction = static_cast<double>(far) / pixels;
  return d;
}

// Equal names give the same path, so pictures that must exist side by side need different names.
std::string TempPng(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("lb_ui_") + name + ".png"))
      .string();
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowcaseController::Register(driver_.Scenes());
    ASSERT_TRUE(driver_.LoadScene(ShowcaseController::kSceneName));
    driver_.AdvanceFrames(12);  // a fixed point of the pulse
  }
  // Uses EXPECT because ASSERT can only be used in functions returning void. A failed shot is
  // therefore not the end of the test, and callers must check the pointer for null. The file can
  // go at once, as the picture has been loaded.
  std::shared_ptr<Picture> Shot(const char* name) {
    const std::string path = TempPng(name);
    EXPECT_TRUE(driver_.Screenshot(path));
    auto p = Picture::FromFile(path);
    std::filesystem::remove(path);
    return p;
  }

  UiDriver driver_;
};

TEST_F(ScreenshotTest, HeadlessShowcaseMatchesTheReference) {
  const std::string reference = UiTestData("showcase_reference.png");
  // Only the presence of the variable counts, not its value. The test then skips instead of
  // passing, because comparing the picture with the file just written would prove nothing.
  if (std::getenv("LB_UPDATE_REFERENCE") != nullptr) {
    ASSERT_TRUE(driver_.Screenshot(reference));
    GTEST_SKIP() << "reference written to " << reference;
  }
  auto want = Picture::FromFile(reference);
  ASSERT_NE(want, nullptr) << reference;
  auto got = Shot("showcase");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Width(), 720);
  EXPECT_EQ(got->Height(), 1280);
  const Difference d = Compare(*got, *want);
  EXPECT_LT(d.mean, 2.0);
  // Of the 921,600 pixels, fewer than 4,608 may be far off.
  EXPECT_LT(d.far_fraction, 0.005);
}

// Tries the limit of the reference test from the other side: moving one widget must exceed the
// same 0.005, or that limit would be too loose to catch layout mistakes.
TEST_F(ScreenshotTest, ComparisonNoticesAMovedWidget) {
  auto before = Shot("before");
  driver_.Find("Dice")->position.x += 200;
  auto after = Shot("after");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_GT(Compare(*before, *after).far_fraction, 0.005);
}

TEST_F(ScreenshotTest, FocusedInputBlinksItsCaretInsideTheInput) {
  driver_.Ui().Animations().Stop(*driver_.Find("RollButton"));  // nothing else may move
  ASSERT_TRUE(driver_.Type("MobileInput", "98765"));
  auto on = Shot("caret_on");
  // Only time passes between the two shots, so with the pulse stopped any difference comes from
  // the blinking.
  driver_.Advance(platform::Seconds(0.53));
  auto off = Shot("caret_off");
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  const Rect box = driver_.Find("MobileInput")->WorldRect();
  int changed = 0;
  int outside = 0;
  for (int y = 0; y < on->Height(); ++y) {
    const auto* a =
        static_cast<const std::uint8_t*>(on->Surface()->pixels) + y * on->Surface()->pitch;
    const auto* b =
        static_cast<const std::uint8_t*>(off->Surface()->pixels) + y * off->Surface()->pitch;
    for (int x = 0; x < on->Width(); ++x) {
      if (std::memcmp(a + x * 4, b + x * 4, 3) == 0) continue;
      ++changed;
      // Tests the centre of the pixel. Picture and screen coordinates are the same here, as the
      // headless picture is 720 x 1280, so no scaling is needed.
      if (!box.Contains(Vec2{x + 0.5f, y + 0.5f})) ++outside;
    }
  }
  // That size makes about 72 pixels, so 40 leaves some room while still ruling out a few stray
  // ones.
  EXPECT_GT(changed, 40);  // a caret about 2 x 36 pixels
  EXPECT_EQ(outside, 0);
}

// The third mode is the control: the same line with neither option must leave the box, which shows
// that the text is long enough for the other two results to mean something.
TEST(TextFitTest, FittedOrEllipsizedLineStaysInsideItsBox) {
  // White text on black: count lit pixels inside and outside the text's box.
  enum Mode { kFit, kEllipsize, kNone };
  for (Mode mode : {kFit, kEllipsize, kNone}) {
    const bool fit = mode == kFit;
    SCOPED_TRACE(mode);
    UiDriver driver;
    Node& back = driver.Ui().Overlay().Add("Back", NodeType::kPanel);
    // The black panel covers the whole screen, so that text running out of its box is still seen
    // against black.
    back.size = Vec2{kScreenWidth, kScreenHeight};
    back.color = Color{0, 0, 0, 255};
    Node& name = back.Add("Name", NodeType::kText);
    name.text = "Maharajadhiraja Venkataraghavan ₹ 100000";
    name.position = Vec2{300, 600};
    name.size = Vec2{160, 40};
    name.text_style.font_size = 30;
    name.text_style.fit = fit;
    name.text_style.ellipsize = mode == kEllipsize;
    const std::string path = TempPng(mode == kFit         ? "fit"
                                     : mode == kEllipsize ? "ellipsize"
                                                          : "nofit");
    ASSERT_TRUE(driver.Screenshot(path));
    auto shot = Picture::FromFile(path);
    std::filesystem::remove(path);
    ASSERT_NE(shot, nullptr);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < shot->Height(); ++y) {
      const auto* row =
          static_cast<const std::uint8_t*>(shot->Surface()->pixels) + y * shot->Surface()->pitch;
      for (int x = 0; x < shot->Width(); ++x) {
        // One channel is enough for white on black, where all three are alike. Pixels below half
        // brightness, such as the faint edges of letters, are not counted.
        if (row[x * 4] < 128) continue;
        (name.WorldRect().Contains(Vec2{x + 0.5f, y + 0.5f}) ? inside : outside)++;
      }
    }
    EXPECT_GT(inside, 100);
    if (mode != kNone) {
      EXPECT_EQ(outside, 0);
    } else {
      EXPECT_GT(outside, 100);  // the same line unfitted runs out of the box
    }
  }
}

// The failure must come back as false, so that callers can test for it.
TEST_F(ScreenshotTest, UnwritablePathFailsWithoutCrashing) {
  EXPECT_FALSE(driver_.Screenshot("/nonexistent/dir/shot.png"));
}

TEST(WindowScreenshotTest, WindowLetterboxesTheLogicalScreen) {
  // SDL's dummy video driver unless a driver is chosen already: a window with a
  // software renderer and no display needed.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  platform::MainLoop loop;
  UiOptions o;
  o.headless = false;
  o.audio = false;
  // A window wider in shape than the portrait screen, so that the height sets the scale and the
  // bars fall at the sides.
  o.display.width = 900;
  o.display.height = 700;
  std::string error;
  auto ui = UiRuntime::Create(loop, o, &error);
  // A machine that cannot create the window skips the test, with the reason, instead of failing
  // it.
  if (!ui) GTEST_SKIP() << "no window here: " << error;
  Node& fill = ui->Overlay().Add("Fill", NodeType::kPanel);
  fill.size = Vec2{kScreenWidth, kScreenHeight};
  fill.color = Color{255, 0, 0, 255};
  const std::string path = TempPng("window");
  ASSERT_TRUE(ui->Screenshot(path));
  auto shot = Picture::FromFile(path);
  std::filesystem::remove(path);
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->Width(), 900);
  ASSERT_EQ(shot->Height(), 700);
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(shot->Surface()->pixels) +
                    y * shot->Surface()->pitch + x * 4;
    return Color{p[0], p[1], p[2], p[3]};
  };
  // 720 x 1280 fits 700 high at 0.546875: 394 wide, bars of 253 each side.
  EXPECT_EQ(pixel(100, 350), (Color{0, 0, 0, 255}));
  EXPECT_EQ(pixel(800, 350), (Color{0, 0, 0, 255}));
  EXPECT_EQ(pixel(450, 350), (Color{255, 0, 0, 255}));
  // The picture spans about x 253 to 647 and the full height. This point and the next lie just
  // inside opposite corners, so a picture that is too small or off centre fails even when its
  // middle is right.
  EXPECT_EQ(pixel(260, 5), (Color{255, 0, 0, 255}));
  EXPECT_EQ(pixel(640, 694), (Color{255, 0, 0, 255}));
}

}  // namespace
}  // namespace ui
