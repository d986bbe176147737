// The details answer as Home and the menu store it: any body is stored up to its first
// member that must be a number but is not, never more than the details keys, and
// "Coins" is always the whole-rupee balance the game state holds; each stake's prizes are
// one per stake and never negative. The same body read as a game-outcome answer always
// gives the home screen a sentence about the game, and read as the head-to-head list
// gives at most its bound of rows, none negative.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "fuzz_input.h"
#include "home/ended_game_notice.h"
#include "home/hand_cricket_window.h"
#include "home/store_details.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace {

namespace keys = core::pref_keys;

const std::set<std::string_view> kDetailsKeys = {
    keys::kAppMode,   keys::kPlayerName, keys::kPlayerEmail, keys::kPlayerPhone, keys::kCoins,
    keys::kGEmail,    keys::kPhone,      keys::kReferCode,   keys::kSignupBonus, keys::kReferBonus,
    keys::kGameTimer, keys::kGameName,   keys::kMW,          keys::kBotWinPer,   keys::kBank,
    keys::kHN,        keys::kAN,         keys::kIFSC,        keys::kComm,        keys::kPicName,
    keys::kPicUrl,    keys::kGamePlayed, keys::kTotalWin,    keys::kRefrelCoin};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::optional<platform::Json> doc = platform::ParseJsonBody(body, "fuzz");
  if (!doc) return 0;
  platform::PreferenceStore prefs{std::string(platform::PreferenceStore::kInMemory)};
  core::GameManager gm;
  const home::StoredDetails d = home::StoreDetails(*doc, gm, prefs);
  std::size_t known = 0;
  for (std::string_view k : kDetailsKeys) known += prefs.HasKey(k) ? 1 : 0;
  fuzz::Check(known == prefs.Size(), "only the details keys are written");
  if (!d.Accepted()) fuzz::Check(prefs.Size() == 0, "a refused answer writes nothing");
  fuzz::Check(prefs.HasKey(keys::kCoins) == d.balance.has_value(), "Coins only with a balance");
  if (d.balance) {
    fuzz::Check(prefs.TypeOf(keys::kCoins) == platform::PreferenceStore::ValueType::kInt,
                "Coins is a whole number");
    fuzz::Check(prefs.GetInt(keys::kCoins, -1) == *d.balance && gm.TotalCoins == *d.balance,
                "Coins is the game state's balance");
  }
  if (d.Complete()) {
    fuzz::Check(d.balance && d.botStatus && d.winCoin && d.referralCoin,
                "a complete answer has every figure");
    fuzz::Check(prefs.HasKey(keys::kRefrelCoin), "a complete answer reaches the last key");
  } else {
    fuzz::Check(!prefs.HasKey(keys::kRefrelCoin), "a stopped answer never reaches the last key");
  }
  if (d.stakes) {
    fuzz::Check(d.prizes.size() == d.stakes->size(), "one prize pair per stake");
    for (const auto& p : d.prizes) fuzz::Check(p.two >= 0 && p.four >= 0, "no negative prize");
  }
  if (const auto rows = home::ReadCricketContests(*doc, home::HandCricketWindow::kMaxRows)) {
    fuzz::Check(rows->size() <= home::HandCricketWindow::kMaxRows, "at most the bound of rows");
    for (const home::CricketContest& r : *rows)
      fuzz::Check(r.fee >= 0 && r.prize >= 0, "no negative fee or prize");
  }
  for (core::Rupees stake : {0, 10}) {
    const std::string text = home::EndedGameText(stake, &*doc);
    fuzz::Check(text.rfind("Your ", 0) == 0 && text.back() == '.', "a whole sentence");
  }
  return 0;
}
