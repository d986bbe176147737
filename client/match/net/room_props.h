// What this client's rooms carry and how their texts are written and read: the
// matching key "m", the bot script "bt", the private code, the table kind "tk"/"tr",
// the entry fee "pc", the member nickname, and the room event codes of the table
// before its game starts.
//
// Every member of a table reads these texts alike, so a change here changes what
// the other devices (and the service) are told: keep the formats as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "match/net/room_client.h"
#include "platform/preference_store.h"

namespace core {
class GameManager;
}

namespace match::net {

// Room events of a table being filled and started (the game's own codes travel on
// the table channel).
inline constexpr int kBeginPrivateGame = 171;
inline constexpr int kStartWithBots = 173;
inline constexpr int kStartGame = 174;
inline constexpr int kReadyToPlay = 179;
inline constexpr int kAddBot = 180;

// What the room controller asked of the service and waits for.
enum class RoomAsk { kNone, kRandom, kPrivate, kChallenge, kJoinByName };

// How long a member's seat and an empty room outlive a lost connection.
inline constexpr std::uint32_t kRoomTtlMs = 120000;

// The room property "m": rule mode, table type, stake and variant label; for hand
// cricket "HandCricket", table type and stake.
std::string MatchingKey(const core::GameManager& gm);
// Takes the game (and for Ludo the rule mode and the variant) from a room's "m", so
// every member plays the room's game; false (nothing changed) when the key names no
// game, or a Ludo key no mode or no variant.
bool TakeModeFromKey(const std::string& key, core::GameManager& gm);
// Eight decimal digits; a leading zero stays.
std::string DrawPrivateCode(std::mt19937_64& rng);
// The bot script "bt": 100 dice values ";" 100 delays.
std::string GenerateBotScript(std::mt19937_64& rng, double playerTime);
void ExtractBotScript(const std::string& script, core::GameManager& gm);
// The room identity from the store: nickname "N" (default "Guest123") "|" "PID",
// and the session token.
RoomClient::Identity IdentityFromPrefs(const platform::PreferenceStore& prefs);

// A whole number written as the whole text; nullopt for anything else.
std::optional<int> ParseRoomInt(const std::string& text);
// The room's "seed": the draws every device of the table makes alike start from it.
std::string NewSeed(std::mt19937_64& rng);
// Seats of the table the game state describes (four only where four-seat tables are on).
int RequiredPlayers(const core::GameManager& gm, bool fourPlayerEnabled);
// "tk" (and "tr"): what kind of table the room is, for the game session the service
// opens; `random` for the rooms of random matchmaking.
RoomProps TableKind(const core::GameManager& gm, bool random);
// A stake makes the table paid ("pc"): the service then draws its dice and opens its session.
void AddEntryFee(const core::GameManager& gm, CreateOptions& o);
// A room at a stake ("pc" above 0): the service opens its game session before the start.
bool PaidRoom(const RoomClient& client);
// This device is the room's master client.
bool IsMasterClient(const RoomClient& client);

}  // namespace match::net
