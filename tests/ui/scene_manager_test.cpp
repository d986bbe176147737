// Scene switching: the old scene's controller, tasks, loop calls and tweens end;
// long-lived objects under the overlay keep running; a broken layout never starts.
#include "platform/ui/scene_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/ui/ui_driver.h"
#include "ui/ui_test_data.h"

namespace ui {
namespace {

using platform::Seconds;

// What the test scene's controller did, kept outside it so it can be read after it is gone.
struct Trace {
  int opened = 0;
  int closed = 0;
  int destroyed = 0;
  int task_resumed = 0;
  int later_ran = 0;
  int frames = 0;
  int tween_done = 0;
};

class TimedController : public SceneController {
 public:
  explicit TimedController(Trace* trace) : trace_(trace) {}
  // Counted apart from closed, so a test can tell that the controller was really freed and not
  // only told to close.
  ~TimedController() override { ++trace_->destroyed; }

  // Starts one of each kind of work a scene can leave behind: a task, a delayed call, a frame
  // callback and a tween. The callbacks capture the trace pointer and not the controller, so a
  // call that wrongly ran later would show up as a count instead of touching a freed object.
  void Open() override {
    ++trace_->opened;
    Tasks().Start(WaitThenCount());
    Loop().CallLater(
        Seconds(1), [t = trace_] { ++t->later_ran; }, Ref());
    // Ref() names the controller as owner of the call, which is how the loop knows when to drop
    // it.
    Loop().OnFrame([t = trace_](platform::Duration) { ++t->frames; }, Ref());
    Node& dot = CurrentScene().Root().Add("Dot", NodeType::kPanel);
    TweenOptions o;
    o.duration = Seconds(1);
    o.on_done = [t = trace_] { ++t->tween_done; };
    // The tween has no owner argument; it depends on dot, which belongs to the scene's root and
    // goes away with it.
    Ui().Tweens().Move(dot, Vec2{100, 0}, std::move(o));
  }
  void Close() override { ++trace_->closed; }

 private:
  platform::Task WaitThenCount() {
    co_await Tasks().Wait(Seconds(1));
    // Reached only if the wait finishes. A task dropped while waiting never gets here, so the
    // count stays 0.
    ++trace_->task_resumed;
  }
  Trace* trace_;
};

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scenes().Register(
        "Timed", [this] { return std::make_unique<TimedController>(&trace_); }, false);
    Scenes().RegisterWithLayout("Buttons", UiTestData("two_buttons.json"), {});
    // A broken layout may be registered freely, as its mistakes come up when the scene is loaded.
    Scenes().RegisterWithLayout("Broken", UiTestData("broken_type.json"), {});
  }
  SceneManager& Scenes() { return driver_.Scenes(); }

  UiDriver driver_;
  Trace trace_;
};

TEST_F(SceneManagerTest, SwitchingDropsTheOldScenesTasksCallsAndTweens) {
  ASSERT_TRUE(driver_.LoadScene("Timed"));
  EXPECT_EQ(trace_.opened, 1);
  // Half of the one second that the timed work needs: it has begun but nothing has finished.
  driver_.Advance(Seconds(0.5));
  const int frames_before = trace_.frames;
  EXPECT_GT(frames_before, 0);

  ASSERT_TRUE(driver_.LoadScene("Buttons"));
  EXPECT_EQ(trace_.closed, 1);
  EXPECT_EQ(trace_.destroyed, 1);
  // Goes well past the one second mark, so work that had survived the switch would have had time
  // to run.
  driver_.Advance(Seconds(2));
  driver_.Advance(Seconds(2));

  EXPECT_EQ(trace_.task_resumed, 0);
  EXPECT_EQ(trace_.later_ran, 0);
  EXPECT_EQ(trace_.tween_done, 0);
  // Equal to the earlier count: not one further frame call after the switch.
  EXPECT_EQ(trace_.frames, frames_before);
  EXPECT_EQ(driver_.Ui().Tweens().Running(), 0u);
  EXPECT_EQ(driver_.Scenes().Current()->Name(), "Buttons");
}

