// The variant's words and names, and the two ways of playing on one device, set up
// as the menu sets them.
#include "ludo/ludo_config.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/shared_random.h"

namespace ludo {

// Turns the enumerator into the word ParseVariant compares against, so each variant needs a word
// of its own. The return after the switch answers for a value outside the enumerators.
const char* VariantName(LudoVariant variant) {
  switch (variant) {
    case LudoVariant::kClassic:
      return "classic";
    case LudoVariant::kTimer:
      return "timer";
    case LudoVariant::kSkill:
      return "skill";
  }
  return "classic";
}

const char* VariantTitle(LudoVariant variant) {
  switch (variant) {
    case LudoVariant::kClassic:
      return "Ludo Classic";
    case LudoVariant::kTimer:
      return "Ludo Timer";
    case LudoVariant::kSkill:
      return "Ludo Skill";
  }
  return "Ludo Classic";
}

// Compares with VariantName's own words, so reading and writing agree. The match is exact: "timer"
// is found, "Timer" gives nullopt. A new variant must join this list too, or its word stays
// unknown.
std::optional<LudoVariant> ParseVariant(std::string_view word) {
  for (const auto v : {LudoVariant::kClassic, LudoVariant::kTimer, LudoVariant::kSkill})
    if (word == VariantName(v)) return v;
  return std::nullopt;
}

const char* DrawStockBotName(core::SharedRandom& draw) {
  return kStockBotNames[static_cast<std::size_t>(
      draw.Int(0, static_cast<int>(kStockBotNames.size()) - 1))];
}

LudoConfig LudoConfig::PlayOffline(MyGameType type, std::string myId, std::string myName,
                                   std::uint64_t seed) {
  LudoConfig c;
  c.offlineMode = c.isLocalMultiplayer = c.isPlayingWithComputer = c.roomOwner = true;
  // Kind() tests this flag before the offline ones, so it must stay false for the table to count
  // as kOffline.
  c.isLocalPLay = false;
  c.type = type;
  c.myId = std::move(myId);
  c.nameMy = std::move(myName);
  c.tableSeed = seed;
  // The XOR with a nonzero constant keeps the two seeds different, so a person's dice do not
  // repeat the draws of the table's generator.
  c.deviceSeed = seed ^ 0x5DEECE66DULL;
  core::SharedRandom draw(seed);
  const int required = type == MyGameType::TwoPlayer ? 2 : 4;
  // One slot fewer than there are seats: slot 0 for two players, slots 0 to 2 for four.
  for (int i = 0; i <= required - 2; ++i) {
    if (!c.opponentsIDs[i].empty()) continue;
    // Draws 0 to 4, leaving picture 5 to the local player. The picture is drawn before the name;
    // swapping the two would change the opponents a given seed produces.
    c.opponentsAvatarsIndex[i] = draw.Int(0, kStockAvatarCount - 2);
    c.opponentsIDs[i] = "_BOT" + std::to_string(i);
    c.opponentsNames[i] = DrawStockBotName(draw);
  }
  return c;
}

LudoConfig LudoConfig::PlayLocal(std::string myId, std::string myName,
                                 const std::vector<std::string>& others) {
  LudoConfig c;
  c.isLocalMultiplayer = c.isLocalPLay = c.isPlayingWithComputer = true;
  c.payoutCoins = 0;
  c.myId = std::move(myId);
  c.nameMy = std::move(myName);
  const std::size_t n = std::min<std::size_t>(others.size(), kLocalSeatIds.size());
  c.type = n >= 3 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
  for (std::size_t i = 0; i < n; ++i) {
    c.opponentsIDs[i] = kLocalSeatIds[i];
    c.opponentsNames[i] = others[i];
  }
  return c;
}

}  // namespace ludo
