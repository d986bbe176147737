// Movers of a horizontal strip of banners.
//
// Sliding steps by one view width and pauses: the position eases towards the
// target, then after `pauseDuration` the target moves one width on, and back
// to 0 past the end of the content. AutoScroll loops the normalised position
// once every 1 / scrollSpeed seconds.
#pragma once

#include <algorithm>

namespace home {

class Sliding {
 public:
  double slideSpeed = 1.0;
  double pauseDuration = 2.0;  // seconds

  // One frame: returns the content's horizontal offset (0 or negative pixels).
  double Update(double frameSeconds, double contentWidth, double viewWidth);
  double Position() const { return position_; }
  // Seconds until the strip moves again: 0 while it moves, the rest of a pause.
  double StillFor() const { return isPaused ? std::max(0.0, pauseDuration - pausedFor_) : 0.0; }
  double targetPosition = 0;

 private:
  double position_ = 0;
  bool isPaused = false;
  double pausedFor_ = 0;
};

class AutoScroll {
 public:
  double scrollSpeed = 0.1;
  // The normalised position (0..1) at loop time `seconds`.
  double PositionAt(double seconds) const;
};

}  // namespace home