TEST_F(SceneManagerTest, ScheduledWorkOfAStayingSceneRuns) {
  ASSERT_TRUE(driver_.LoadScene("Timed"));
  driver_.Advance(Seconds(1));
  EXPECT_EQ(trace_.task_resumed, 1);
  EXPECT_EQ(trace_.later_ran, 1);
  EXPECT_EQ(trace_.tween_done, 1);
}

TEST_F(SceneManagerTest, OverlayObjectsOutliveSceneChanges) {
  Node& window = driver_.Ui().Overlay().Add("ConnectionLost", NodeType::kPanel);
  int ticks = 0;
  // The timer is owned by the window on the overlay, so a scene change gives no reason to end it.
  driver_.Loop().CallEvery(
      Seconds(1), [&ticks] { ++ticks; }, window.Ref());
  TweenOptions o;
  o.duration = Seconds(3);
  driver_.Ui().Tweens().Move(window, Vec2{0, 300}, o);

  ASSERT_TRUE(driver_.LoadScene("Timed"));
  driver_.Advance(Seconds(1));
  ASSERT_TRUE(driver_.LoadScene("Buttons"));
  driver_.Advance(Seconds(2));

  // The waits of 1 and 2 seconds lie on both sides of a scene change and add up to 3: three ticks,
  // and just enough for the tween to arrive. A restart at the switch would leave both short.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(window.position, (Vec2{0, 300}));
  EXPECT_EQ(driver_.Find("ConnectionLost"), &window);
}

TEST_F(SceneManagerTest, LoadSceneFromATapSwitchesAfterTheCallbackReturns) {
  ASSERT_TRUE(driver_.LoadScene("Buttons"));
  std::string seen_during_tap;
  driver_.Find("Go")->on_tap = [&] {
    // Only a request at this point; the next line reads the current scene while the handler is
    // still running.
    driver_.Scenes().LoadScene("Timed");
    seen_during_tap = driver_.Scenes().Current()->Name();
  };
  EXPECT_TRUE(driver_.Tap("Go"));
  EXPECT_EQ(seen_during_tap, "Buttons");
  EXPECT_EQ(driver_.Scenes().Current()->Name(), "Timed");
  EXPECT_EQ(trace_.opened, 1);
}

// A splash that decides at once where to go, from its own set-up.
class RedirectController : public SceneController {
 public:
  // Asks for the switch while this scene is itself still being opened, so its controller must stay
  // alive until Open has returned.
  void Open() override { Ui().Scenes().LoadSceneNow("Buttons"); }
};

TEST_F(SceneManagerTest, SwitchAskedFromOpenHappensAfterOpenReturns) {
  driver_.Scenes().Register(
      "Splash", [] { return std::make_unique<RedirectController>(); }, false);
  ASSERT_TRUE(driver_.LoadScene("Splash"));  // the driver runs one frame: the switch is done
  EXPECT_EQ(driver_.Scenes().Current()->Name(), "Buttons");
}

TEST_F(SceneManagerTest, ImmediateSwitchFromATapWaitsUntilTheTapIsOver) {
  ASSERT_TRUE(driver_.LoadScene("Buttons"));
  Node* go = driver_.Find("Go");
  bool after_switch_node_alive = false;
  go->on_tap = [&, go] {
    driver_.Scenes().LoadSceneNow("Timed");  // would free this very button if it switched now
    // Reads the button after the request. Had the switch happened at once, this would be freed
    // memory.
    after_switch_node_alive = go->name == "Go";
  };
  EXPECT_TRUE(driver_.Tap("Go"));
  EXPECT_TRUE(after_switch_node_alive);
  EXPECT_EQ(driver_.Scenes().Current()->Name(), "Timed");
}

