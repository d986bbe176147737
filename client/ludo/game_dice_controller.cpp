// A seat's dice: entry points that forward to the game screen, which owns the turn.
#include "ludo/game_dice_controller.h"

#include "ludo/game_gui_controller.h"

namespace ludo {

bool GameDiceController::RollDice() {
  if (gui_->LocalPlay()) return RollDiceLocal();
  if (gui_->phase_ != GameGUIController::Phase::kAwaitRoll || gui_->currentPlayerIndex_ != seat_)
    return false;
  gui_->RollPerson(RollKind::kPerson);
  return true;
}

bool GameDiceController::RollDiceLocal() {
  if (!gui_->LocalPlay() || gui_->phase_ != GameGUIController::Phase::kAwaitRoll ||
      gui_->currentPlayerIndex_ != seat_)
    return false;
  gui_->RollPerson(RollKind::kFair);
  return true;
}

void GameDiceController::RollDiceStart(int value) { steps = value; }

void GameDiceController::SyncBotRoll(int value) {
  gui_->botRolls_.push_back(value);
  gui_->TryApplyBotRoll();
}

}  // namespace ludo
