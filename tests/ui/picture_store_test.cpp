// Pictures by name from the art folder (never from outside it), from bytes,
// and the placeholder a broken download gets instead of a crash.
#include "platform/ui/picture_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log.h"

namespace ui {
namespace {

// Asks a store set on the real art folder for pictures by name, and hands it raw bytes as a
// download would. The two ways fail differently: an unknown or refused name gives null, while
// unreadable bytes give a placeholder and a log entry, so that caller always has something to
// draw.
class PictureStoreTest : public ::testing::Test {
 protected:
  PictureStore store_{std::string(LB_ASSET_DIR) + "/art"};
};

TEST_F(PictureStoreTest, FindsArtByNameOnceAndShares) {
  auto a = store_.Find("dice_1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Width(), 96);
  EXPECT_EQ(a->Height(), 96);
  EXPECT_FALSE(a->IsPlaceholder());
  // Compares pointers: the second lookup must return the very same picture, not load an equal one.
  EXPECT_EQ(store_.Find("dice_1"), a);
}

TEST_F(PictureStoreTest, NamesThatLeaveTheArtFolderAreRefused) {
  for (const char* name :
       {"../art/dice_1", "/etc/passwd", "src/../dice_1", "a\\b", "", ".", "dice_1/", "nope"}) {
    EXPECT_EQ(store_.Find(name), nullptr) << name;
  }
}

TEST_F(PictureStoreTest, PictureFromBytesAndFromABrokenDownload) {
  // Binary mode keeps the bytes unchanged on platforms that translate line ends.
  std::ifstream in(store_.PathOf("coin"), std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  ASSERT_FALSE(png.empty());
  auto good = store_.FromDownload(png, "avatar of P1");
  ASSERT_NE(good, nullptr);
  EXPECT_FALSE(good->IsPlaceholder());
  EXPECT_EQ(good->Width(), 64);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // The first third of a real picture: it begins correctly and then runs out.
  std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 3));
  const Case broken[] = {
      {"empty", {}}, {"not a picture", {'<', 'h', 't', 'm', 'l', '>'}}, {"cut short", cut}};
  for (const Case& c : broken) {
    // New for each case, so an earlier case's message can't satisfy the check.
    platform::ScopedLogCapture log;
    auto p = store_.FromDownload(c.bytes, "avatar of P2");
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_TRUE(p->IsPlaceholder()) << c.what;
    EXPECT_TRUE(log.Contains("avatar of P2")) << c.what;
  }
}

TEST_F(PictureStoreTest, PicturesMadeInCodeWinOverFiles) {
  auto made = Picture::MakePlaceholder(10, 20);
  store_.Add("dice_1", made);
  EXPECT_EQ(store_.Find("dice_1"), made);
}

}  // namespace
}  // namespace ui
