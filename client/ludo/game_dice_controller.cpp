// A seat's dice: entry points that forward to the game screen, which owns the turn.
#include "ludo/game_dice_controller.h"

namespace ludo {

bool GameDiceController::RollDice() {
  if (host_->LocalPlay()) return RollDiceLocal();
  if (host_->Phase() != LudoTurnPhase::kAwaitRoll || host_->CurrentSeat() != seat_) return false;
  host_->RollPerson(RollKind::kPerson);
  return true;
}

bool GameDiceController::RollDiceLocal() {
  if (!host_->LocalPlay() || host_->Phase() != LudoTurnPhase::kAwaitRoll ||
      host_->CurrentSeat() != seat_)
    return false;
  host_->RollPerson(RollKind::kFair);
  return true;
}

void GameDiceController::RollDiceStart(int value) { steps = value; }

void GameDiceController::SyncBotRoll(int value) { host_->ReceiveBotRoll(value); }

}  // namespace ludo
