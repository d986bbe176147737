/*
 * Runs the phone number sign-in, from the typed number to a stored session. Login and Signup check
 * their input here and start CheckUser; when a code went out, AfterSend opens the OTP panel, and
 * VerifyTask then finishes the login or, for a new number, goes on to ProceedRegister. Requests
 * are coroutines on the scene's task scope, and later steps rely on what earlier ones left:
 * publicmode names the flow, resendnumber the number the code belongs to. Successful paths meet in
 * FinishLogin, which stores the session, reconnects the room service and loads Home.
 */
#include "auth/authentication_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "backend/backend_client.h"
#include "core/device_identifier.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/room_controller.h"
#include "names/player_name.h"
#include "platform/address_opener.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace auth {

namespace keys = core::pref_keys;
using platform::Log;

namespace {

constexpr std::string_view kSendFailedTitle = "OTP Sending Failed";
constexpr std::string_view kSendFailedText = "Error sending SMS, Please Try After Sometimes";

// What the player reads when no code went out: the backend's limits say so in
// words of their own, anything else is the gateway's failure.
std::string SendFailedText(std::string_view backend_error) {
  // The backend's words are matched whole, so an empty or unknown error ends in the general text.
  if (backend_error == "Please Wait") return "A code was sent a moment ago: ask again in a minute";
  if (backend_error == "Too Many Requests") return "Too many codes asked for: try again later";
  return std::string(kSendFailedText);
}

// "4 tries left", "1 try left".
std::string TriesLeftText(int left) {
  return "Wrong code: " + std::to_string(left) + (left == 1 ? " try left" : " tries left");
}

// True for an empty string too, so callers test the length or emptiness themselves.
bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> MobileNumberProblem(std::string_view number) {
  if (number.empty()) return "Please Enter PhoneNumber";
  // Nothing is trimmed: 98765 43210 typed with its space has 11 characters and is refused, as is a
  // number with a country code.
  if (number.size() != 10 || !AllDigits(number)) return "Please Enter 10 Digit Phone Number";
  return std::nullopt;
}

void AuthenticationController::Register(ui::SceneManager& scenes,
                                        const start::ScreenServices& services) {
  // The services are captured by value, since the factory runs later, when the caller's reference
  // may be gone; each controller gets its own copy.
  scenes.Register(kSceneName,
                  [services] { return std::make_unique<AuthenticationController>(services); });
}

// Looks the nodes up once by name and keeps plain pointers. A node may be absent from the scene,
// which is why uses of these pointers test for null.
void AuthenticationController::Open() {
  Loginphone = FindNode("Loginphone");
  SignupPhone = FindNode("SignupPhone");
  SignupName = FindNode("SignupName");
  SingupEmail = FindNode("SingupEmail");
  ReferralCode = FindNode("ReferralCode");
  otpField = FindNode("otpField");
  check = FindNode("check");
  LoginWindow = FindNode("LoginWindow");
  SignupWindow = FindNode("SignupWindow");
  OTPWindow = FindNode("OTPWindow");
  DialohBox = FindNode("DialohBox");
  Dialogtitle = FindNode("Dialogtitle");
  DilogDescription = FindNode("DilogDescription");
  LoadingWindow = FindNode("LoadingWindow");
  Timer = FindNode("Timer");
  resentbtn = FindNode("resentbtn");
  otpHint_ = FindNode("OtpHint");
  otpTries_ = FindNode("OtpTries");
  adultCheck_ = FindNode("adultCheck");
  dialogRegister_ = FindNode("DialogRegister");

  // Ties a node's tap to a member function; a name that is not found is skipped. The tap handler
  // copies the member pointer, as it outlives this call.
  auto on = [this](const char* name, void (AuthenticationController::*action)()) {
    if (ui::Node* n = FindNode(name)) n->on_tap = [this, action] { (this->*action)(); };
  };
  on("LoginButton", &AuthenticationController::Login);
  on("SignupButton", &AuthenticationController::Signup);
  on("VerifyButton", &AuthenticationController::VerifyOTP);
  on("resentbtn", &AuthenticationController::ReSendSMS);
  on("DialogRegister", &AuthenticationController::RegisterThisNumber);
  on("ContactUsButton", &AuthenticationController::ContactUS);
  on("TermsLink", &AuthenticationController::OpenTerms);
  on("PrivacyLink", &AuthenticationController::OpenPrivacy);
  on("ToSignup", &AuthenticationController::ShowSignupPanel);
  on("ToLogin", &AuthenticationController::ShowLoginPanel);
  if (ui::Node* back = FindNode("OtpBack")) {
    // Returns to the form the code was asked from, which publicmode remembers.
    back->on_tap = [this] { publicmode == 2 ? ShowSignupPanel() : ShowLoginPanel(); };
  }
  if (ui::Node* ok = FindNode("DialogOk")) {
    ok->on_tap = [this] {
      if (DialohBox != nullptr) DialohBox->visible = false;
    };
  }
  if (Loginphone != nullptr) Loginphone->on_submit = [this](const std::string&) { Login(); };
  if (otpField != nullptr) otpField->on_submit = [this](const std::string&) { VerifyOTP(); };

  ShowLoginPanel();
  SetLoading(false);
  // Must come before the sign-out notice, because ShowMessage opens this same box.
  if (DialohBox != nullptr) DialohBox->visible = false;
  // Signed out by the backend: say why, with the texts a check of the number would show.
  const std::string notice = services_.backend->TakeSignOutNotice();
  if (notice == "User Banned") ShowMessage("User Banned!");
  if (notice == "User Used Diffrent Device") ShowMessage("User Used Diffrent Device");
  // Registered once for the scene; TickCountdown returns at once while no countdown runs, so new
  // codes need no new callback.
  Loop().OnFrame([this](platform::Duration dt) { TickCountdown(dt); }, Ref());
}

std::string AuthenticationController::TextOf(ui::Node* input) const {
  // A missing field reads as empty, which the input checks then refuse like a field left blank.
  return input != nullptr ? input->text : std::string();
}

void AuthenticationController::ShowLoginPanel() {
  if (LoginWindow != nullptr) LoginWindow->visible = true;
  if (SignupWindow != nullptr) SignupWindow->visible = false;
  if (OTPWindow != nullptr) OTPWindow->visible = false;
}

void AuthenticationController::ShowSignupPanel() {
  if (LoginWindow != nullptr) LoginWindow->visible = false;
  if (SignupWindow != nullptr) SignupWindow->visible = true;
  if (OTPWindow != nullptr) OTPWindow->visible = false;
}

void AuthenticationController::RegisterThisNumber() {
  if (DialohBox != nullptr) DialohBox->visible = false;
  // Carries the number over so the player need not type it again. It is checked afresh by Signup.
  if (SignupPhone != nullptr) SignupPhone->text = TextOf(Loginphone);
  ShowSignupPanel();
}

void AuthenticationController::ShowOtpPanel(const std::string& number) {
  if (LoginWindow != nullptr) LoginWindow->visible = false;
  if (SignupWindow != nullptr) SignupWindow->visible = false;
  if (otpHint_ != nullptr) otpHint_->text = "Code sent by SMS to +91 " + number;
  if (OTPWindow != nullptr) OTPWindow->visible = true;
}

void AuthenticationController::ShowTries(std::string_view text) {
  if (otpTries_ != nullptr) otpTries_->text = std::string(text);
}

void AuthenticationController::ShowMessage(std::string_view text, std::string_view title) {
  // Callers that end in a message rely on this and do not hide the loading window themselves.
  SetLoading(false);
  // Hidden for every message; CheckUser shows it again after its call, so that order matters.
  if (dialogRegister_ != nullptr) dialogRegister_->visible = false;
  if (Dialogtitle != nullptr) Dialogtitle->text = std::string(title);
  if (DilogDescription != nullptr) DilogDescription->text = std::string(text);
  if (DialohBox != nullptr) DialohBox->visible = true;
}

void AuthenticationController::SetLoading(bool shown) {
  if (LoadingWindow != nullptr) LoadingWindow->visible = shown;
}

void AuthenticationController::Login() {
  // Read after the code check by VerifyTask, and by the OTP panel's back button.
  publicmode = 1;
  const std::string number = TextOf(Loginphone);
  if (std::optional<std::string> problem = MobileNumberProblem(number)) {
    ShowMessage(*problem);
    return;
  }
  SetLoading(true);
  Tasks().Start(CheckUser(number, 1));
}

void AuthenticationController::Signup() {
  // A missing checkbox counts as not ticked, so registration cannot go on without the consent. The
  // same holds for the age box below.
  if (check == nullptr || !check->on) {
    ShowMessage("Please Accept Terms & Condition");
    return;
  }
  if (adultCheck_ == nullptr || !adultCheck_->on) {
    ShowMessage(kConfirmAdult);
    return;
  }
  publicmode = 2;
  const std::string number = TextOf(SignupPhone);
  if (number.empty() || TextOf(SignupName).empty() || TextOf(SingupEmail).empty()) {
    ShowMessage("Please Fill All Details");
    return;
  }
  std::string why;
  // Only the verdict is used here, before any code is asked for, so a refused name costs no SMS.
  // ProceedRegister cleans the name again, as the field can still change.
  if (!names::CleanPlayerName(TextOf(SignupName), &why)) {
    ShowMessage(why);
    return;
  }
  if (std::optional<std::string> problem = MobileNumberProblem(number)) {
    ShowMessage(*problem);
    return;
  }
  SetLoading(true);
  Tasks().Start(CheckUser(number, 2));
}

// Takes the number by value, because the coroutine outlives the caller's local string. The mode
// comes along too, so the answer is read for the flow that asked, even if publicmode has changed
// meanwhile.
platform::Task AuthenticationController::CheckUser(std::string number, int mode) {
  // (Forms are built before the co_await: g++ 12 miscompiles braced lists inside one.)
  platform::FormFields form = {{"mobilenumber", number}, {"mode", std::to_string(mode)}};
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/mobile/checkuser", std::move(form), Tasks().Ref(), backend::Auth::kNone);
  // With no answer at all, the task ends without touching a node or member.
  if (!a) co_return;
  // A body of five characters or fewer, such as {}, counts as unusable even if it parses.
  if (!a->ok || a->text.size() <= 5 || !a->json) {
    SetLoading(false);
    co_return;
  }
  const std::string message = platform::ReadTextOr(*a->json, "message", "");
  // An unknown number is the good case for registration and a dead end for login; for a known
  // number, below, it is the other way round.
  if (message == "User Not Exist !") {
    SetLoading(false);
    if (mode == 2) {
      AfterSend(*a->json, number);
    } else {
      ShowMessage("User Not Exist !");
      // After ShowMessage, which hides this button.
      if (dialogRegister_ != nullptr) dialogRegister_->visible = true;
    }
  } else if (message == "User Already Exist !") {
    SetLoading(false);
    if (mode == 2) {
      ShowMessage("This Mobile Number Already in Use..!");
    } else {
      // Kept for VerifyTask, whose own answer may come without a name.
      username = platform::ReadTextOr(*a->json, "playername", "");
      AfterSend(*a->json, number);
    }
  } else if (message == "User Banned") {
    ShowMessage("User Banned!");
  } else if (message == "User Used Diffrent Device") {
    ShowMessage("User Used Diffrent Device");
  } else {
    SetLoading(false);
  }
}

void AuthenticationController::AfterSend(const platform::Json& answer, const std::string& number) {
  // From here on, checking, resending and registering use this number and not the input field,
  // which the player can still edit.
  resendnumber = number;
  // An answer without "otp_sent" counts as not sent, so the OTP panel opens only on a clear "1".
  if (platform::ReadTextOr(answer, "otp_sent", "0") != "1") {
    ShowMessage(SendFailedText(platform::ReadTextOr(answer, "otp_error", "")), kSendFailedTitle);
    return;
  }
  ShowOtpPanel(number);
  RestartCountdown();
}

void AuthenticationController::RestartCountdown() {
  // The backend refuses a new code within 60 s of the last one, so the
  // countdown starts again with every code that went out. A new code takes all
  // its tries, and the old one typed would only fail.
  timercount = kResendSeconds;
  resendcheck = true;
  // Lifts the block VerifyTask sets after the last wrong try.
  triesOver_ = false;
  ShowTries("");
  if (otpField != nullptr) otpField->text.clear();
  // A tick of zero length shows "60 Secs" and disables the button now, without waiting for the
  // next frame.
  TickCountdown(platform::Duration::zero());
}

void AuthenticationController::TickCountdown(platform::Duration dt) {
  if (!resendcheck) return;
  if (timercount > 0) {
    timercount -= platform::ToSeconds(dt);
    // Rounded up, so 42.3 s left shows 43. The lower bound matters when a long frame overshoots:
    // 0.5 s left minus a 2 s frame is -1.5, shown as 0.
    const int shown = std::max(0, static_cast<int>(std::ceil(timercount)));
    if (Timer != nullptr) Timer->text = std::to_string(shown) + " Secs";
    if (resentbtn != nullptr) resentbtn->interactable = false;
    // Wake when the shown second next changes.
    const double toNext = timercount - std::ceil(timercount) + 1.0;
    // At 42.3 the next change is 42.3 - 43 + 1 = 0.3 s away, when 42 is reached. The 1 ms floor
    // keeps a tiny remainder from asking for a wake at practically the current time.
    Loop().WakeBy(Loop().Now() + platform::Seconds(std::max(toNext, 0.001)));
  } else {
    timercount = 0;
    if (Timer != nullptr) Timer->text = "Resend";
    if (resentbtn != nullptr) resentbtn->interactable = true;
    // Ends the ticking until RestartCountdown sets it again, so the button stays enabled.
    resendcheck = false;
  }
}

void AuthenticationController::ReSendSMS() {
  // No number has been checked yet, so there is nothing to send again.
  if (resendnumber.empty()) return;
  SetLoading(true);
  Tasks().Start(ResendTask());
}

platform::Task AuthenticationController::ResendTask() {
  // Copied before the wait, as resendnumber may change meanwhile; the hint then names the number
  // this request was for.
  const std::string number = resendnumber;
  platform::FormFields form = {{"mobilenumber", number}};
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/mobile/resendotp", std::move(form), Tasks().Ref(), backend::Auth::kNone);
  if (!a) co_return;
  // A failed request and an answer without JSON both become an empty message, so they end in the
  // general failure text below. Unlike CheckUser, this task tells the player about them.
  const std::string message =
      a->ok && a->json ? platform::ReadTextOr(*a->json, "message", "") : std::string();
  if (message == "OTP Sent") {
    ShowOtpPanel(number);
    SetLoading(false);
    RestartCountdown();
    co_return;
  }
  SetLoading(false);
  ShowMessage(SendFailedText(message), kSendFailedTitle);
}

void AuthenticationController::VerifyOTP() {
  // Answered here without a request until a new code resets the flag.
  if (triesOver_) {
    ShowMessage(kNoTriesLeft);
    return;
  }
  const std::string otp = TextOf(otpField);
  // Five digits exactly, leading zeros included: anything else cannot match and
  // would only spend one of the code's tries.
  if (otp.size() != 5 || !AllDigits(otp) || resendnumber.empty()) {
    ShowMessage("OTP Verification Failed!");
    return;
  }
  SetLoading(true);
  // The loading window stays up through the check, and through ProceedRegister if that follows;
  // the handler that ends the chain takes it away.
  Tasks().Start(VerifyTask(otp));
}

platform::Task AuthenticationController::VerifyTask(std::string otp) {
  platform::PreferenceStore& prefs = *services_.prefs;
  // Uses the number the code was sent for, so editing the phone field afterwards cannot pair the
  // code with another number.
  platform::FormFields form = {{"mobilenumber", resendnumber},
                               {"otp", otp},
                               {"device_token", core::DeviceIdentifier(prefs)}};
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/mobile/verifyotp", std::move(form), Tasks().Ref(), backend::Auth::kNone);
  if (!a) co_return;
  if (!a->ok || !a->json) {
    SetLoading(false);
    co_return;
  }
  const platform::Json& j = *a->json;
  const std::string message = platform::ReadTextOr(j, "message", "");
  if (message == "OTP Verification Failed!") {
    // The backend says how many tries the code still takes (an older one says nothing).
    const std::string left_text = platform::ReadTextOr(j, "tries_left", "");
    // -1 stands for "not told", kept apart from 0, which locks the panel.
    int left = -1;
    // At most two digits and nothing else, so stoi can neither throw nor overflow. A text such as
    // "-1" or "100" leaves the count unknown.
    if (!left_text.empty() && left_text.size() <= 2 && AllDigits(left_text)) {
      left = std::stoi(left_text);
    }
    if (left == 0) {
      triesOver_ = true;
      if (otpField != nullptr) otpField->text.clear();
      ShowTries(kNoTriesLeft);
      ShowMessage(kNoTriesLeft);
      co_return;
    }
    // The text the player knows, and under it what is left (on the panel too, once
    // the message is closed).
    ShowTries(left > 0 ? TriesLeftText(left) : std::string());
    // With 2 tries left the box reads "OTP Verification Failed!" and below it "Wrong code: 2 tries
    // left"; with an unknown count, the first line alone.
    ShowMessage(left > 0 ? message + "\n" + TriesLeftText(left) : message);
    co_return;
  }
  if (message == "OTP Expired") {
    ShowMessage(message);
    co_return;
  }
  // Only the exact success text gets past this point, so the token and player id below come from a
  // verified code.
  if (message != "OTP Verified") {
    SetLoading(false);
    co_return;
  }
  const std::string token = platform::ReadTextOr(j, "token", "");
  playerid = platform::ReadTextOr(j, "playerid", "");
  const std::string name = platform::ReadTextOr(j, "playername", "");
  // An empty name must not wipe the one CheckUser stored.
  if (!name.empty()) username = name;
  // An id together with a token means an existing player, whichever flow was started. A token
  // alone is accepted only in the registration flow, where it permits the registration request and
  // is not stored as a session.
  if (!playerid.empty() && !token.empty()) {
    FinishLogin(playerid, username, token);
  } else if (publicmode == 2 && !token.empty()) {
    Tasks().Start(ProceedRegister(token));
  } else {
    ShowMessage("User Not Exist !");
  }
}

platform::Task AuthenticationController::ProceedRegister(std::string registrationToken) {
  platform::PreferenceStore& prefs = *services_.prefs;
  // Checked before the code was asked for; trimmed as the backend stores it.
  const std::string name = names::CleanPlayerName(TextOf(SignupName)).value_or(TextOf(SignupName));
  // The number the code was checked for, whatever the field holds by now.
  platform::FormFields form = {{"device_token", core::DeviceIdentifier(prefs)},
                               {"email", TextOf(SingupEmail)},
                               {"mobilenumber", resendnumber},
                               {"playername", name},
                               {"refer_code", TextOf(ReferralCode)},
                               {"adult", adultCheck_ != nullptr && adultCheck_->on ? "1" : "0"}};
  // Authorised by the token from the code check, moved because nothing below needs it; the session
  // token arrives in the answer.
  std::optional<backend::BackendAnswer> a = co_await services_.backend->PostWithToken(
      "api/mobile/registration", std::move(form), std::move(registrationToken), Tasks().Ref());
  if (!a) co_return;
  if (!a->ok || a->text.size() <= 5 || !a->json) {
    SetLoading(false);
    co_return;
  }
  const std::string message = platform::ReadTextOr(*a->json, "message", "");
  if (message == "User Created Successfully !") {
    const std::string id = platform::ReadTextOr(*a->json, "playerid", "");
    const std::string token = platform::ReadTextOr(*a->json, "token", "");
    // Success needs both values: a session stored without its player id or token would be half a
    // login, so nothing is stored.
    if (id.empty() || token.empty()) {
      SetLoading(false);
      co_return;
    }
    FinishLogin(id, name, token);
  } else if (message == "Invalid Refer Code") {
    ShowMessage("Invalid Refer Code");
  } else if (message == "Something is wrong") {
    // The backend's reason, when it gives one, under the text the player knows.
    const std::string why = platform::ReadTextOr(*a->json, "error", "");
    // The cast gives both branches of the choice the same type, std::string.
    ShowMessage(why.empty() ? std::string("Something is wrong!") : "Something is wrong!\n" + why);
  } else {
    SetLoading(false);
  }
}

void AuthenticationController::FinishLogin(const std::string& id, const std::string& name,
                                           const std::string& token) {
  platform::PreferenceStore& prefs = *services_.prefs;
  // VerifyTask passes the members themselves, so these two lines may assign a string to itself,
  // which leaves it unchanged.
  playerid = id;
  username = name;
  // Stored before the reconnect and the scene change, so code that reads the preferences from then
  // on finds the new player.
  prefs.SetString(keys::kPID, id);
  prefs.SetString(keys::kGName, name);
  prefs.SetString(keys::kN, name);
  prefs.SetString(keys::kSessionToken, token);
  prefs.SetInt(keys::kPavixLogin, 1);
  // The token goes to the log only in masked form.
  Log::Info("login: player " + id + " signed in (session " + platform::MaskSecret(token) + ")");
  // The room service takes the new identity at once (it was refused or another's).
  if (services_.gameState != nullptr) {
    // Skipped when no room controller is set, as sign-in does not depend on one. Disconnecting
    // first drops any connection made under the earlier identity.
    if (match::IRoomController* room = services_.gameState->playfabManager.Get()) {
      room->Disconnect();
      room->Connect();
    }
  }
  SetLoading(false);
  // Comes last, as leaving for Home ends this scene's use; nothing after it touches the nodes.
  Ui().Scenes().LoadScene("Home");
}

void AuthenticationController::OpenAddress(const std::string& address, std::string_view what) {
  // An address that is not configured is only logged; the player sees no message and the tap has
  // no effect.
  if (address.empty() || services_.opener == nullptr) {
    Log::Info(std::string(what) + ": no address set");
    return;
  }
  services_.opener->Open(address);
}

void AuthenticationController::ContactUS() { OpenAddress(services_.supportChatUrl, "contact us"); }
void AuthenticationController::OpenTerms() { OpenAddress(services_.termsUrl, "terms"); }
void AuthenticationController::OpenPrivacy() { OpenAddress(services_.privacyUrl, "privacy"); }

}  // namespace auth
