// The drawn effects: pulse, bubble and pop.
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/node.h"
#include "platform/ui/tween.h"

namespace ui {

// At least one clock tick, because the animator divides by this length and takes a remainder with
// it. Five frames of 0.1 s make 0.5 s; an empty frame list counts as one frame.
platform::Duration Animation::CycleLength() const {
  if (draw) return std::max(duration, platform::Duration(1));
  const auto n = static_cast<platform::Duration::rep>(std::max<std::size_t>(frames.size(), 1));
  return std::max(frame_time * n, platform::Duration(1));
}

Animation MakePulse(platform::Duration period, float amount) {
  Animation a;
  a.duration = period;
  a.loop = true;
  // The cosine starts and ends a cycle at factor 1, so the loop has no jump. With amount 0.08 the
  // factor is 1.04 at progress 0.25 and 1.08 at 0.5.
  a.draw = [amount](Node& node, const AnimationBase& base, double progress) {
    const float k =
        1.0f + amount * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * progress));
    node.scale = base.scale * k;
  };
  return a;
}

Animation MakeBubble(platform::Duration hold) {
  const double pop_in = 0.25;
  const double pop_out = 0.2;
  // A hold of 2 s gives 2.45 s in all: growth ends at 0.25 s and shrinking starts at 2.25 s.
  const double total = pop_in + platform::ToSeconds(hold) + pop_out;
  Animation a;
  a.duration = platform::Seconds(total);
  a.hide_at_end = true;
  a.draw = [pop_in, pop_out, total](Node& node, const AnimationBase& base, double progress) {
    const double t = progress * total;
    double k = 1.0;
    if (t < pop_in) {
      k = ApplyEase(Ease::kEaseOutBack, t / pop_in);
    } else if (t > total - pop_out) {
      k = 1.0 - ApplyEase(Ease::kEaseInQuad, (t - (total - pop_out)) / pop_out);
    }
    // Set on each draw, so a node hidden by an earlier bubble shows again.
    node.visible = true;
    node.scale = base.scale * static_cast<float>(k);
  };
  return a;
}

Animation MakePop(platform::Duration length) {
  Animation a;
  a.duration = length;
  a.draw = [](Node& node, const AnimationBase& base, double progress) {
    // The sine is zero at both ends and 1 halfway, where the factor peaks at 1.2.
    const float k = 1.0f + 0.2f * static_cast<float>(std::sin(std::numbers::pi * progress));
    node.scale = base.scale * k;
  };
  return a;
}

}  // namespace ui
