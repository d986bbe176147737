// One seat's dice: a person's roll at this device, the replay of a roll that came
// from elsewhere, and a computer seat's roll, which the master client decides.
//
// A roll plays for kDiceRollTime; then the value is shown and, when this device
// chooses the move (its own person, a computer seat, local play), handed to the
// turn logic.
#pragma once

#include "ludo/ludo_turn_host.h"

namespace ludo {

class GameDiceController {
 public:
  GameDiceController(LudoTurnHost& host, int seat) : host_(&host), seat_(seat) {}

  int steps = 0;  // value of the current roll

  // The local person's roll (forced-six schedule); tells the others.
  bool RollDice();
  // Local play: a fair roll for whoever's turn it is at this device.
  bool RollDiceLocal();
  // Plays a roll of `value`; the value is shown when the animation ends.
  void RollDiceStart(int value);
  // A computer seat's value: applied in order once this device is ready for it.
  void SyncBotRoll(int value);

 private:
  LudoTurnHost* host_;
  int seat_;
};

}  // namespace ludo
