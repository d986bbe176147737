// The app's loop headless: it stops after the frames or seconds asked for,
// writes the last frame when asked, and reports a failed screenshot.
#include "platform/ui/app_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/ui_runtime.h"

namespace ui {
namespace {

using platform::Seconds;

// The runtime is created on `loop_`, so the loop is declared first and outlives it.
class AppRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ui_ = UiRuntime::Create(loop_, UiOptions{}, &error);
    // A fatal failure in SetUp keeps the test body from running with a null runtime.
    ASSERT_NE(ui_, nullptr) << error;
  }
  platform::MainLoop loop_;
  std::unique_ptr<UiRuntime> ui_;
};

TEST_F(AppRunnerTest, StopsAfterTheFramesAskedForAndWritesTheLastOne) {
  const std::string path = (std::filesystem::temp_directory_path() / "lb_ui_runner.png").string();
  // Clears a leftover from an earlier run, which would otherwise satisfy the exists check below.
  std::filesystem::remove(path);
  AppRunner runner(*ui_);
  int first_frames = 0;
  runner.SetFirstFrameHook([&] { ++first_frames; });
  RunLimits limits;
  limits.frames = 30;
  limits.screenshot = path;
  EXPECT_EQ(runner.Run(limits), 0);
  EXPECT_EQ(first_frames, 1);
  // Each frame advances the loop by a fixed 16,667, whatever the real time taken: 30 frames make
  // 500,010.
  EXPECT_EQ(loop_.Now(), platform::Duration(30 * 16'667));
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

TEST_F(AppRunnerTest, StopsAfterTheLoopTimeAskedFor) {
  AppRunner runner(*ui_);
  RunLimits limits;
  limits.seconds = Seconds(1);
  EXPECT_EQ(runner.Run(limits), 0);
  EXPECT_GE(loop_.Now(), Seconds(1));
  // The run advances in whole frames, so it may pass the limit, but by less than one frame.
  EXPECT_LT(loop_.Now(), Seconds(1) + platform::Duration(16'667));
}

TEST_F(AppRunnerTest, WithoutLimitsPlaysWhatIsScheduledThenStops) {
  int fired = 0;
  loop_.CallLater(Seconds(90), [&] { ++fired; });
  AppRunner runner(*ui_);
  EXPECT_EQ(runner.Run(RunLimits{}), 0);
  EXPECT_EQ(fired, 1);
  // The clock stands exactly at the callback's time, not at the frame boundary after it.
  EXPECT_EQ(loop_.Now(), Seconds(90));
}

TEST_F(AppRunnerTest, QuitRequestEndsTheRun) {
  loop_.CallLater(Seconds(2), [&] { ui_->RequestQuit(); });
  AppRunner runner(*ui_);
  RunLimits limits;
  // A fallback: if the quit request were ignored, the run would still end, at 60 s, and fail the
  // time check below.
  limits.seconds = Seconds(60);
  EXPECT_EQ(runner.Run(limits), 0);
  EXPECT_LT(loop_.Now(), Seconds(2.1));
}

TEST_F(AppRunnerTest, FailedScreenshotGivesAFailingExitCode) {
  AppRunner runner(*ui_);
  RunLimits limits;
  limits.frames = 1;
  // The folder does not exist, so the image cannot be written, and the exit code has to say so.
  limits.screenshot = "/nonexistent/dir/shot.png";
  EXPECT_NE(runner.Run(limits), 0);
}

}  // namespace
}  // namespace ui
