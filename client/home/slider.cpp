/*
 * Feeds drags, frame ticks and a repeating timer into one scroll snap, then places the banners and
 * colours the dots from its state. SetBanners rebuilds the nodes, gives the snap its page count
 * and restarts the timer. Layout turns the snap's position into pixels and runs after each drag
 * event, each frame and each new set of banners.
 */
#include "home/slider.h"

#include <chrono>

#include "platform/address_opener.h"
#include "platform/ui/node.h"

namespace home {

Slider::Slider(start::ScreenServices services, platform::TaskScope& tasks, ui::Node& area)
    : services_(std::move(services)), tasks_(tasks), area_(area) {
  area_.on_drag = [this](ui::DragPhase phase, ui::Vec2 at) {
    const double now = std::chrono::duration<double>(tasks_.Loop().Now()).count();
    switch (phase) {
      case ui::DragPhase::kBegin:
        snap_.BeginDrag(at.x, now);
        break;
      case ui::DragPhase::kMove:
        snap_.DragTo(at.x, area_.size.x);
        break;
      case ui::DragPhase::kEnd:
        snap_.EndDrag(at.x, now);
        break;
    }
    Layout();
  };
  tasks_.Loop().OnFrame(
      [this](platform::Duration dt) {
        snap_.Update(std::chrono::duration<double>(dt).count());
        Layout();
        // Another frame is requested only while the snap moves, so a resting slider does not keep
        // the loop busy.
        if (snap_.Moving()) tasks_.Loop().RequestFrame();
      },
      owner_.Ref());
}

void Slider::Shown() {
  tasks_.Start(GetBanner(services_, tasks_,
                         [this](std::vector<Banner> banners) { SetBanners(std::move(banners)); }));
}

void Slider::SetBanners(std::vector<Banner> banners) {
  Banners = std::move(banners);  // replaced, never appended
  ui::Node* grid = area_.FindNode("BannerGrid");
  ui::Node* dots = area_.FindNode("PaginationGrid");
  if (grid == nullptr || dots == nullptr) return;
  grid->DestroyChildren();
  dots->DestroyChildren();
  for (std::size_t i = 0; i < Banners.size(); ++i) {
    ui::Node& b = grid->Add("Banner" + std::to_string(i), ui::NodeType::kPicture);
    b.size = area_.size;
    b.picture = Banners[i].Sprite;
    const std::string url = Banners[i].Url;
    // The tap holds its own copy of the address, so it does not depend on the Banners list, which
    // the next fetch replaces.
    if (!url.empty()) b.on_tap = [this, url] { services_.opener->Open(url); };
  }
  if (Banners.size() >= 2) {
    const float step = 26.0f;
    // Centres the row of dots: three banners in a 400 wide area give (400 - 78) / 2 = 161, so the
    // dots start at 161, 187 and 213.
    const float start = (area_.size.x - step * static_cast<float>(Banners.size())) / 2.0f;
    for (std::size_t i = 0; i < Banners.size(); ++i) {
      ui::Node& dot = dots->Add("Dot" + std::to_string(i), ui::NodeType::kPanel);
      dot.size = ui::Vec2{16, 16};
      dot.shape = ui::Shape::kEllipse;
      dot.position = ui::Vec2{start + step * static_cast<float>(i), 7};
      dot.touchable = false;
    }
  }
  snap_.SetPages(static_cast<int>(Banners.size()));
  snap_.Initialize(Random);
  count = 0;
  // The old timer goes first, or two would step the pages. The new one reads slideInterval here,
  // so a later change waits for the next SetBanners.
  if (slideTimer_ != 0) tasks_.Loop().Cancel(slideTimer_);
  slideTimer_ = 0;
  if (!Banners.empty()) {
    slideTimer_ = tasks_.Loop().CallEvery(
        platform::Seconds(slideInterval), [this] { StepAutomatically(); }, owner_.Ref());
  }
  Layout();
}

void Slider::StepAutomatically() {
  ++count;
  // With three banners, ticks one and two bring count to 1 and 2 and step forward; the third
  // returns to page 0.
  if (count >= static_cast<int>(Banners.size())) {
    count = 0;
    snap_.GoToPanel(0);
  } else {
    snap_.SlideNext();
  }
}

void Slider::Layout() {
  ui::Node* grid = area_.FindNode("BannerGrid");
  if (grid == nullptr) return;
  const int n = static_cast<int>(grid->Children().size());
  const float width = area_.size.x;
  // The position runs over n - 1 page widths: three banners 400 wide at 0.5 give an offset of 400,
  // placing them at -400, 0 and 400. A single banner stays at 0.
  const float offset = static_cast<float>(snap_.Position() * (n > 1 ? n - 1 : 0)) * width;
  for (int i = 0; i < n; ++i) {
    grid->Children()[static_cast<std::size_t>(i)]->position =
        ui::Vec2{static_cast<float>(i) * width - offset, 0};
  }
  if (ui::Node* dots = area_.FindNode("PaginationGrid")) {
    for (std::size_t i = 0; i < dots->Children().size(); ++i) {
      const bool on = static_cast<int>(i) == snap_.DotOn();
      dots->Children()[i]->color =
          on ? ui::Color{255, 255, 255, 255} : ui::Color{255, 255, 255, 90};
    }
  }
}

}  // namespace home
