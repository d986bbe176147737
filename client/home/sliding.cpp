/*
 * Computes scroll positions for a banner strip from elapsed time, either easing from one view to
 * the next with pauses or looping at constant speed.
 */
#include "home/sliding.h"

#include <algorithm>
#include <cmath>

namespace home {

double Sliding::Update(double frameSeconds, double contentWidth, double viewWidth) {
  if (isPaused) {
    pausedFor_ += frameSeconds;
    if (pausedFor_ < pauseDuration) return position_;
    isPaused = false;
    targetPosition -= viewWidth;
    // For three banners 300 wide the target runs 0, -300, -600; the next, -900, reaches the
    // content's end and becomes 0.
    if (contentWidth <= -targetPosition) targetPosition = 0;
    return position_;
  }
  // The clamp keeps a long frame from overshooting the target.
  position_ += (targetPosition - position_) * std::clamp(frameSeconds * slideSpeed, 0.0, 1.0);
  if (std::abs(targetPosition - position_) < 0.1) {
    position_ = targetPosition;
    isPaused = true;
    pausedFor_ = 0;
  }
  return position_;
}

double AutoScroll::PositionAt(double seconds) const {
  const double t = seconds * scrollSpeed;
  return t - std::floor(t);
}

}  // namespace home
