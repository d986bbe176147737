// The one reader of the details answer that Home and the menu share: which keys a
// whole, a partial and a broken answer leave written, and the balance as a whole
// number whoever stores it.
#include "home/store_details.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "home_backend.h"
#include "platform/preference_store.h"

namespace home {
namespace {

namespace keys = core::pref_keys;
using test_support::DetailsJson;

// Every key the details answer may write, in the order they are stored.
const std::vector<std::string_view> kDetailsKeys = {
    keys::kAppMode,   keys::kPlayerName, keys::kPlayerEmail, keys::kPlayerPhone, keys::kCoins,
    keys::kGEmail,    keys::kPhone,      keys::kReferCode,   keys::kSignupBonus, keys::kReferBonus,
    keys::kGameTimer, keys::kGameName,   keys::kMW,          keys::kBotWinPer,   keys::kBank,
    keys::kHN,        keys::kAN,         keys::kIFSC,        keys::kComm,        keys::kPicName,
    keys::kPicUrl,    keys::kGamePlayed, keys::kTotalWin,    keys::kRefrelCoin};

// The keys from the first one up to (not including) `stop`; all of them for an empty stop.
std::set<std::string_view> KeysBefore(std::string_view stop) {
  // An ordered walk collected into a set, so callers compare which keys exist and not the order
  // they were written in.
  std::set<std::string_view> out;
  for (std::string_view k : kDetailsKeys) {
    // Nothing after the stop counts, as the storing is expected to end there:
    // KeysBefore(keys::kCoins) holds just kAppMode, kPlayerName, kPlayerEmail and kPlayerPhone.
    if (k == stop) break;
    out.insert(k);
  }
  return out;
}

// Takes the set by value and erases from that copy; a key that is not in the set is passed over
// without effect. The parameter hides the namespace alias of the same name inside this function.
std::set<std::string_view> Without(std::set<std::string_view> keys,
                                   std::initializer_list<std::string_view> gone) {
  for (std::string_view k : gone) keys.erase(k);
  return keys;
}

// Rows that pass this address expect kPicName and kPicUrl to be written; rows that get past kComm
// without it must take both keys out.
const std::string kPhoto = "https://pics.example.test/meera.png";

// The answer is kept as text so that a row can hold a shape DetailsJson does not build, such as a
// bare array. The written set is exact: a missing key fails the row just as an extra one does.
struct Case {
  const char* what;
  std::string answer;
  StoredDetails::Outcome outcome;
  std::set<std::string_view> written;
};

// Keys stored before the broken number stay written. A min_withdraw of "fifty", for example,
// leaves everything from kAppMode to kGameName and nothing from kMW on. Bad winnings, referral
// coins and game counts all stop at kGamePlayed, so those three numbers must be read before any of
// the last three keys is written.
TEST(StoreDetails, AnAnswerWritesTheKeysUpToItsFirstBrokenNumber) {
  using O = StoredDetails::Outcome;
  const std::vector<Case> cases = {
      {"whole", DetailsJson({{"photo", kPhoto}}), O::kComplete, KeysBefore("")},
      {"no account, picture or commission, null members mended",
       DetailsJson({{"accountHolder", "null"}, {"playcoin", "null"}, {"refrelCoin", "null"}},
                   {{"commission", ""}, {"min_withdraw", "null"}}),
       O::kComplete,
       Without(KeysBefore(""),
               {keys::kHN, keys::kAN, keys::kIFSC, keys::kComm, keys::kPicName, keys::kPicUrl})},
      {"a picture that is no web address", DetailsJson({{"photo", "file:///etc/passwd"}}),
       O::kComplete, Without(KeysBefore(""), {keys::kPicName, keys::kPicUrl})},
      {"another message", DetailsJson({}, {}, "[]", "Player not found"), O::kRefused, {}},
      {"not an object", "[1,2]", O::kRefused, {}},
      {"player data of another kind",
       R"({"message":"All Details Fetched Successfully","playerdata":[1],"gameconfig":7})",
       O::kStopped, KeysBefore(keys::kCoins)},
      {"balance", DetailsJson({{"playcoin", "lots"}}), O::kStopped, KeysBefore(keys::kCoins)},
      {"null balance and no total", DetailsJson({{"playcoin", "null"}, {"totalcoin", "null"}}),
       O::kStopped, KeysBefore(keys::kCoins)},
      {"amount staked", DetailsJson({{"game_played_amount", "1.5"}}), O::kStopped,
       KeysBefore(keys::kGEmail)},
      {"minimum withdrawal", DetailsJson({}, {{"min_withdraw", "fifty"}}), O::kStopped,
       KeysBefore(keys::kMW)},
      {"bot switch", DetailsJson({}, {{"bot_status", "on"}}), O::kStopped,
       KeysBefore(keys::kBotWinPer)},
      {"commission", DetailsJson({{"photo", kPhoto}}, {{"commission", "12,5"}}), O::kStopped,
       KeysBefore(keys::kComm)},
      {"winnings", DetailsJson({{"photo", kPhoto}, {"wincoin", "lots"}}), O::kStopped,
       KeysBefore(keys::kGamePlayed)},
      {"referral coins", DetailsJson({{"refrelCoin", ""}}), O::kStopped,
       Without(KeysBefore(keys::kGamePlayed), {keys::kPicName, keys::kPicUrl})},
      {"game count", DetailsJson({{"FourPlayWin", "x"}}), O::kStopped,
       Without(KeysBefore(keys::kGamePlayed), {keys::kPicName, keys::kPicUrl})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store and a new GameManager for each row, or keys left by an earlier row would count
    // as written by this one.
    platform::PreferenceStore prefs{std::string(platform::PreferenceStore::kInMemory)};
    core::GameManager gm;
    const platform::Json answer = platform::Json::parse(c.answer, nullptr, false);
    const StoredDetails d = StoreDetails(answer, gm, prefs);
    EXPECT_EQ(d.outcome, c.outcome);
    std::set<std::string_view> written;
    for (std::string_view k : kDetailsKeys)
      if (prefs.HasKey(k)) written.insert(k);
    EXPECT_EQ(written, c.written);
    // The loop above looks up listed keys only, so comparing the totals is what reveals a key
    // outside the list.
    EXPECT_EQ(prefs.Size(), written.size()) << "a key outside the details keys was written";
    // Refused rows and rows that stop at the balance have no coins to compare.
    if (prefs.HasKey(keys::kCoins)) {
      EXPECT_EQ(prefs.TypeOf(keys::kCoins), platform::PreferenceStore::ValueType::kInt);
      EXPECT_EQ(prefs.GetInt(keys::kCoins, -1), gm.TotalCoins);
    }
  }
}

// Three answers go through one store and one GameManager, so later checks also show what a new
// answer replaces.
TEST(StoreDetails, FiguresComeBackAsFarAsTheStoringGot) {
  platform::PreferenceStore prefs{std::string(platform::PreferenceStore::kInMemory)};
  core::GameManager gm;
  // With playcoin null the balance is taken from totalcoin, 250, while a null refrelCoin counts as
  // 0.
  StoredDetails d = StoreDetails(
      platform::Json::parse(
          DetailsJson({{"playcoin", "null"}, {"totalcoin", "250"}, {"refrelCoin", "null"}})),
      gm, prefs);
  ASSERT_TRUE(d.Complete());
  EXPECT_EQ(d.balance, 250);
  EXPECT_EQ(gm.TotalCoins, 250);
  EXPECT_EQ(d.referralCoin, 0);
  // The call sets neither the winnings, the bot switch nor the stakes, so these expected values
  // rest on the defaults in DetailsJson and change with them.
  EXPECT_EQ(d.winCoin, 40);
  EXPECT_EQ(d.botStatus, 1);
  EXPECT_EQ(d.stakes, (std::vector<core::Rupees>{5, 10, 25}));
  EXPECT_EQ(prefs.GetString(keys::kRefrelCoin), "0");
  EXPECT_EQ(prefs.GetInt(keys::kTotalWin), 4);

  // The balance of 90 is readable and comes before the bot switch, so it is returned and replaces
  // the stored 250 even though the storing then stops.
  d = StoreDetails(platform::Json::parse(DetailsJson({{"playcoin", "90"}}, {{"bot_status", "?"}},
                                                     R"([{"entry_fee":"x"}])")),
                   gm, prefs);
  EXPECT_EQ(d.outcome, StoredDetails::Outcome::kStopped);
  EXPECT_EQ(d.balance, 90);
  EXPECT_EQ(prefs.GetInt(keys::kCoins), 90);
  // The first answer gave 1 here, stakes of 5, 10 and 25, and winnings of 40; none of them may
  // carry over into the new result.
  EXPECT_FALSE(d.botStatus);
  EXPECT_FALSE(d.stakes) << "the storing stopped before the stake list";
  EXPECT_FALSE(d.winCoin);

  // An unreadable stake list on its own does not stop the storing. The flag marks a list that was
  // reached but could not be used, unlike the one before, which was never reached.
  d = StoreDetails(platform::Json::parse(DetailsJson({}, {}, R"([{"entry_fee":"x"}])")), gm, prefs);
  EXPECT_TRUE(d.Complete());
  EXPECT_FALSE(d.stakes);
  EXPECT_TRUE(d.stakesMalformed);
}

}  // namespace
}  // namespace home
