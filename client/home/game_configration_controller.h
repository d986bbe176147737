// The game-configuration panel: the rule mode switches, the stake with minus
// and plus, and the play control ("Play", or "Create Room" for a private
// table). The stake is shown as the amount charged ("₹ 5"); the index is kept
// inside the stake list, which a details poll may shorten at any time.
#pragma once

#include <string>

namespace ui {
class Node;
}

namespace home {

class InitMenuScript;

class GameConfigrationController {
 public:
  explicit GameConfigrationController(InitMenuScript& menu);

  void Shown();
  void IncreaseBid();
  void DecreaseBid();
  void UpdateBid(bool changeBidInGM);
  void startGame();
  void setCreatedProvateRoom();
  void HideThisScreen();

  int currentBidIndex = 0;

 private:
  InitMenuScript& menu_;
};

}  // namespace home
