/*
 * Builds a seat and derives isBot from its id, once, at construction.
 */
#include "core/player_object.h"

#include <utility>

namespace core {

PlayerObject::PlayerObject(std::string name_in, std::string id_in, Image avatar_in)
    : name(std::move(name_in)), avatar(std::move(avatar_in)), id(std::move(id_in)) {
  isActive = true;
  // Reads the member id, because id_in has already been moved from.
  isBot = IsBotId(id);
}

bool PlayerObject::IsBotId(std::string_view candidate) {
  return candidate.find("_BOT") != std::string_view::npos;
}

void PlayerObject::getPlayerDataRequest(std::string_view) {}

}  // namespace core
