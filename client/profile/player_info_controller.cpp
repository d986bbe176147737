/*
 * Fills one panel of named nodes in two ways: Shown writes the stored details of the signed-in
 * player, while ShowPlayerInfo writes the name, picture and figures handed to it. Nodes are looked
 * up by name at each use, and a missing one is skipped. An edit starts in UpdateProfile, which
 * reads the inputs back from the panel, and goes on in SendUpdate, a coroutine that posts them and
 * puts the backend's message in the alert dialog. Both share sending_, which keeps a second
 * request from starting. Shown has to come before the fill methods, since it records the picture
 * they fall back to.
 */
#include "profile/player_info_controller.h"

#include <cmath>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace profile {

namespace {

// A missing position or a text that is not a number counts as 0, so a short list still gives
// usable sums.
long long Figure(const std::vector<std::string>& data, size_t i) {
  if (i >= data.size()) return 0;
  return platform::ParseInt(data[i]).value_or(0);
}

// Returns a reference, so the empty fallback is static and outlives the call; a found entry is
// valid only as long as `data` is.
const std::string& At(const std::vector<std::string>& data, size_t i) {
  static const std::string kEmpty;
  return i < data.size() ? data[i] : kEmpty;
}

}  // namespace

PlayerInfoController::PlayerInfoController(start::ScreenServices services, ui::Node& panel,
                                           std::function<void()> switchUser)
    : services_(std::move(services)),
      panel_(panel),
      switchUser_(std::move(switchUser)),
      tasks_(services_.backend->Http().Loop()) {}

// Keeps the first three and last four characters: "123456789012" (12 long) gets 12 - 7 = 5 X's and
// reads "123XXXXX9012". Shorter than 8 there is nothing between the two ends, and below 7 the
// unsigned subtraction would wrap.
std::string PlayerInfoController::MaskAccountNumber(const std::string& n) {
  if (n.size() < 8) return n;
  return n.substr(0, 3) + std::string(n.size() - 7, 'X') + n.substr(n.size() - 4);
}

// The zero test comes first because it also keeps the division from having 0 below the line. 1 won
// of 8 is 12.5, which rounds to "12%".
std::string PlayerInfoController::WinRate(long long played, long long won) {
  if (played == 0 || won == 0) return "0%";
  const double rate = static_cast<double>(won) / static_cast<double>(played) * 100.0;
  return std::to_string(static_cast<long long>(std::nearbyint(rate))) + "%";
}

void PlayerInfoController::Shown() {
  const core::StaticStrings& strings =
      services_.strings != nullptr ? *services_.strings : core::StaticStrings::Instance();
  if (!strings.isFourPlayerModeEnabled) {
    Show("FourPlayerWinsValue", false);
    Show("FourPlayerWinsText", false);
  }
  // Taken before any other picture is put in; FillProfileData returns to it when it is given a
  // null picture.
  if (ui::Node* avatar = panel_.FindNode("avatar")) defaultAvatar = avatar->picture;
  const platform::PreferenceStore& prefs = *services_.prefs;
  const std::string name = prefs.GetString(core::pref_keys::kPlayerName);
  if (ui::Node* n = panel_.FindNode("username")) n->text = name;
  SetText("playername2", name);
  if (ui::Node* n = panel_.FindNode("useremail"))
    n->text = prefs.GetString(core::pref_keys::kPlayerEmail);
  if (ui::Node* n = panel_.FindNode("userphone")) {
    n->text = prefs.GetString(core::pref_keys::kPlayerPhone);
    n->interactable = false;  // the verified number; the backend keeps it
  }
  Show("editProfileButton", true);
  Show("addFriendButton", false);
  ShowBankStatus();
}

