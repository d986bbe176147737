// The device's own dice and the forced-six schedule.
#include "ludo/device_dice_source.h"

#include <algorithm>

namespace ludo {

DeviceDiceSource::DeviceDiceSource(std::uint64_t seed) : random_(seed) {
  nextSixAppearnce = random_.Int(3, 7);
}

int DeviceDiceSource::DrawPerson() {
  int v = random_.Int(1, 5);
  // With `nextSixAppearnce` at 3, the first three rolls see `diceIndex` 0, 1 and 2, and the fourth
  // is the six.
  if (diceIndex == nextSixAppearnce) {
    v = 6;
    nextSixAppearnce = random_.Int(4, 7);
    // The increment below turns this into 1, so the six itself is counted.
    diceIndex = 0;
  }
  ++diceIndex;
  return v;
}

void DeviceDiceSource::ResumeSchedule(int rolls, bool afterASix) {
  // A six's own roll counts in diceIndex; a schedule not yet due is one of those still open.
  diceIndex = afterASix ? rolls + 1 : rolls;
  const int earliest = std::max(afterASix ? 4 : 3, diceIndex);
  nextSixAppearnce = earliest > 7 ? diceIndex : random_.Int(earliest, 7);
}

void DeviceDiceSource::Draw(RollKind kind, int /*seat*/, std::function<void(int)> deliver) {
  deliver(kind == RollKind::kPerson ? DrawPerson() : random_.Int(1, 6));
}

}  // namespace ludo
