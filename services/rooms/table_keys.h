// The room properties, event codes and call names the service itself reads or writes,
// and the small rules about them that more than one piece needs.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rooms {

// Written by the service only; a client cannot set them.
inline constexpr const char* kSeedHashKey = "diceHash";
inline constexpr const char* kSeedKey = "diceSeed";
inline constexpr const char* kSessionKey = "gs";
inline constexpr const char* kFirstPrizeKey = "firstPrize";
// Set by the service when a paid table's session opens; before that a member's (a private
// table's creator shows its own), after it nobody else's.
inline constexpr const char* kSecondPrizeKey = "secondPrize";
// A Joined carries every property of the room in one list of at most kMaxProperties (the
// service's own keys and the second prize it may add).
inline constexpr std::size_t kServiceProperties = 5;
inline bool ServiceProperty(const std::string& key) {
  return key == kSeedHashKey || key == kSeedKey || key == kSessionKey || key == kFirstPrizeKey;
}
// A tournament's table charges and pays nothing, yet is refereed like a paid one.
inline constexpr const char* kTournamentKind = "tournament";
// The entry fee: above 0 makes a paid table, fixed at creation.
inline constexpr const char* kFeeKey = "pc";
// Optional, set by whoever makes a contest, challenge or league table: its kind and id.
inline constexpr const char* kTableKindKey = "tk";
inline constexpr const char* kTableRefKey = "tr";
// Set by the members; the game is set up from them.
inline constexpr const char* kSharedSeedKey = "seed";
inline constexpr const char* kMatchKey = "m";
inline constexpr const char* kFirstSeatKey = "fp";

inline constexpr std::uint8_t kBeginPrivateGameEvent = 171;
inline constexpr std::uint8_t kStartGameEvent = 174;
inline constexpr std::uint8_t kAddBotEvent = 180;
inline constexpr std::uint8_t kDiceRollEvent = 50;
inline constexpr const char* kBotRollCall = "SyncBotRoll";

// What the devices, the referee and the game session set the table up from.
inline bool DefinesTable(const std::string& key) {
  return key == kMatchKey || key == kFirstSeatKey || key == kFeeKey || key == kTableKindKey ||
         key == kTableRefKey || key == kSharedSeedKey;
}

inline std::optional<std::int32_t> ParseInt(const std::string& s) {
  std::int32_t v = 0;
  const auto* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

}  // namespace rooms