void PlayerInfoController::ShowBankStatus() {
  const std::string& ac = services_.gameState->ac_no;
  ui::Node* status = panel_.FindNode("bankstatustext");
  // The text "null" is tested as well as the empty one, or it would be masked and shown as a
  // verified account.
  if (!ac.empty() && ac != "null") {
    SetText("bank_ac_no", MaskAccountNumber(ac));
    if (status != nullptr) {
      status->text = "Verified";
      status->text_style.color = ui::Color{0x2E, 0xB8, 0x4B, 255};
    }
  } else {
    SetText("bank_ac_no", "Please fill your bank details");
    if (status != nullptr) {
      status->text = "Unverified";
      status->text_style.color = ui::Color{0xE0, 0x3C, 0x31, 255};
    }
  }
}

void PlayerInfoController::FillProfileData(core::Image avatarSprite, const std::string& name,
                                           const std::vector<std::string>& data) {
  if (ui::Node* avatar = panel_.FindNode("avatar"))
    avatar->picture = avatarSprite ? avatarSprite : defaultAvatar;
  // Shows the first word: "Asha Rao" gives "Asha". Without a blank, find returns npos and the
  // whole name stays.
  SetText("playername", name.substr(0, name.find(' ')));
  // Wins are the sum of positions 3 and 4, and position 5 is the divisor of the rate: "4", "1" and
  // "10" show 5 games won and 50%.
  const long long two = Figure(data, 3);
  const long long four = Figure(data, 4);
  SetText("GamesPlayedValue", At(data, 1));
  SetText("GamesWonValue", std::to_string(two + four));
  SetText("TwoPlayerWinsValue", At(data, 3));
  SetText("FourPlayerWinsValue", At(data, 4));
  SetText("WinRateValue", WinRate(Figure(data, 5), two + four));
}

void PlayerInfoController::ShowPlayerInfo(core::Image avatarSprite, const std::string& name,
                                          const std::vector<std::string>& data) {
  FillProfileData(std::move(avatarSprite), name, data);
  Show("editProfileButton", false);
  Show("addFriendButton", true);
}

void PlayerInfoController::UpdateProfile() {
  if (sending_) return;
  const std::string name = Input("username");
  const std::string email = Input("useremail");
  const std::string phone = Input("userphone");
  if (name.empty() || email.empty() || phone.empty()) {
    SetText("alertdialogtext", "Please fill all details");
    Show("AlertDialog", true);
    return;
  }
  // Set before the task starts, because SendUpdate clears it; setting it afterwards could undo
  // that and block later edits.
  sending_ = true;
  tasks_.Start(SendUpdate(name, email, phone));
}

// The texts are taken by value: the coroutine outlives UpdateProfile's locals, and references to
// them would dangle after the first suspension.
platform::Task PlayerInfoController::SendUpdate(std::string name, std::string email,
                                                std::string phone) {
  platform::FormFields form = services_.backend->PlayerForm();
  form.emplace_back("username", std::move(name));
  form.emplace_back("useremail", std::move(email));
  form.emplace_back("userphone", std::move(phone));
  std::optional<backend::BackendAnswer> a =
      co_await services_.backend->Post("api/player/updateprofile", std::move(form), tasks_.Ref());
  // Cleared ahead of the early returns, so a failed update can be tried again.
  sending_ = false;
  if (!a) co_return;
  if (!a->ok || !a->json) {
    platform::Log::Error("Profile update failed");
    co_return;
  }
  // The member as JSON text: a text value shows within quotation marks.
  const platform::Json* message = a->json->contains("message") ? &(*a->json)["message"] : nullptr;
  SetText("alertdialogtext", message != nullptr ? message->dump() : "null");
  Show("AlertDialog", true);
}

void PlayerInfoController::logout() {
  if (switchUser_) switchUser_();
}

void PlayerInfoController::SetText(const char* node, const std::string& text) {
  if (ui::Node* n = panel_.FindNode(node)) n->text = text;
}

void PlayerInfoController::Show(const char* node, bool shown) {
  if (ui::Node* n = panel_.FindNode(node)) n->visible = shown;
}

// A missing input reads as empty, so UpdateProfile asks for all details instead of sending a blank
// one.
std::string PlayerInfoController::Input(const char* node) const {
  ui::Node* n = panel_.FindNode(node);
  return n != nullptr ? n->text : std::string();
}

}  // namespace profile
