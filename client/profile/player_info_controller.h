// The profile panel: the player's name, contact data, game figures, win rate and bank state,
// and the edit of name and e-mail sent to the backend. The mobile number is shown but is the
// verified one: the backend refuses to change it. Another player's card is the same panel
// with the edit hidden and the add-friend control shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
}

namespace profile {

class PlayerInfoController {
 public:
  // `panel` holds the elements by their names; `switchUser` signs the player out (the
  // matchmaking controller's switch of user).
  PlayerInfoController(start::ScreenServices services, ui::Node& panel,
                       std::function<void()> switchUser);

  // When shown: the four-seat figures hidden when that mode is off, the current picture kept
  // as the default, the inputs filled from the stored details, the bank state shown.
  void Shown();
  // The bank state from GameManager.ac_no: absent, empty or "null" is no bank.
  void ShowBankStatus();
  void FillProfileData(core::Image avatarSprite, const std::string& name,
                       const std::vector<std::string>& data);
  void ShowPlayerInfo(core::Image avatarSprite, const std::string& name,
                      const std::vector<std::string>& data);
  // Sends the edit once: a second tap while it is under way sends nothing.
  void UpdateProfile();
  void logout();

  static std::string MaskAccountNumber(const std::string& accountNumber);
  // "38%" from played 8 and won 3 (halves to the even neighbour); "0%" when either is 0.
  static std::string WinRate(long long played, long long won);

  bool Sending() const { return sending_; }
  core::Image defaultAvatar;

 private:
  platform::Task SendUpdate(std::string name, std::string email, std::string phone);
  void SetText(const char* node, const std::string& text);
  void Show(const char* node, bool shown);
  std::string Input(const char* node) const;

  start::ScreenServices services_;
  ui::Node& panel_;
  std::function<void()> switchUser_;
  platform::TaskScope tasks_;
  bool sending_ = false;
};

}  // namespace profile
