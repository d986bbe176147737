// What a named animation is: a sequence of picture frames, or a drawn effect
// that sets a node's scale/opacity from the progress (pulse, bubble).
//
// Definitions are data held by the node (`Node::animations`); the Animator
// plays them. A drawn effect gets the node's scale and opacity as they were
// when the animation started, so it can animate around them and put them back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/ui/picture.h"
#include "platform/ui/ui_types.h"

namespace ui {

class Node;

struct AnimationBase {
  Vec2 scale{1.0f, 1.0f};
  float opacity = 1.0f;
};

struct Animation {
  using DrawFn = std::function<void(Node& node, const AnimationBase& base, double progress)>;

  std::vector<std::shared_ptr<Picture>> frames;  // picture frames, shown in turn
  platform::Duration frame_time = platform::Seconds(0.1);
  DrawFn draw;  // drawn effect instead of frames; progress runs 0..1 per cycle
  platform::Duration duration = platform::Seconds(1.0);  // one cycle of a drawn effect
  bool loop = false;
  bool hide_at_end = false;  // a closing animation hides its node when it ends

  platform::Duration CycleLength() const;
};

// Scale breathes between 1 and 1 + `amount` once per `period`; looped.
Animation MakePulse(platform::Duration period = platform::Seconds(0.8), float amount = 0.08f);
// Pops in with an overshoot, holds, shrinks away and hides: a chat bubble.
Animation MakeBubble(platform::Duration hold = platform::Seconds(2.0));
// A short shake-free attention pop (scale 1 -> 1.2 -> 1), once.
Animation MakePop(platform::Duration length = platform::Seconds(0.3));

}  // namespace ui
