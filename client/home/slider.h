// The paged banner slider of the home screen: banner buttons side by side in
// `BannerGrid`, page dots in `PaginationGrid` (two banners or more), a swipe
// steps a page, and an automatic slide moves one page every `slideInterval`
// seconds, back to the first after the last. A tap opens the banner's address.
#pragma once

#include <memory>
#include <vector>

#include "home/banner.h"
#include "home/horizontal_scroll_snap.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
}

namespace home {

class Slider {
 public:
  Slider(start::ScreenServices services, platform::TaskScope& tasks, ui::Node& area);
  // Fetches and shows the banners (again: each show replaces them).
  void Shown();
  // Puts in `banners` as a fetch would (tests, and the fetch's end).
  void SetBanners(std::vector<Banner> banners);

  std::vector<Banner> Banners;
  bool Random = false;
  double slideInterval = 3.0;
  int count = 0;
  HorizontalScrollSnap& Scroller() { return snap_; }

 private:
  void Layout();
  void StepAutomatically();

  start::ScreenServices services_;
  platform::TaskScope& tasks_;
  ui::Node& area_;
  HorizontalScrollSnap snap_;
  platform::TimerId slideTimer_ = 0;
  platform::Owner owner_;
};

}  // namespace home
