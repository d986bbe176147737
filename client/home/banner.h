// Banners: the list "api/player/banners" gives, fetched and decoded for the
// banner components of the home and menu screens.
//
// Each fetch replaces the list (banners never pile up across shows). Entries
// without a web "url", whose picture cannot be downloaded or decoded, or whose
// picture is over kMaxBannerBytes are left out; at most kMaxBanners are kept, in
// answer order. A "target_url" that is not an http(s) address counts as empty,
// so the banner is not tappable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Picture;
}

namespace home {

struct Banner {
  std::string Name;  // not filled
  std::string Url;   // the address a tap opens; empty: not tappable
  std::shared_ptr<ui::Picture> Sprite;
};

inline constexpr std::size_t kMaxBanners = 20;
inline constexpr std::size_t kMaxBannerBytes = 2 * 1024 * 1024;

// Fetches the list and the pictures one after another, then calls `done` with
// what could be shown (empty on a failure or an empty list). Runs in `tasks`.
platform::Task GetBanner(const start::ScreenServices& services, platform::TaskScope& tasks,
                         std::function<void(std::vector<Banner>)> done);

}  // namespace home
