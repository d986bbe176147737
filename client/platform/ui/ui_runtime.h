// The interface kit put together: display, pictures, sound, tweens,
// animations, input and scenes on one main loop.
//
// The runtime outlives scenes; long-lived screen objects (windows that must
// survive a scene change) go under `Overlay()`, which is drawn and hit-tested
// above the current scene. Each frame (a MainLoop frame callback) stacks the
// scroll lists, applies tweens and animations and, when a window or
// off-screen drawing is on, draws.
//
// Using the kit from a screen (see ShowcaseController for a whole example):
//
//   class HomeController : public ui::SceneController {
//     void Open() override {                        // nodes are built by now
//       ui::Node* play = FindNode("PlayButton");     // unique name or "Panel/PlayButton"
//       play->on_tap = [this] { Ui().Scenes().LoadScene("MenuScene"); };  // switch after the tap
//       ui::TweenOptions o;                          // slide a banner in
//       o.duration = platform::Seconds(0.4);
//       o.ease = ui::Ease::kEaseOutExpo;
//       o.on_done = [this] { Ui().Sound().Play("turn"); };
//       Ui().Tweens().Move(*FindNode("Banner"), ui::Vec2{0, 200}, o);
//       Ui().Animations().Play(*FindNode("Dice"), "roll", [this] { /* last frame */ });
//       Tasks().Start(Refresh());                    // a timed task, ends with the scene
//       Loop().CallEvery(platform::Seconds(4), [this] { Poll(); }, Ref());
//     }
//   };
//   ui.Scenes().Register("Home", [] { return std::make_unique<HomeController>(); });
//   // nodes from assets/layouts/Home.json; or RegisterWithLayout("Home", "ui/home.json", ...)
//
// Nodes made in code: `node.Add("Name", ui::NodeType::kPicture)`, then set its
// fields (`picture = Ui().Pictures().Find("pawn")`, `position`, `size`, ...).
// Sounds: "dice", "step", "capture", "home", "turn", "opponent_turn", "warning",
// "win", "lose", "left", "tap"; `Sound().Played()` lists them for tests.
// Tests drive all of it headless through ui::UiDriver.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/animator.h"
#include "platform/ui/audio.h"
#include "platform/ui/display.h"
#include "platform/ui/input_router.h"
#include "platform/ui/node.h"
#include "platform/ui/picture_store.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/tween.h"

namespace ui {

struct UiOptions {
  bool headless = true;
  bool audio = true;  // try to open a sound device (never when headless)
  DisplayOptions display;
  std::string asset_dir = LB_ASSET_DIR;  // holds scenes/ and art/
};

class UiRuntime {
 public:
  // nullptr and `*error` when a window was asked for and cannot be opened.
  static std::unique_ptr<UiRuntime> Create(platform::MainLoop& loop, const UiOptions& options,
                                           std::string* error);
  ~UiRuntime();
  UiRuntime(const UiRuntime&) = delete;
  UiRuntime& operator=(const UiRuntime&) = delete;

  platform::MainLoop& Loop() const { return loop_; }
  SceneManager& Scenes() { return *scenes_; }
  Tweener& Tweens() { return tweens_; }
  Animator& Animations() { return animator_; }
  Audio& Sound() { return *audio_; }
  PictureStore& Pictures() { return pictures_; }
  InputRouter& Input() { return input_; }
  Display& Screen() { return *display_; }
  const UiOptions& Options() const { return options_; }

  // The current scene's root, or an empty root when no scene is loaded.
  Node& SceneRoot() const;
  // Long-lived nodes drawn above every scene.
  Node& Overlay() const { return *overlay_; }
  // A node by path or unique name: the overlay first, then the scene.
  Node* FindNode(std::string_view path) const;

  // True when a tap or the typed text reached its target.
  bool HandleEvent(const InputEvent& event);
  // Polls the window's events into HandleEvent (nothing when headless). Returns
  // whether any event arrived (input or the window's own).
  bool PollEvents();
  // Draws the current frame to the display when it changed (a no-op headless
  // unless draw_frames). Returns whether a frame was shown.
  bool Draw();
  // Waits for input up to `timeout` (returns at once headless).
  void WaitEvents(platform::Duration timeout);
  // A wait that also ends when `fd` (the display's) turns readable: the socket
  // owner's, so one wait covers the display and the sockets and nobody has to poll
  // them on a timer. Empty: the display waits alone.
  using IoWait = std::function<void(int fd, platform::Duration timeout)>;
  void WaitWith(IoWait wait) { io_wait_ = std::move(wait); }
  // Whether the display has a descriptor to wait on with the sockets.
  bool CanWaitWithIo() const { return display_->WakeFd() >= 0; }
  bool Screenshot(const std::string& path);

  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

 private:
  UiRuntime(platform::MainLoop& loop, const UiOptions& options, std::unique_ptr<Display> display);
  void OnFrame();
  std::vector<const Node*> DrawRoots() const;

  platform::MainLoop& loop_;
  UiOptions options_;
  std::unique_ptr<Display> display_;
  IoWait io_wait_;
  PictureStore pictures_;
  std::unique_ptr<Audio> audio_;
  Tweener tweens_;
  Animator animator_;
  InputRouter input_;
  std::unique_ptr<Node> empty_root_;
  std::unique_ptr<Node> overlay_;
  std::unique_ptr<SceneManager> scenes_;
  bool quit_ = false;
  platform::Owner owner_;
};

}  // namespace ui
