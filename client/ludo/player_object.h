// One seat of a running game: who plays it and its seat-wide rule values.
//
// This is the engine's own seat record. core::PlayerObject is the game state's seat,
// which also carries the screen parts of the seat's slot; the engine needs none of
// them, so it keeps this plain copy that tests can build in one line.
#pragma once

#include <string>
#include <utility>

#include "core/player_object.h"

namespace ludo {

class PlayerObject {
 public:
  PlayerObject() = default;
  PlayerObject(std::string name_, std::string id_)
      : name(std::move(name_)), id(std::move(id_)), isBot(core::PlayerObject::IsBotId(id)) {}

  std::string name;
  std::string id;
  bool isBot = false;  // id contains "_BOT" (in local play: another person here)
  bool isActive = true;
  bool canEnterHome = false;  // may enter the home stretch (modes that need a capture first)
  int finishedPawns = 0;
  int member = -1;  // table member that plays the seat online; -1 none
};

}  // namespace ludo
