/*
 * Lays the fetched banners out once inside a holder and then moves only the holder, by the offset
 * the mover returns each frame. SetBanners supplies the tiles and the count; the frame callback
 * multiplies that count by the strip's width to tell the mover how long the content is.
 */
#include "home/sliding_banner.h"

#include <chrono>

#include "platform/address_opener.h"
#include "platform/ui/node.h"

namespace home {

SlidingBanner::SlidingBanner(start::ScreenServices services, platform::TaskScope& tasks,
                             ui::Node& strip)
    : services_(std::move(services)), tasks_(tasks), strip_(strip) {
  tasks_.Loop().OnFrame(
      [this](platform::Duration dt) {
        ui::Node* holder = strip_.FindNode("banneritemHolder");
        // An empty strip leaves before the wake-up below, so it asks for no frames.
        if (holder == nullptr || bannerCount == 0) return;
        const double width = strip_.size.x;
        holder->position.x = static_cast<float>(
            mover_.Update(std::chrono::duration<double>(dt).count(), width * bannerCount, width));
        // Between slides nothing moves: wake when the pause ends.
        platform::MainLoop& loop = tasks_.Loop();
        // While the strip moves StillFor is 0 and the next frame is wanted at once; with 1.2
        // seconds of pause left, the wake-up is set 1.2 seconds ahead.
        loop.WakeBy(loop.Now() + platform::Seconds(mover_.StillFor()));
      },
      owner_.Ref());
}

void SlidingBanner::Shown() {
  if (ui::Node* holder = strip_.FindNode("banneritemHolder")) holder->DestroyChildren();
  tasks_.Start(GetBanner(services_, tasks_,
                         [this](std::vector<Banner> banners) { SetBanners(std::move(banners)); }));
}

void SlidingBanner::SetBanners(std::vector<Banner> banners) {
  ui::Node* holder = strip_.FindNode("banneritemHolder");
  if (holder == nullptr) return;
  holder->DestroyChildren();
  // Three banners in a 400 wide strip make the holder 1200 wide with tiles at 0, 400 and 800; an
  // empty list still keeps one view width.
  holder->size.x = strip_.size.x * static_cast<float>(std::max<std::size_t>(banners.size(), 1));
  for (std::size_t i = 0; i < banners.size(); ++i) {
    ui::Node& b = holder->Add("banner_item" + std::to_string(i), ui::NodeType::kPicture);
    b.size = strip_.size;
    b.position = ui::Vec2{strip_.size.x * static_cast<float>(i), 0};
    b.picture = banners[i].Sprite;
    const std::string url = banners[i].Url;
    if (!url.empty()) b.on_tap = [this, url] { services_.opener->Open(url); };
  }
  bannerCount = static_cast<int>(banners.size());
}

}  // namespace home
