/*
 * Builds the invite texts from the stored referral code, bonus and site name, shows them in the
 * window and hands the message to the share sheet. Shown fills the labels; a tap on the share
 * button starts a coroutine that builds the body, waits and then shares. Both read the preferences
 * anew, so details that arrive between them are picked up by the share. pending_ covers the time
 * from the tap to the end of the wait.
 */
#include "profile/share_window_controller.h"

#include "core/pref_keys.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace profile {

ShareWindowController::ShareWindowController(platform::MainLoop& loop,
                                             platform::PreferenceStore& prefs, ui::Node& window,
                                             ShareSheet sheet, std::string downloadLink)
    : prefs_(prefs),
      window_(window),
      sheet_(std::move(sheet)),
      downloadLink_(std::move(downloadLink)),
      tasks_(loop) {}

std::string ShareWindowController::SubjectText(std::int64_t bonus, const std::string& site,
                                               const std::string& code) {
  return "Earn Bonus " + std::to_string(bonus) +
         " INR by inviting your friends to download and play this Game " + site +
         ". Bonus amount will be credited to your account when your friends signup using your "
         "invite code. " +
         code;
}

std::string ShareWindowController::BodyText(std::int64_t bonus, const std::string& site,
                                            const std::string& code,
                                            const std::string& downloadLink) {
  return "Earn Bonus " + std::to_string(bonus) +
         " INR by inviting your friends to download and play " + site +
         ". Bonus amount will be credited to your account when your friends signup using your "
         "invite code. " +
         code + " Download link :- " + downloadLink;
}

void ShareWindowController::Shown() {
  const std::string code = std::to_string(prefs_.GetInt(core::pref_keys::kReferCode, 0));
  const std::int64_t bonus = prefs_.GetInt(kReferBonusKey, 0);
  const std::string site = prefs_.GetString(core::pref_keys::kGameName);
  if (ui::Node* n = window_.FindNode("inviteCodeText")) n->text = code;
  if (ui::Node* n = window_.FindNode("Subject")) n->text = SubjectText(bonus, site, code);
}

void ShareWindowController::OnAndroidTextSharingClick() {
  if (pending_) return;
  // Set before the task starts, because ShareAndroidText is what clears it.
  pending_ = true;
  tasks_.Start(ShareAndroidText());
}

platform::Task ShareWindowController::ShareAndroidText() {
  const std::string code = std::to_string(prefs_.GetInt(core::pref_keys::kReferCode, 0));
  // Built before the wait, so the message holds the values as they were when the button was
  // tapped.
  body = BodyText(prefs_.GetInt(kReferBonusKey, 0), prefs_.GetString(core::pref_keys::kGameName),
                  code, downloadLink_);
  co_await tasks_.Wait(platform::Duration(0));  // the end of the frame
  // Cleared before the sheet is called, so the guard covers the wait alone and a new tap can share
  // again even if there is no sheet.
  pending_ = false;
  if (sheet_) sheet_("Share Via", "Invite Your Friends", body);
}

std::string InviteRewardTextScript::Text(std::int64_t referBonus) {
  return "Earn " + std::to_string(referBonus) + " coins";
}

// Writes the label once from the stored amount, 0 if none is stored; a later change needs another
// call.
void InviteRewardTextScript::Show(ui::Node& label, platform::PreferenceStore& prefs) {
  label.text = Text(prefs.GetInt(kReferBonusKey, 0));
}

}  // namespace profile
