// The invite window: the player's referral code and what inviting a friend pays, and the
// invite shared through the share sheet. The amount named is the one the backend pays the
// referrer for a friend's sign-up ("ReferBonus", from the details answer), so the text
// promises what is paid. Before any details have come the code and the amount read 0 and
// the site name is empty; the texts are still built and shared.
#pragma once

#include <cstdint>
#include <string>

#include "core/pref_keys.h"
#include "platform/task.h"
#include "profile/share_controller.h"

namespace platform {
class MainLoop;
class PreferenceStore;
}  // namespace platform
namespace ui {
class Node;
}

namespace profile {

// The preference holding the amount paid to the referrer per friend (int, rupees).
inline constexpr std::string_view kReferBonusKey = core::pref_keys::kReferBonus;

class ShareWindowController {
 public:
  ShareWindowController(platform::MainLoop& loop, platform::PreferenceStore& prefs,
                        ui::Node& window, ShareSheet sheet, std::string downloadLink);

  void Shown();
  // The share button: builds `body`, waits for the end of the frame, shares it once (a
  // second tap while one is pending shares nothing more).
  void OnAndroidTextSharingClick();

  static std::string SubjectText(std::int64_t bonus, const std::string& site,
                                 const std::string& code);
  static std::string BodyText(std::int64_t bonus, const std::string& site, const std::string& code,
                              const std::string& downloadLink);

  std::string subject;
  std::string body;

 private:
  platform::Task ShareAndroidText();

  platform::PreferenceStore& prefs_;
  ui::Node& window_;
  ShareSheet sheet_;
  std::string downloadLink_;
  platform::TaskScope tasks_;
  bool pending_ = false;
};

// The invite reward label: "Earn " + the amount paid per friend + " coins".
class InviteRewardTextScript {
 public:
  static std::string Text(std::int64_t referBonus);
  static void Show(ui::Node& label, platform::PreferenceStore& prefs);
};

}  // namespace profile
