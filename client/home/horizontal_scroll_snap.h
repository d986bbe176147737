// The page-snapping scroller under the home banners: a normalised horizontal
// position (0 at the first page, 1 at the last), a target page it eases
// towards, swipes that step one page.
//
// With fewer than two pages every page sits at position 0 (no division by
// n - 1 = 0). Swipes are measured in logical pixels and loop seconds.
#pragma once

#include <functional>

namespace home {

class HorizontalScrollSnap {
 public:
  int SwipeThreshold = 50;  // pixels
  double SwipeTime = 0.5;   // seconds

  void SetPages(int pages);
  int Pages() const { return pages_; }
  // Position of page `p`: p / (n - 1), or 0 under two pages.
  double PagePosition(int p) const;
  // The page nearest `position` (halves to the even neighbour).
  int PageAt(double position) const;
  int CurrentPage() const { return PageAt(position_); }
  int TargetPage() const { return _page; }
  double Position() const { return position_; }
  bool Moving() const { return _lerp; }

  // To position 0; with `random` (and two pages or more) to another page drawn
  // by `draw(n)` in 0..n-1, at once.
  void Initialize(bool random, const std::function<int(int)>& draw = {});
  void Slide(int direction);
  void SlideNext() { Slide(1); }
  void SlidePrev() { Slide(-1); }
  // False for an index outside 0..n-1 ("Panel index is out of range.").
  bool GoToPanel(int index);
  // One frame: eases towards the target unless a drag is on.
  void Update(double frameSeconds);

  // Drags: pixel x of the pointer, loop time in seconds; `width` of one page in pixels.
  void BeginDrag(float x, double now);
  void DragTo(float x, float width);
  void EndDrag(float x, double now);

  // The dot that is on.
  int DotOn() const { return dot_; }

 private:
  int pages_ = 0;
  double position_ = 0;
  int _page = 0;
  bool _lerp = false;
  bool _drag = false;
  double _dragTime = 0;
  float pressX_ = 0;
  double pressPosition_ = 0;
  int dot_ = 0;
};

}  // namespace home
