// Tweens: a node's position, scale or opacity moved from one value to another
// over loop time, after an optional delay, along an easing curve.
//
// A tween is a deadline on the main loop (a delayed call that sets the end
// value and runs the completion callback) plus interpolation for drawing,
// applied every frame. So a headless loop that jumps from due item to due item
// still ends every tween at its exact end value and in time order. Tweens on
// one property of one node may overlap (a pawn's steps are queued at once with
// growing delays): among those that have started, the one that started last
// sets the value. A tween whose node is destroyed ends silently.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/ui_types.h"

namespace ui {

class Node;

enum class Ease {
  kLinear,
  kEaseInQuad,
  kEaseOutQuad,
  kEaseInOutQuad,
  kEaseInExpo,
  kEaseOutExpo,
  kEaseInOutExpo,
  kEaseOutBack,
  kEaseInOutSine,
};

// Eased progress for t in 0..1 (clamped); every curve gives 0 at 0 and 1 at 1.
double ApplyEase(Ease ease, double t);
// Names as layout files write them: "linear", "easeOutExpo", ...
std::optional<Ease> ParseEase(std::string_view name);

enum class TweenProperty { kPosition, kScale, kOpacity };

struct TweenOptions {
  platform::Duration duration = platform::Seconds(0.25);
  platform::Duration delay{0};
  Ease ease = Ease::kLinear;
  std::optional<Vec2> from;       // default: the value when the motion starts
  std::function<void()> on_done;  // runs after the end value is set
  // The tween also ends, silently, when this owner is gone (the controller
  // whose callback it would run). Unbound: only the node's life counts.
  platform::OwnerRef owner;
};

using TweenId = std::uint64_t;

class Tweener {
 public:
  explicit Tweener(platform::MainLoop& loop);
  Tweener(const Tweener&) = delete;
  Tweener& operator=(const Tweener&) = delete;

  TweenId Move(Node& node, Vec2 to, TweenOptions options);
  TweenId Scale(Node& node, Vec2 to, TweenOptions options);
  // Opacity uses the x of from/to.
  TweenId Fade(Node& node, float to, TweenOptions options);
  TweenId Start(Node& node, TweenProperty property, Vec2 to, TweenOptions options);

  // Stops a tween where it is; its callback does not run.
  void Cancel(TweenId id);
  void CancelAll(const Node& node);
  bool IsRunning(TweenId id) const;
  std::size_t Running() const;

  // Sets every started tween's value for the loop's current time. Runs each frame.
  void Apply();

 private:
  struct Item {
    TweenId id;
    Node* node;
    platform::OwnerRef node_ref;
    platform::OwnerRef owner;
    TweenProperty property;
    std::optional<Vec2> from;
    Vec2 to;
    platform::TimePoint start;
    platform::Duration duration;
    Ease ease;
    std::function<void()> on_done;
    platform::TimerId start_timer = 0;
    platform::TimerId end_timer = 0;
  };

  Item* FindItem(TweenId id);
  static bool Alive(const Item& i) { return i.node_ref.Alive() && i.owner.Alive(); }
  void Finish(TweenId id);
  void Erase(TweenId id);

  platform::MainLoop& loop_;
  std::vector<Item> items_;  // sorted by (start, id)
  TweenId next_id_ = 1;
  platform::Owner owner_;
};

// Reads and writes the tweened property of a node.
Vec2 GetTweenValue(const Node& node, TweenProperty property);
void SetTweenValue(Node& node, TweenProperty property, Vec2 value);

}  // namespace ui
