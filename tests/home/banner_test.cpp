// Banners: the fetch (bad entries left out, 20 at most, each fetch replacing
// the last), the page snapping and its swipes, the automatic slide, a tap at
// the opener.
#include "home/banner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "home/horizontal_scroll_snap.h"
#include "home/slider.h"
#include "home/sliding.h"
#include "home_backend.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "support/screen_rig.h"

namespace home {
namespace {

using test_support::JsonBackend;
using test_support::ScreenRig;

// The first tests drive the paging and sliding classes directly with made-up positions and times,
// without backend or screen. The fixture then adds a loopback backend that serves one real picture
// and one body that does not decode. Its tests store a banner list there, build a screen rig on
// the backend's address and pump the loop until the fetch is over before they look at banners,
// nodes or opened links. The picture comes from the asset folder, so decoding runs on a real file.
std::string ArtBytes() {
  std::ifstream in(std::string(LB_ASSET_DIR) + "/art/coin.png", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HorizontalScrollSnapTest, SwipesStepOnePageOnlyWhenLongAndQuickEnough) {
  struct Case {
    const char* what;
    float distance;  // press minus release: positive goes forward
    double seconds;
    int page;
  };
  // The pairs bracket the swipe rule: 60 px counts and 50 does not, 0.3 s counts and 0.5 does not.
  // The slow drag turns the page by distance instead, as 400 is more than half of the 680 given to
  // DragTo. Going back from page 0 has to stay there.
  const std::vector<Case> cases = {
      {"60 px in 0.3 s", 60, 0.3, 1},       {"50 px in 0.3 s", 50, 0.3, 0},
      {"60 px in 0.5 s", 60, 0.5, 0},       {"back from the first", -60, 0.3, 0},
      {"slow drag past half", 400, 1.0, 1}, {"a long quick swipe", 300, 0.2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HorizontalScrollSnap snap;
    snap.SetPages(3);
    snap.Initialize(false);
    snap.BeginDrag(500, 10.0);
    snap.DragTo(500 - c.distance, 680);
    snap.EndDrag(500 - c.distance, 10.0 + c.seconds);
    // 200 frames are about 3.3 s, time enough for the snap to come to rest, which the Moving check
    // below relies on.
    for (int i = 0; i < 200; ++i) snap.Update(1.0 / 60);
    EXPECT_EQ(snap.CurrentPage(), c.page);
    EXPECT_EQ(snap.DotOn(), c.page);
    EXPECT_FALSE(snap.Moving());
  }
}

TEST(HorizontalScrollSnapTest, UnderTwoPagesEverythingIsPageZero) {
  HorizontalScrollSnap snap;
  for (int pages : {0, 1}) {
    snap.SetPages(pages);
    snap.Initialize(true, [](int) { return 0; });
    // Spreading pages over 0 to 1 means dividing by the page count less one, as in 1 / (3 - 1) =
    // 0.5 below. One page would make that a division by zero, so position 0 is required here.
    EXPECT_EQ(snap.PagePosition(0), 0.0);
    snap.SlideNext();
    snap.Update(1.0);
    EXPECT_EQ(snap.Position(), 0.0);
  }
  snap.SetPages(3);
  // Three pages have the indices 0 to 2, so 3 is refused.
  EXPECT_FALSE(snap.GoToPanel(3));
  EXPECT_TRUE(snap.GoToPanel(2));
  EXPECT_DOUBLE_EQ(snap.PagePosition(1), 0.5);
  // With three pages 0.25 is 0.5 pages along and 0.75 is 1.5, both exact halves; rounding halves
  // up would give page 1 for the first.
  EXPECT_EQ(snap.PageAt(0.25), 0);  // halves go to the even page
  EXPECT_EQ(snap.PageAt(0.75), 2);
}

TEST(SlidingTest, StepsAViewWidthPausesAndWrapsAtTheEnd) {
  Sliding s;
  std::vector<double> stops;
  // Starts at a value the slide does not begin with, so the opening position 0 counts as a change
  // and becomes the first stop.
  double last = 1;
  for (int i = 0; i < 60 * 40; ++i) {
    const double x = s.Update(1.0 / 60, 300, 100);
    // Records a stop only on the frame that arrives at the target; the frames of the pause repeat
    // the same x and are skipped.
    if (x != last && std::abs(x - s.targetPosition) < 1e-9) stops.push_back(x);
    last = x;
  }
  ASSERT_GE(stops.size(), 4u);
  EXPECT_EQ(stops[0], 0.0);
  EXPECT_EQ(stops[1], -100.0);
  EXPECT_EQ(stops[2], -200.0);
  EXPECT_EQ(stops[3], 0.0);  // 300 wide: -300 would show nothing
  AutoScroll a;
  EXPECT_DOUBLE_EQ(a.PositionAt(12.5), 0.25);
}

class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.Set("pic.png", ArtBytes(), 200, "image/png");
    // Served with status 200 and a picture type, so it can only be rejected when it is decoded,
    // unlike the missing picture, which fails with 404.
    backend.Set("broken.png", "not a picture", 200, "image/png");
  }
  // Joined without a separator, so the base address has to end in "/".
  std::string Pic(const char* name) { return backend.BaseUrl() + name; }
  JsonBackend backend;
};

TEST_F(BannerTest, BadEntriesAreLeftOutAndTwentyAreKeptAtMost) {
  std::string list = "{\"banners\":[";
  list += "{\"target_url\":\"https://a.example/\"},";                               // no url
  list += "{\"url\":\"" + Pic("broken.png") + "\",\"target_url\":\"\"},";           // undecodable
  list += "{\"url\":\"" + Pic("missing.png") + "\",\"target_url\":\"\"},";          // 404
  list += "{\"url\":\"" + Pic("pic.png") + "\",\"target_url\":\"javascript:x\"},";  // kept, inert
  for (int i = 0; i < 25; ++i) {
    // The last entry gets no comma, since JSON does not allow a trailing one.
    list += "{\"url\":\"" + Pic("pic.png") + "\",\"target_url\":\"https://t.example/" +
            std::to_string(i) + "\"}" + (i < 24 ? "," : "");
  }
  list += "]}";
  backend.Set("api/player/banners", list);
  ScreenRig rig(backend.BaseUrl());
  // Declared after the rig and so destroyed before it, while the loop it runs on still exists.
  platform::TaskScope tasks(rig.driver.Loop());
  // Optional, so a callback that has not run yet differs from one that delivered an empty list.
  std::optional<std::vector<Banner>> got;
  tasks.Start(GetBanner(rig.services, tasks, [&](std::vector<Banner> b) { got = std::move(b); }));
  ASSERT_TRUE(rig.Pump([&] { return got.has_value(); }));
  // One of the first four entries and all 25 of the loop are usable, 26 in all. The limit leaves
  // the inert one at index 0 and numbers 0 to 18 at indices 1 to 19.
  ASSERT_EQ(got->size(), kMaxBanners);
  EXPECT_EQ((*got)[0].Url, "");
  EXPECT_EQ((*got)[1].Url, "https://t.example/0");
  EXPECT_EQ((*got)[19].Url, "https://t.example/18");
}

TEST_F(BannerTest, TheSliderReplacesItsBannersSlidesAndOpensATappedOne) {
  backend.Set("api/player/banners", "{\"banners\":[{\"url\":\"" + Pic("pic.png") +
                                        "\",\"target_url\":\"https://promo.example/a\"},"
                                        "{\"url\":\"" +
                                        Pic("pic.png") + "\",\"target_url\":\"\"}]}");
  ScreenRig rig(backend.BaseUrl());
  rig.driver.Scenes().Register("Blank", {}, false);
  ASSERT_TRUE(rig.driver.LoadScene("Blank"));
  ui::Node& area = rig.driver.Ui().SceneRoot().Add("BannerArea", ui::NodeType::kPanel);
  area.size = ui::Vec2{680, 240};
  area.position = ui::Vec2{20, 100};
  ui::Node& clip = area.Add("BannerClip", ui::NodeType::kScrollList);
  clip.size = area.size;
  clip.Add("BannerGrid", ui::NodeType::kPanel).size = area.size;
  area.Add("PaginationGrid", ui::NodeType::kPanel).size = ui::Vec2{680, 30};
  platform::TaskScope tasks(rig.driver.Loop());
  Slider slider(rig.services, tasks, area);
  for (int show = 0; show < 2; ++show) {
    slider.Shown();
    // Waits for the whole fetch, so the second round starts with the first one's banners in place.
    ASSERT_TRUE(rig.Pump([&] { return tasks.Running() == 0; }));
    EXPECT_EQ(slider.Banners.size(), 2u);  // replaced, not appended
  }
  EXPECT_EQ(area.FindNode("PaginationGrid")->Children().size(), 2u);
  ASSERT_TRUE(rig.driver.Tap("Banner0"));
  EXPECT_EQ(rig.opener.opened, (std::vector<std::string>{"https://promo.example/a"}));
  EXPECT_FALSE(rig.driver.Tap("Banner1"));  // no address: not tappable

  // Every 3 s one page on, and back to the first after the last.
  for (int i = 0; i < 200; ++i) rig.driver.Advance(platform::Seconds(3.0 / 180));
  // 200 steps of 3/180 s are about 3.33 s: past the 3 s mark, with a third of a second left for
  // the movement. The next 200 end at about 6.67 s, past the second slide.
  EXPECT_EQ(slider.Scroller().CurrentPage(), 1);
  for (int i = 0; i < 200; ++i) rig.driver.Advance(platform::Seconds(3.0 / 180));
  EXPECT_EQ(slider.Scroller().CurrentPage(), 0);

  // One banner: no dots, and the slide stays on page 0.
  std::vector<Banner> one(1);
  // Reuses a decoded picture, and must do so before SetBanners replaces the list it is taken from.
  one[0].Sprite = slider.Banners[0].Sprite;
  slider.SetBanners(std::move(one));
  EXPECT_TRUE(area.FindNode("PaginationGrid")->Children().empty());
  // About 6.67 s, so two slide times go by without a move.
  for (int i = 0; i < 400; ++i) rig.driver.Advance(platform::Seconds(3.0 / 180));
  EXPECT_EQ(slider.Scroller().CurrentPage(), 0);
  EXPECT_EQ(slider.Scroller().Position(), 0.0);
}

}  // namespace
}  // namespace home
