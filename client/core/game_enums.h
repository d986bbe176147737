// The game kinds, rule modes and bot levels that the game state carries.
//
// The numeric values are part of the protocol (they travel in room properties
// and are compared across devices), so they are fixed here and never reordered.
#pragma once

#include <cstdint>

namespace core {

enum class MyGameType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

// Rule mode; independent of the variant flags `classicMode` / `isSkillMode`.
enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

enum class MyGameSubType : std::int32_t { PrivateTwoPlayer = 0, PrivateFourPlayer = 1 };

enum class BotDifficulty : std::int32_t { Easy = 0, Medium = 1, Hard = 2 };

}  // namespace core
