// A person's dice: values 1 to 5, and a six only on the forced-six schedule.
#include <gtest/gtest.h>

#include <array>

#include "ludo/device_dice_source.h"

namespace ludo {
namespace {

TEST(ForcedSix, FirstScheduleOfThreeMakesTheFourthRollASix) {
  DeviceDiceSource dice(11);
  dice.nextSixAppearnce = 3;
  int values[4];
  for (int& v : values) v = dice.DrawPerson();
  for (int i = 0; i < 3; ++i) EXPECT_LT(values[i], 6);
  EXPECT_EQ(values[3], 6);
  EXPECT_GE(dice.nextSixAppearnce, 4);
  EXPECT_LE(dice.nextSixAppearnce, 7);
}

TEST(ForcedSix, SixesComeOnlyOnScheduleAndOtherValuesAreEven) {
  for (std::uint64_t seed : {1u, 2u, 99u}) {
    DeviceDiceSource dice(seed);
    std::array<int, 7> count{};
    int sinceSix = 0;
    int firstSix = -1;
    for (int roll = 1; roll <= 60000; ++roll) {
      const int v = dice.DrawPerson();
      ASSERT_GE(v, 1);
      ASSERT_LE(v, 6);
      ++count[v];
      ++sinceSix;
      if (v != 6) continue;
      if (firstSix < 0) {
        firstSix = roll;
        EXPECT_GE(roll, 4);  // the 4th to 8th roll of the game
        EXPECT_LE(roll, 8);
      } else {
        EXPECT_GE(sinceSix, 4);  // then every 4th to 7th roll
        EXPECT_LE(sinceSix, 7);
      }
      sinceSix = 0;
    }
    for (int v = 2; v <= 5; ++v) EXPECT_NEAR(count[v], count[1], count[1] / 20) << v;
  }
}

TEST(FairDie, AllSixValues) {
  DeviceDiceSource dice(5);
  std::array<int, 7> count{};
  for (int i = 0; i < 6000; ++i)
    dice.Draw(RollKind::kFair, 0, [&](int v) {
      ASSERT_GE(v, 1);
      ASSERT_LE(v, 6);
      ++count[v];
    });
  for (int v = 1; v <= 6; ++v) EXPECT_GT(count[v], 800);
}

}  // namespace
}  // namespace ludo
