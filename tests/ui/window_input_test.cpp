// A real window's mouse and touch events become taps at the right logical
// point, through the letterbox; presses in the bars reach nothing. Input ends
// the loop's wait; a window shows a frame only when it changed or was exposed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/node.h"
#include "platform/ui/ui_runtime.h"

namespace ui {
namespace {

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    UiOptions o;
    o.headless = false;
    o.audio = false;
    o.display.width = 900;  // screen 394 x 700 in the middle, bars of 253
    o.display.height = 700;
    std::string error;
    ui_ = UiRuntime::Create(loop_, o, &error);
    if (!ui_) GTEST_SKIP() << "no window here: " << error;
    Node& b = ui_->Overlay().Add("Middle", NodeType::kButton);
    b.size = Vec2{200, 200};
    b.position = Vec2{260, 540};  // logical 260..460 x 540..740, around the centre
    b.on_tap = [this] { ++taps_; };
    Node& edge = ui_->Overlay().Add("LeftEdge", NodeType::kButton);
    edge.size = Vec2{40, 1280};
    edge.on_tap = [this] { ++edge_taps_; };
  }
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    SDL_PushEvent(&e);
  }
  void Finger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }

  platform::MainLoop loop_;
  std::unique_ptr<UiRuntime> ui_;
  int taps_ = 0;
  int edge_taps_ = 0;
};

TEST_F(WindowInputTest, MouseAndTouchBothTap) {
  Mouse(SDL_MOUSEBUTTONDOWN, 450, 350);
  Mouse(SDL_MOUSEBUTTONUP, 450, 350);
  ui_->PollEvents();
  EXPECT_EQ(taps_, 1);
  Finger(SDL_FINGERDOWN, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 0.5f, 0.5f);
  ui_->PollEvents();
  EXPECT_EQ(taps_, 2);
}

TEST_F(WindowInputTest, PointsMapThroughTheLetterbox) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 350);  // left bar
  Mouse(SDL_MOUSEBUTTONUP, 100, 350);
  Mouse(SDL_MOUSEBUTTONDOWN, 260, 350);  // just inside the screen's left edge
  Mouse(SDL_MOUSEBUTTONUP, 260, 350);
  ui_->PollEvents();
  EXPECT_EQ(edge_taps_, 1);
  EXPECT_EQ(taps_, 0);
}

TEST_F(WindowInputTest, InputEndsTheWait) {
  Mouse(SDL_MOUSEBUTTONDOWN, 450, 350);
  Mouse(SDL_MOUSEBUTTONUP, 450, 350);
  ui_->WaitEvents(platform::Seconds(3600));  // returns at once: input is waiting
  ui_->PollEvents();
  EXPECT_EQ(taps_, 1);
}

TEST_F(WindowInputTest, AStillWindowShowsNothingUntilItIsExposed) {
  ASSERT_TRUE(ui_->Draw());
  EXPECT_FALSE(ui_->Draw());
  EXPECT_FALSE(ui_->Draw());
  EXPECT_EQ(ui_->Screen().Presents(), 1u);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  ui_->PollEvents();
  EXPECT_TRUE(ui_->Draw()) << "what the window held is gone: drawn again";
  ui_->FindNode("Middle")->color = Color{10, 20, 30, 255};
  EXPECT_TRUE(ui_->Draw());
  EXPECT_EQ(ui_->Screen().Presents(), 3u);
}

TEST_F(WindowInputTest, WindowCloseAsksToQuit) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  ui_->PollEvents();
  EXPECT_TRUE(ui_->QuitRequested());
}

}  // namespace
}  // namespace ui
