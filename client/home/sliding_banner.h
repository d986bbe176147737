// The banner strip of the menu: the banners side by side in `banneritemHolder`,
// stepped one view width at a time by a Sliding mover; a tap opens the
// banner's address in the browser.
#pragma once

#include <vector>

#include "home/banner.h"
#include "home/sliding.h"
#include "platform/owner.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
}

namespace home {

class SlidingBanner {
 public:
  SlidingBanner(start::ScreenServices services, platform::TaskScope& tasks, ui::Node& strip);
  void Shown();
  void SetBanners(std::vector<Banner> banners);
  int bannerCount = 0;
  Sliding& Mover() { return mover_; }

 private:
  start::ScreenServices services_;
  platform::TaskScope& tasks_;
  ui::Node& strip_;
  Sliding mover_;
  platform::Owner owner_;
};

}  // namespace home
