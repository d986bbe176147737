// Where a roll's value comes from.
//
// The device draws it (a person's roll with the forced-six schedule, or a fair die)
// or, at tables where the room service draws the dice, the channel hands it in. The
// value may come at once or later; `deliver` is called exactly once unless the
// source is destroyed first.
#pragma once

#include <functional>

namespace ludo {

enum class RollKind {
  kPerson,  // a person's roll: 1 to 5, and a six on the forced-six schedule
  kFair,    // a fair die, 1 to 6
};

class DiceSource {
 public:
  virtual ~DiceSource() = default;
  virtual void Draw(RollKind kind, int seat, std::function<void(int)> deliver) = 0;
  // A game this device lost goes on: `rolls` of its person's were played since the last
  // six (`afterASix`) or since the start. The forced-six schedule goes on from there.
  virtual void ResumeSchedule(int /*rolls*/, bool /*afterASix*/) {}
};

}  // namespace ludo
