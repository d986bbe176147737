// The app's configuration constants and deployment addresses.
//
// The texts, lists and keys are fixed here. The three addresses come from
// platform::Settings (settings file + environment, never built in); the stake
// list `bidValues` starts with its default and is replaced at run time by the
// backend's list. One instance per device: the app's is Instance(), built on first
// use from the settings file named by LB_SETTINGS and the environment; the default
// constructor gives the documented defaults. Multi-device tests make one per device.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "core/pref_keys.h"
#include "platform/settings.h"

namespace core {

class StaticStrings {
 public:
  // Addresses from the default settings (the local services).
  StaticStrings();
  explicit StaticStrings(const platform::Settings& settings);

  static StaticStrings& Instance();

  // Replaces the stakes offered as tables. An empty list, one longer than
  // kMaxBidValues or one with a stake of 0 or less leaves them as they are
  // (and returns false).
  // `prizes`, when given, are the first prizes of each stake's tables, in the same order; a
  // list of another length is dropped (the prizes are then unknown, shown as none).
  static constexpr std::size_t kMaxBidValues = 50;
  struct TablePrize {
    Rupees two = 0;   // first prize at a two-seat table; 0: unknown
    Rupees four = 0;  // at a four-seat table
  };
  bool ReplaceBidValues(std::vector<Rupees> values, std::vector<TablePrize> prizes = {});
  // The first prize of the stake at `index` (0 when unknown).
  Rupees FirstPrize(std::size_t index, bool fourSeats) const;

  // --- Deployment settings
  platform::Settings settings;  // all addresses and keys; secrets stay here
  std::string baseURL;          // backend base address, ends in "/"
  std::string paymentURl;       // payment web site, ends in "/"
  std::string ShareApkLink;     // app download page

  // --- Run-time values
  std::vector<Rupees> bidValues{5, 10, 15, 20};  // stakes offered as tables
  std::vector<TablePrize> bidPrizes;             // by stake, as the backend gave them
  bool isFourPlayerModeEnabled = true;           // false hides the four-player entry points
  bool hideCoinsTabInShop = false;

  // --- Constants
  static constexpr std::string_view AndroidPackageName = "com.ludo.tarnfield";
  static constexpr std::string_view ShareScreenShotText =
      "I finished game in Ludo Brisk. It's my score :-) Join me and download Ludo Brisk:";
  static constexpr std::array<std::string_view, 11> bidValuesStrings = {
      "500", "2000", "10k", "50k", "250k", "1M", "2M", "5M", "6M", "8M", "9M"};
  static constexpr int disconnectTimeoutLong = 180;  // seconds
  static constexpr int rewardCoinsForFriendInvite = 10;
  static constexpr int initCoinsCountGuest = 10;
  static constexpr int initCoinsCountFacebook = 10;

  // Settings keys in the preference store; 1 means switched off. Sound and
  // music share one key, so they share one stored value.
  static constexpr std::string_view SoundsKey = pref_keys::kEnableSounds;
  static constexpr std::string_view MusicKey = pref_keys::kEnableSounds;
  static constexpr std::string_view VibrationsKey = pref_keys::kEnableVibrations;
  static constexpr std::string_view NotificationsKey = pref_keys::kEnableNotifications;
  static constexpr std::string_view FriendsRequestesKey = pref_keys::kEnableFriendsRequestes;
  static constexpr std::string_view PrivateRoomKey = pref_keys::kEnablePrivateRoomRequestes;

  static constexpr std::array<std::string_view, 6> chatNames = {"Motivate", "Emoticons", "Cheers",
                                                                "Gags",     "Laughing",  "Talking"};
  static constexpr std::array<int, 6> chatPrices = {10, 10, 10, 10, 10, 10};
  static constexpr std::array<int, 5> emojisPrices = {10, 10, 10, 10, 10};
  // The messages of each chat pack, in the order of chatNames.
  static constexpr std::array<std::array<std::string_view, 6>, 6> chatMessagesExtended = {{
      {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
       "You can win now!", "You're great!"},
      {":)", ":(", ":o", ";D", ":P", ":|"},
      {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
       "That was amazing"},
      {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
      {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
      {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
  }};

  // "market://details?id=" + AndroidPackageName: the rate-the-app link.
  static std::string StoreLink();
  // The text shared with a result screenshot: the share text, a blank, the
  // backend base address and the package name.
  std::string ScreenShotShareText() const;
};

}  // namespace core
