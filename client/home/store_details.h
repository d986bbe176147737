// The details answer ("api/player/details") read in one place for every screen that
// loads it (Home and the menu), so both store the same keys with the same types.
//
// The answer is stored in one fixed order and a member that must be a number but is
// not ends the storing there: the keys before it stay written, none after it is.
// "playcoin" "null" means the balance is "totalcoin"; "refrelCoin" "null" counts 0.
// "Coins" is always written as a whole number. The screens show what came back and
// add what is theirs alone (the menu's stake list, its `botEnebal`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/static_strings.h"
#include "platform/json_reader.h"

namespace core {
class GameManager;
}
namespace platform {
class PreferenceStore;
}

namespace home {

inline constexpr const char* kDetailsFetched = "All Details Fetched Successfully";

struct StoredDetails {
  enum class Outcome {
    kRefused,   // another "message" (or no answer object): nothing stored
    kStopped,   // a member that must be a number was not: stored up to it
    kComplete,  // every step stored
  };
  Outcome outcome = Outcome::kRefused;

  // Each figure is set once the storing got past it; nullopt where it stopped before.
  std::optional<core::Rupees> balance;       // "playcoin", or "totalcoin" for "null"
  std::optional<std::int64_t> botStatus;     // "gameconfig"."bot_status"
  std::optional<core::Rupees> winCoin;       // "wincoin"
  std::optional<core::Rupees> referralCoin;  // "refrelCoin", 0 for "null"
  // "bidvalues" when present, not empty and every "entry_fee" a whole number; the
  // screen that installs stakes decides whether the list is good enough.
  std::optional<std::vector<core::Rupees>> stakes;
  bool stakesMalformed = false;  // "bidvalues" was there but not such a list
  // Each stake's "first_prize" and "first_prize_four" (0 where missing or not a number).
  std::vector<core::StaticStrings::TablePrize> prizes;

  // Texts as they came (empty when missing), whatever step the storing reached.
  std::string username, email, phone, referCode, notification;
  std::string winCoinText, totalCoinText, gamesPlayed, twoSeatWins, fourSeatWins;
  std::string handGamesPlayed, handGameWins;

  bool Accepted() const { return outcome != Outcome::kRefused; }
  bool Complete() const { return outcome == Outcome::kComplete; }
};

// Stores a details answer into the game state and the preference store (see the file
// comment); an answer whose "message" is not kDetailsFetched stores nothing.
StoredDetails StoreDetails(const platform::Json& answer, core::GameManager& gm,
                           platform::PreferenceStore& prefs);

}  // namespace home
