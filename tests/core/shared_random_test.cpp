// The table's shared generator: the same seed gives the same draws, ranges hold, and
// the first values are pinned because every device of a table depends on them.
#include "core/shared_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

TEST(SharedRandom, SameSeedSameDrawsAndRangesHold) {
  SharedRandom a(99), b(99), c(100);
  bool differs = false;
  std::vector<int> counts(7, 0);
  for (int i = 0; i < 6000; ++i) {
    const int v = a.Int(1, 6);
    ASSERT_EQ(v, b.Int(1, 6));
    differs |= v != c.Int(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v];
  }
  EXPECT_TRUE(differs);
  for (int v = 1; v <= 6; ++v) EXPECT_GT(counts[v], 800) << v;
  for (int i = 0; i < 1000; ++i) {
    const double s = a.Seconds(1.0, 4.0);
    ASSERT_GE(s, 1.0);
    ASSERT_LE(s, 4.0);
  }
  EXPECT_EQ(a.Int(5, 5), 5);
  EXPECT_EQ(a.Int(5, 2), 5);
}

TEST(SharedRandom, DrawsAreFixedAcrossMachines) {
  // The generator is the table's contract between devices: its first values are pinned.
  SharedRandom r(1);
  EXPECT_EQ(r.Next(), 0x910A2DEC89025CC1ULL);
  EXPECT_EQ(r.Next(), 0xBEEB8DA1658EEC67ULL);
}

}  // namespace
}  // namespace core
