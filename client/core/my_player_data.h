// An inert player-data record kept for the chat and coin widgets.
//
// Nothing updates it and its getters return fixed values whatever is stored:
// the live balance is GameManager::TotalCoins. It only names a few preference
// keys as class constants.
#pragma once

#include <string>
#include <string_view>

namespace core {

class MyPlayerData {
 public:
  static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
  static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
  static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
  static constexpr std::string_view PlayerName = "PlayerName";
  static constexpr std::string_view CoinsKey = "Coins";
  static constexpr std::string_view ChatsKey = "Chats";
  static constexpr std::string_view EmojiKey = "Emoji";
  static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
  static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
  static constexpr std::string_view ReferCodeKey = "ReferCode";

  std::string AvlCoins = "0";
  std::string TotalEarnings = "0";
  std::string GamesPlayed = "0";
  std::string TwoPlayerWins = "0";
  std::string FourPlayerWins = "0";
  std::string PlayerNames;
  std::string LastUrl;

  int GetCoins() const { return 0; }
  int GetTotalEarnings() const { return 0; }
  int GetTwoPlayerWins() const { return 0; }
  int GetFourPlayerWins() const { return 0; }
  int GetPlayedGamesCount() const { return 0; }
  std::string GetAvatarIndex() const { return "0"; }
  std::string GetReferCode() const { return "0"; }
  std::string GetChats() const { return "0"; }
  std::string GetEmoji() const { return "0"; }
  std::string GetLastFortuneTime() const { return "0"; }
  std::string GetPlayerName() const { return " 0"; }
  void UpdateUserData() {}
};

}  // namespace core
