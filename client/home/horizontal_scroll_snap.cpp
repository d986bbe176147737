/*
 * Holds the page state of a swipeable strip without drawing anything. Slides and jumps change the
 * target `_page` and set `_lerp`; Update then moves `position_` towards it frame by frame and
 * clears the flag on arrival. During a drag the pointer sets `position_` directly and Update
 * stands still, so each BeginDrag needs its EndDrag for easing to resume.
 */
#include "home/horizontal_scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace home {

void HorizontalScrollSnap::SetPages(int pages) {
  pages_ = std::max(pages, 0);
  _page = std::clamp(_page, 0, std::max(pages_ - 1, 0));
}

double HorizontalScrollSnap::PagePosition(int p) const {
  if (pages_ < 2) return 0.0;
  return static_cast<double>(p) / static_cast<double>(pages_ - 1);
}

int HorizontalScrollSnap::PageAt(double position) const {
  if (pages_ < 2) return 0;
  // With three pages, 0.25 gives 0.5 and rounds to page 0, while 0.75 gives 1.5 and rounds to page
  // 2.
  const double page = std::nearbyint(position * (pages_ - 1));  // ties to even
  return std::clamp(static_cast<int>(page), 0, pages_ - 1);
}

void HorizontalScrollSnap::Initialize(bool random, const std::function<int(int)>& draw) {
  position_ = 0;
  _page = 0;
  _lerp = false;
  if (random && pages_ >= 2 && draw) {
    int p = draw(pages_ - 1);  // one of the other pages
    // Skips the current page, which is 0 after the reset: with 4 pages a draw of 0..2 becomes
    // 1..3.
    if (p >= CurrentPage()) ++p;
    _page = std::clamp(p, 0, pages_ - 1);
    position_ = PagePosition(_page);
  }
  dot_ = _page;
}

void HorizontalScrollSnap::Slide(int direction) {
  if (direction == 0 || pages_ < 2) return;
  if (direction < 0 && _page == 0) return;
  if (direction > 0 && _page == pages_ - 1) return;
  _page += direction > 0 ? 1 : -1;
  _lerp = true;
}

bool HorizontalScrollSnap::GoToPanel(int index) {
  if (index < 0 || index >= std::max(pages_, 1)) {
    platform::Log::Warning("Panel index is out of range.");
    return false;
  }
  _page = index;
  _lerp = true;
  return true;
}

void HorizontalScrollSnap::Update(double frameSeconds) {
  if (!_lerp || _drag) return;
  const int nearest = CurrentPage();
  if (nearest != dot_) dot_ = nearest;
  const double target = PagePosition(_page);
  // Covers a share of the remaining way: about 8 percent at 1/60 s, all of it from 0.2 s on. The
  // upper clamp stops a long frame from overshooting.
  position_ += (target - position_) * std::clamp(frameSeconds * 5.0, 0.0, 1.0);
  if (std::abs(target - position_) < 0.001) {
    position_ = target;
    _lerp = false;
    dot_ = _page;
  }
}

void HorizontalScrollSnap::BeginDrag(float x, double now) {
  _drag = true;
  _dragTime = now;
  pressX_ = x;
  pressPosition_ = position_;
}

void HorizontalScrollSnap::DragTo(float x, float width) {
  if (!_drag || pages_ < 2 || width <= 0) return;
  // With 3 pages 400 pixels wide the span is 800, so a 200-pixel drag to the left adds 0.25.
  const double span = static_cast<double>(width) * (pages_ - 1);
  position_ = std::clamp(pressPosition_ + static_cast<double>(pressX_ - x) / span, 0.0, 1.0);
  const int nearest = CurrentPage();
  if (nearest != _page) {
    _page = nearest;
    dot_ = nearest;
  }
}

void HorizontalScrollSnap::EndDrag(float x, double now) {
  const float distance = pressX_ - x;  // press right of release: the next page
  if (std::abs(distance) > static_cast<float>(SwipeThreshold) && now - _dragTime < SwipeTime) {
    _page = CurrentPage();
    // At the first or last page Slide may do nothing; `_lerp` is set below regardless, so the
    // strip eases back.
    Slide(distance > 0 ? 1 : -1);
  } else {
    _page = CurrentPage();
  }
  _drag = false;
  _lerp = true;
}

}  // namespace home