// A splash that moves on by itself: from a timed task or a delayed call, with the
// immediate switch, which must not free the controller under the running code.
// Its task also holds a guard that writes to the controller when the task ends.
class SplashController : public SceneController {
 public:
  explicit SplashController(bool from_task) : from_task_(from_task) {}
  void Open() override {
    // The two ways differ in who is running at the time of the switch: the scene's own task, or
    // the loop calling a function.
    if (from_task_) {
      Tasks().Start(WaitThenGo());
    } else {
      Loop().CallLater(
          Seconds(1),
          [this] {
            Ui().Scenes().LoadSceneNow("Buttons");
            left_ = "left";  // still this controller's memory
          },
          Ref());
    }
    // Started in both variants, so each switch also has to end a task that is still waiting.
    Tasks().Start(HoldGuard());
  }

 private:
  struct Guard {
    std::string* log;
    // Runs when the task's frame is destroyed and writes into the controller's left_, so the tasks
    // have to end before the controller's members are gone.
    ~Guard() { *log += " guard ended"; }
  };
  platform::Task WaitThenGo() {
    co_await Tasks().Wait(Seconds(1));
    Ui().Scenes().LoadSceneNow("Buttons");
    // Still uses the controller after asking for the switch, as the delayed call does.
    left_ = "left";
  }
  platform::Task HoldGuard() {
    Guard g{&left_};
    // Far longer than the 2 seconds the test runs, so the guard can end only by the task being
    // dropped.
    co_await Tasks().Wait(Seconds(100));
  }
  bool from_task_;
  std::string left_ = "a text long enough to live on the heap, not in the string itself";
};

TEST_F(SceneManagerTest, ImmediateSwitchFromATaskOrALoopCallWaitsForASafePoint) {
  for (const bool from_task : {true, false}) {
    SCOPED_TRACE(from_task ? "task" : "delayed call");
    // Registers the same name again in the second round; the flag is copied into the factory, so
    // each round gets its own variant.
    driver_.Scenes().Register(
        "Splash", [from_task] { return std::make_unique<SplashController>(from_task); }, false);
    ASSERT_TRUE(driver_.LoadScene("Splash"));
    driver_.Advance(Seconds(2));
    ASSERT_NE(driver_.Scenes().Current(), nullptr);
    EXPECT_EQ(driver_.Scenes().Current()->Name(), "Buttons");
  }
}

TEST_F(SceneManagerTest, BrokenLayoutKeepsTheCurrentSceneAndSaysWhy) {
  ASSERT_TRUE(driver_.LoadScene("Timed"));
  // Begins after the good load, so only messages of the failing one are captured.
  platform::ScopedLogCapture log;
  std::string error;
  EXPECT_FALSE(driver_.LoadScene("Broken", &error));
  EXPECT_NE(error.find("broken_type.json"), std::string::npos) << error;
  EXPECT_NE(error.find("Box/Spinner"), std::string::npos) << error;
  EXPECT_NE(error.find("unknown type \"wheel\""), std::string::npos) << error;
  EXPECT_TRUE(log.Contains("broken_type.json"));

  EXPECT_EQ(driver_.Scenes().Current()->Name(), "Timed");
  // The layout has to be loaded completely before the old scene is closed; otherwise a broken file
  // would leave no scene at all.
  EXPECT_EQ(trace_.closed, 0);
  driver_.Advance(Seconds(1));
  // The wait begun before the failed load still finishes, so the staying scene kept its tasks.
  EXPECT_EQ(trace_.task_resumed, 1);
}

TEST_F(SceneManagerTest, UnknownSceneNameIsAnError) {
  platform::ScopedLogCapture log;
  std::string error;
  EXPECT_FALSE(driver_.LoadScene("Nowhere", &error));
  EXPECT_NE(error.find("Nowhere"), std::string::npos);
  // No scene was loaded before, and the failed request must not leave a half-made one.
  EXPECT_EQ(driver_.Scenes().Current(), nullptr);
}

TEST_F(SceneManagerTest, MissingLayoutFileIsNamed) {
  driver_.Scenes().RegisterWithLayout("Gone", "layouts/no_such_scene.json", {});
  platform::ScopedLogCapture log;
  std::string error;
  EXPECT_FALSE(driver_.LoadScene("Gone", &error));
  // The message must name the file, since the scene's name alone would not show which path was
  // wrong.
  EXPECT_NE(error.find("no_such_scene.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace ui
