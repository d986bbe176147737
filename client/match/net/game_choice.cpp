/*
 * Builds and recognises hand-cricket room keys: a stake of 50 gives "HandCricketPrivate50" for a
 * private table, otherwise "HandCricketTwoPlayer50".
 */
#include "match/net/game_choice.h"

#include "core/game_manager.h"

namespace match::net {

std::string CricketKey(const core::GameManager& gm) {
  const char* type = gm.type == core::MyGameType::Private ? "Private" : "TwoPlayer";
  return std::string(kCricketKeyPrefix) + type + std::to_string(gm.payoutCoins);
}

bool IsCricketKey(std::string_view key) { return key.starts_with(kCricketKeyPrefix); }

}  // namespace match::net
