// The stored preferences as the app uses them: a fresh install, a balance key
// written with several types, and the clear on logout.
#include "core/pref_keys.h"

#include <gtest/gtest.h>

#include "core/device_identifier.h"
#include "platform/preference_store.h"

namespace core {
namespace {

namespace keys = pref_keys;

TEST(PrefKeys, FreshInstallReadsLoggedOut) {
  platform::PreferenceStore store(std::string(platform::PreferenceStore::kInMemory));
  EXPECT_EQ(store.GetString(keys::kPID), "");
  EXPECT_EQ(store.GetInt(keys::kPavixLogin), 0);
  EXPECT_EQ(store.GetString(keys::kN, "Guest123"), "Guest123");
  EXPECT_EQ(store.GetInt(keys::kMW, 50), 50);
  EXPECT_EQ(store.GetInt(keys::kEnableSounds), 0);  // absent: sound on
}

// Setting a key replaces both its value and its type. A read through another type's getter does no
// conversion: the text "36" isn't parsed, and the caller's default comes back.
TEST(PrefKeys, PrizeWrittenAsTextThenReadAsIntegerYieldsTheDefault) {
  platform::PreferenceStore store(std::string(platform::PreferenceStore::kInMemory));
  store.SetInt(keys::kWINAMT, 36);
  store.SetString(keys::kWINAMT, "36");
  EXPECT_EQ(store.GetInt(keys::kWINAMT, 0), 0);
  EXPECT_EQ(store.GetString(keys::kWINAMT), "36");
  store.SetFloat(keys::kCoins, 480.0);
  // The default is -1 so that a fallback can be told from a stored 480 truncated to an integer.
  EXPECT_EQ(store.GetInt(keys::kCoins, -1), -1);
  EXPECT_EQ(store.TypeOf(keys::kCoins), platform::PreferenceStore::ValueType::kFloat);
}

// DeleteAll spares no key, so counters unrelated to the login go back to whatever default the
// reader passes: the stored 8 is read as 1 here.
TEST(PrefKeys, LogoutClearAlsoResetsTheGameCounters) {
  platform::PreferenceStore store(std::string(platform::PreferenceStore::kInMemory));
  store.SetString(keys::kPID, "1234");
  store.SetInt(keys::kGamesPlayed, 8);
  store.SetInt(keys::kGameRated, 1);
  store.DeleteAll();
  EXPECT_EQ(store.GetInt(keys::kGamesPlayed, 1), 1);
  EXPECT_EQ(store.GetInt(keys::kGameRated, 0), 0);
  EXPECT_EQ(store.GetString(keys::kPID), "");
}

// The first call writes the identifier under kDeviceToken, and the second returns that stored
// text.
TEST(PrefKeys, DeviceIdentifierIsMadeOnceAndKept) {
  platform::PreferenceStore store(std::string(platform::PreferenceStore::kInMemory));
  const std::string id = DeviceIdentifier(store);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(store.GetString(keys::kDeviceToken), id);
  EXPECT_EQ(DeviceIdentifier(store), id);
  // Each in-memory store is separate. An identifier computed from the machine alone would repeat
  // here, so this requires a fresh one per store.
  platform::PreferenceStore other(std::string(platform::PreferenceStore::kInMemory));
  EXPECT_NE(DeviceIdentifier(other), id);
}

}  // namespace
}  // namespace core
