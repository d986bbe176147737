// The game a room is for, as its key "m" says: hand-cricket tables are keyed
// "HandCricket" + table type + stake, Ludo tables rule mode + table type + stake +
// variant, so a random join never seats a Ludo player at a cricket table, and the
// room service and every joiner know the room's game from the key alone.
#pragma once

#include <string>
#include <string_view>

namespace core {
class GameManager;
}

namespace match::net {

inline constexpr std::string_view kCricketKeyPrefix = "HandCricket";

// The cricket key of the table the game state describes.
std::string CricketKey(const core::GameManager& gm);
// A key of a hand-cricket room.
bool IsCricketKey(std::string_view key);

}  // namespace match::net
