// One seat of a running Ludo game.
//
// Built by the game screen when the game starts, one per seat in seat order.
// The screen elements are the seat's slot on the board, registered by the
// game screen, so they read as nullptr once that screen is gone. A seat is
// computer-played exactly when its id contains "_BOT".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/my_player_data.h"
#include "core/screen_refs.h"

namespace core {

class PlayerObject {
 public:
  PlayerObject() = default;
  PlayerObject(std::string name, std::string id, Image avatar);

  // True when `id` names a computer-played seat.
  static bool IsBotId(std::string_view id);

  // Kept for the seat-details request of other games; does nothing here.
  void getPlayerDataRequest(std::string_view id);

  ScreenObject dice;                // the seat's dice
  std::vector<ScreenObject> pawns;  // the seat's four pawns
  ScreenObject homeLockObjects;     // lock over the home entry while entry is not allowed
  bool canEnterHome = false;
  std::string name;
  Image avatar;
  std::string id;
  ScreenObject timer;     // the seat's turn clock
  bool isActive = false;  // still in the game
  ScreenObject AvatarObject;
  ScreenObject ChatBubble;
  ScreenObject ChatBubbleText;
  ScreenObject ChatbubbleImage;
  MyPlayerData data;  // read by no feature
  bool isBot = false;
  int finishedPawns = 0;  // pawns that reached home
};

}  // namespace core
