// Drives the kit headless from a test: load a scene, tap nodes by name, type,
// advance the virtual clock, read texts and visibility, take a screenshot.
//
// Taps are real: the driver presses and releases at the centre of the node's
// visible rectangle, so a hidden or covered node does not get the tap and
// `Tap` says so.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/main_loop.h"
#include "platform/ui/ui_runtime.h"

namespace ui {

class UiDriver {
 public:
  // Headless runtime on its own loop (or on `loop` when given).
  explicit UiDriver(UiOptions options = {});
  explicit UiDriver(platform::MainLoop& loop, UiOptions options = {});

  UiRuntime& Ui() { return *ui_; }
  platform::MainLoop& Loop() { return *loop_; }
  SceneManager& Scenes() { return ui_->Scenes(); }

  // Loads now; false and `*error` when the layout is bad or the name unknown.
  bool LoadScene(std::string_view name, std::string* error = nullptr);
  Node* Find(std::string_view path) const { return ui_->FindNode(path); }

  // True when the tap reached the node (or a node under it that takes taps
  // for it) and the node is interactable.
  bool Tap(std::string_view path);
  bool TapAt(Vec2 p);
  // Presses at `from`, moves to `to` in `steps` equal moves of `per_step` game
  // time each, and releases there.
  void Drag(Vec2 from, Vec2 to, int steps, platform::Duration per_step);
  // The back key; true when the scene handled it.
  bool Back();
  // Taps the input to focus it, then types `text` (filtered as the input filters).
  bool Type(std::string_view path, std::string_view text);

  // One frame of `d` (deadlines on the way run in order), then the frame update.
  void Advance(platform::Duration d);
  // `n` frames of `frame` each.
  void AdvanceFrames(int n, platform::Duration frame = platform::Duration(16'667));
  // Jumps from deadline to deadline until `done`; then one frame update.
  bool RunUntil(const std::function<bool()>& done, platform::Duration limit);

  std::string Text(std::string_view path) const;  // empty when not found
  bool IsVisible(std::string_view path) const;    // shown, with all its ancestors
  bool Screenshot(const std::string& path);

 private:
  std::unique_ptr<platform::MainLoop> own_loop_;
  platform::MainLoop* loop_;
  std::unique_ptr<UiRuntime> ui_;
};

}  // namespace ui
