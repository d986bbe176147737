// What a game screen needs to know about the table it plays, in one plain record.
//
// The app fills it from its game state (the menu's flags, the chosen table, the
// opponents found by matchmaking); the engine reads nothing global. Field names are
// the game state's, so the mapping is one line each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ludo/ludo_types.h"

namespace core {
class SharedRandom;
}

namespace ludo {

// How a game is played, apart from the rule mode: classic, against the game clock
// (timer, online only), or turn-limited (skill). The game state keeps it as the two
// flags `classicMode` / `isSkillMode`; only the screen set-up reads and writes them.
enum class LudoVariant { kClassic, kTimer, kSkill };
// The word of the command line and the logs: "classic", "timer", "skill".
const char* VariantName(LudoVariant variant);
// The game's name on the screen and in reports: "Ludo Classic", "Ludo Timer", "Ludo Skill".
const char* VariantTitle(LudoVariant variant);
// The variant of a word VariantName gives; nullopt for any other text.
std::optional<LudoVariant> ParseVariant(std::string_view word);

// Names the computer seats are drawn from when the backend offered none.
inline constexpr std::array<const char*, 10> kStockBotNames = {
    "Speedster", "Turbo", "Nitro",  "Velocity", "Racer",
    "Storm",     "Blaze", "Shadow", "Thunder",  "Lightning"};
// One stock name, drawn uniformly (two seats may get the same one).
const char* DrawStockBotName(core::SharedRandom& draw);
// Stock avatar pictures; the last one is kept for the local player and never drawn.
inline constexpr int kStockAvatarCount = 6;
// The ids the local pass-and-play panel gives the people after the device's owner.
inline constexpr std::array<const char*, 3> kLocalSeatIds = {"555_BOT", "556_BOT", "557_BOT"};

struct LudoConfig {
  // Flags set by the menu (offline: all but isLocalPLay; local play: all but offlineMode).
  bool offlineMode = false;
  bool isLocalMultiplayer = false;
  bool isLocalPLay = false;
  bool isPlayingWithComputer = false;
  bool roomOwner = false;

  MyGameType type = MyGameType::TwoPlayer;
  MyGameMode mode = MyGameMode::Classic;
  LudoVariant variant = LudoVariant::kClassic;

  int payoutCoins = 0;  // entry fee, whole rupees
  int firstplaceprize = 0;
  int secondplaceprize = 0;
  bool isLeague = false;  // a league table: points instead of prizes
  std::string league_id;

  // Read from the room when the seats are built at a paid table: the backend's game
  // session (room property "gs", decimal text) and the first prize it fixed
  // ("firstPrize", which then also sets firstplaceprize). Empty / nullopt: the room
  // had none, or not a number.
  std::string gameSession;
  std::optional<int> sessionPrize;

  std::string myId;    // the local player's id
  std::string nameMy;  // the local player's name
  // Opponent slots 0 to 2; an empty id is a free slot. Ids containing "_BOT" are
  // computer seats (in local play: the other people at this device).
  std::array<std::string, 3> opponentsIDs{};
  std::array<std::string, 3> opponentsNames{};
  std::array<int, 3> opponentsAvatarsIndex{5, 5, 5};

  int firstPlayerInGame = 0;
  double playerTime = 20.0;  // seconds per turn
  int totalTurnCount = 12;   // skill variant
  BotDifficulty botDifficulty = BotDifficulty::Hard;
  bool SecondPlayerOnDiagonal = true;

  // Seeds. `tableSeed` feeds the generator every device of the table shares (computer
  // choices and delays); online it is replaced by the room's "seed" property.
  // `deviceSeed` feeds this device's own draws (a person's dice).
  std::uint64_t tableSeed = 1;
  std::uint64_t deviceSeed = 1;

  // The table's referee (online only): no seat is played here and nothing is sent; every
  // table message is applied as a device would, so the result is the devices'. `myId`
  // names any one seat of the table, only to build the seats.
  bool observer = false;

  // A game against the computer on this device: the menu's flags, and every free
  // opponent slot of a `type` table filled with a computer seat "_BOT<slot>" whose
  // name is drawn from the stock names with `seed`.
  static LudoConfig PlayOffline(MyGameType type, std::string myId, std::string myName,
                                std::uint64_t seed);
  // Pass-and-play for 2 to 4 people at this device: the owner, then the others, who
  // get the fixed ids "555_BOT", "556_BOT", "557_BOT". Extra names are dropped.
  static LudoConfig PlayLocal(std::string myId, std::string myName,
                              const std::vector<std::string>& others);

  LudoKind Kind() const {
    if (isLocalPLay) return LudoKind::kLocal;
    if (offlineMode || isLocalMultiplayer) return LudoKind::kOffline;
    return LudoKind::kOnline;
  }
  bool Online() const { return Kind() == LudoKind::kOnline; }
};

}  // namespace ludo
