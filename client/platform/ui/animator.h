// Plays the named animations of nodes on the loop clock.
//
// One animation plays per node at a time; playing another (or the same one
// again) restarts from the first frame. The end of a cycle is a deadline on the
// main loop: a once-animation's last-frame callback runs exactly when its last
// frame has had its time, a looped one's at the end of every cycle, also when
// no frame is drawn in between (headless). Frames shown between deadlines are
// set each frame by `Apply`. Animations of a destroyed node end silently.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/animation.h"

namespace ui {

class Node;

class Animator {
 public:
  explicit Animator(platform::MainLoop& loop);
  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

  // Plays `node.animations[name]` from its first frame. False (and a warning)
  // when the node has no animation of that name. The callback is dropped once
  // `owner` is gone: a controller animating a node that outlives it (an overlay
  // window) passes its Ref().
  bool Play(Node& node, std::string_view name, std::function<void()> on_last_frame = {},
            platform::OwnerRef owner = {});
  // Plays an animation that is not stored on the node (effects made in code).
  void PlayAnimation(Node& node, Animation animation, std::function<void()> on_last_frame = {},
                     std::string name = {}, platform::OwnerRef owner = {});
  // Stops and puts back the scale/opacity the node had when it started.
  void Stop(Node& node);
  bool IsPlaying(const Node& node, std::string_view name = {}) const;

  // Shows the current frame of every playing animation. Runs each frame.
  void Apply();

 private:
  struct Item {
    Node* node;
    platform::OwnerRef node_ref;
    std::string name;
    Animation animation;
    AnimationBase base;
    platform::TimePoint start;
    platform::TimerId timer = 0;
    std::function<void()> on_last_frame;
    platform::OwnerRef callback_owner;
    std::uint64_t serial = 0;
  };

  void ApplyItem(Item& item, platform::Duration elapsed);
  void EndOnce(std::uint64_t serial);
  static void Restore(const Item& item);
  void Remove(const Node& node, bool restore);

  platform::MainLoop& loop_;
  std::vector<Item> items_;
  std::uint64_t next_serial_ = 1;
  platform::Owner owner_;
};

}  // namespace ui
