// The login scene "Authentication": login, registration and OTP panels, the
// message box, the loading window and the resend countdown.
//
// The backend makes, sends and checks the OTP: "api/mobile/checkuser" (with
// "mode") starts a send when the flow goes on, "api/mobile/resendotp" sends a
// new code, "api/mobile/verifyotp" checks the typed one and returns the player
// and a session token (or, for a new number, a registration token that only
// "api/mobile/registration" of that number accepts). The code is never on the
// device before the player types it, and never logged. A login ends by storing
// "PID", "g_name", "N", the session token and "pavixlogin" = 1, then "Home".
//
// One countdown (the resend button's own text) runs from every code that went out,
// and the button takes taps only once it shows "Resend". A wrong code says how many
// tries the backend still allows; after the last, only a new code helps. Registering
// needs the terms, the player's word of being 18 or older, and a name the backend's
// rule accepts (checked here first, with the backend's words).
//
// Every message goes to the message box, titled "Alert..!" unless named, after
// the loading window is hidden. A request whose answer is unusable ends its
// handling and takes the loading window away, so the screen is never left
// blocked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json_reader.h"
#include "platform/task.h"
#include "platform/ui/scene_controller.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class SceneManager;
}  // namespace ui

namespace auth {

// The message for a mobile number that cannot be sent, or nullopt when it is
// ten digits.
std::optional<std::string> MobileNumberProblem(std::string_view number);

class AuthenticationController : public ui::SceneController {
 public:
  static constexpr const char* kSceneName = "Authentication";
  static constexpr double kResendSeconds = 60.0;
  static constexpr std::string_view kAlertTitle = "Alert..!";
  static constexpr std::string_view kNoTriesLeft = "Too many wrong codes: ask for a new one";
  static constexpr std::string_view kConfirmAdult = "Please confirm you are 18 or older";

  explicit AuthenticationController(start::ScreenServices services)
      : services_(std::move(services)) {}
  static void Register(ui::SceneManager& scenes, const start::ScreenServices& services);

  void Open() override;

  // Screen actions.
  void Login();
  void Signup();
  void VerifyOTP();
  void ReSendSMS();
  void ContactUS();
  void OpenTerms();
  void OpenPrivacy();
  void ShowLoginPanel();
  void ShowSignupPanel();
  // From the message for an unknown number: the registration panel with that number.
  void RegisterThisNumber();

  int publicmode = 1;        // 1 login flow, 2 registration flow
  std::string resendnumber;  // number the last code went to
  std::string username;      // name the check returned for a known number
  std::string playerid;
  double timercount = kResendSeconds;  // resend countdown, seconds
  bool resendcheck = true;             // the countdown is running

 private:
  platform::Task CheckUser(std::string number, int mode);
  platform::Task VerifyTask(std::string otp);
  platform::Task ResendTask();
  platform::Task ProceedRegister(std::string registrationToken);

  // After a check: the backend sent a code (OTP panel) or could not.
  void AfterSend(const platform::Json& answer, const std::string& number);
  void ShowOtpPanel(const std::string& number);
  void RestartCountdown();
  void FinishLogin(const std::string& id, const std::string& name, const std::string& token);
  void ShowMessage(std::string_view text) { ShowMessage(text, kAlertTitle); }
  void ShowMessage(std::string_view text, std::string_view title);
  void ShowTries(std::string_view text);
  void SetLoading(bool shown);
  void TickCountdown(platform::Duration dt);
  void OpenAddress(const std::string& address, std::string_view what);
  std::string TextOf(ui::Node* input) const;

  start::ScreenServices services_;
  ui::Node* Loginphone = nullptr;
  ui::Node* SignupPhone = nullptr;
  ui::Node* SignupName = nullptr;
  ui::Node* SingupEmail = nullptr;
  ui::Node* ReferralCode = nullptr;
  ui::Node* otpField = nullptr;
  ui::Node* check = nullptr;
  ui::Node* adultCheck_ = nullptr;  // "I am 18 or older"
  ui::Node* LoginWindow = nullptr;
  ui::Node* SignupWindow = nullptr;
  ui::Node* OTPWindow = nullptr;
  ui::Node* DialohBox = nullptr;
  ui::Node* Dialogtitle = nullptr;
  ui::Node* DilogDescription = nullptr;
  ui::Node* LoadingWindow = nullptr;
  ui::Node* Timer = nullptr;
  ui::Node* resentbtn = nullptr;
  ui::Node* otpHint_ = nullptr;
  ui::Node* otpTries_ = nullptr;        // tries left after a wrong code
  ui::Node* dialogRegister_ = nullptr;  // the message box's way to register
  bool triesOver_ = false;              // the code took its last wrong try
};

}  // namespace auth
