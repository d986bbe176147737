// Dice drawn on the device, with the forced-six schedule of a person's rolls: values
// 1 to 5, and a six once the rolls since the last six reach `nextSixAppearnce`
// (3 to 7 for the first, then 4 to 7).
#pragma once

#include <cstdint>

#include "core/shared_random.h"
#include "ludo/dice_source.h"

namespace ludo {

class DeviceDiceSource final : public DiceSource {
 public:
  explicit DeviceDiceSource(std::uint64_t seed);
  void Draw(RollKind kind, int seat, std::function<void(int)> deliver) override;
  int DrawPerson();
  // The schedule as it stands after `rolls` since the last six (or the start): the next six
  // comes where the schedule could still put it, at once if it is overdue.
  void ResumeSchedule(int rolls, bool afterASix) override;

  int diceIndex = 0;         // rolls since the last forced six
  int nextSixAppearnce = 3;  // diceIndex at which the next roll is a six

 private:
  core::SharedRandom random_;
};

}  // namespace ludo
