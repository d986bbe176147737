// Joining a private room by its code: a hint while the code is short, the join
// control usable from eight characters, and the join itself through the room
// controller, which then opens the match-players screen.
#pragma once

#include "platform/owner.h"

namespace core {
class GameManager;
}
namespace ui {
class Node;
}

namespace match {

class EnterPrivateCodeDialogController {
 public:
  // Adds the hint and the join control beside `field` (a text input).
  EnterPrivateCodeDialogController(ui::Node& field, core::GameManager& gm);

  void onValueChanged();
  void JoinByRoomID();
  void Shown();

 private:
  ui::Node* field_;
  ui::Node* hint_ = nullptr;
  ui::Node* join_ = nullptr;
  core::GameManager* gm_;
};

}  // namespace match
