// The login scene driven headless through its real screen code, against a
// backend on loopback that makes, sends and checks the codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "auth/authentication_controller.h"
#include "contract_backend.h"
#include "core/pref_keys.h"
#include "home/init_home.h"
#include "legal/legal_page.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "support/screen_rig.h"
#include "support/text_fit_check.h"

namespace auth {
namespace {

namespace keys = core::pref_keys;
using test_support::BackendUnderTest;
using test_support::ContractStub;
using test_support::ScreenRig;
using test_support::StubRequest;
using test_support::StubResponse;

// Ten digits, the length the login form asks for. Tests can share it because each one makes its
// own backend.
constexpr const char* kNumber = "9876543210";

// One device with the login and home scenes, pointed at `base_url`.
struct Device : ScreenRig {
  // Both scenes must be registered before a test loads either. The handler plays the app's part
  // when the backend refuses a session: it goes back to the login scene. It captures this, so a
  // Device must stay where it was built.
  explicit Device(const std::string& base_url) : ScreenRig(base_url) {
    AuthenticationController::Register(driver.Scenes(), services);
    home::InitHome::Register(driver.Scenes(), services);
    backend.onUnauthorized = [this] {
      driver.Scenes().LoadScene(AuthenticationController::kSceneName);
    };
  }
  // A failed ASSERT leaves only this function, not the test that called it; the test carries on
  // with the failure recorded. The same holds for the other void helpers here.
  void Open() { ASSERT_TRUE(driver.LoadScene(AuthenticationController::kSceneName)); }
  bool Shown(const char* node) { return driver.IsVisible(node); }
  // For what depends on a backend answer: it pumps until the node is visible and hands back Pump's
  // result, so callers assert on it.
  bool WaitShown(const char* node) {
    return Pump([&] { return Shown(node); });
  }
  bool WaitScene(const char* name) {
    return Pump([&] { return SceneName() == name; });
  }
  // The message box is up with this title and text.
  void ExpectMessage(const std::string& text, const std::string& title = "Alert..!") {
    // Checks the screen as it is now, without pumping. After a request, wait for DialohBox first;
    // messages from the form's own checks are up as soon as the button is tapped. The node names
    // are spelt as the scene spells them.
    EXPECT_TRUE(Shown("DialohBox"));
    EXPECT_FALSE(Shown("LoadingWindow"));
    EXPECT_EQ(driver.Text("Dialogtitle"), title);
    EXPECT_EQ(driver.Text("DilogDescription"), text);
  }
  // Does not empty the field first, so a test that enters a second code clears otpField itself.
  void EnterCode(const std::string& code) {
    ASSERT_TRUE(driver.Type("otpField", code));
    ASSERT_TRUE(driver.Tap("VerifyButton"));
  }
  // Returns once the button is tapped. The answer is still on its way, so the caller waits for the
  // window it expects.
  void StartLogin(const std::string& number) {
    Open();
    ASSERT_TRUE(driver.Type("Loginphone", number));
    ASSERT_TRUE(driver.Tap("LoginButton"));
  }
  // Fills in the whole form and ticks both boxes, so that the backend's answer decides what comes
  // next. An empty refer leaves the referral field untouched.
  void StartRegistration(const std::string& number, const std::string& name,
                         const std::string& email, const std::string& refer = "") {
    Open();
    ASSERT_TRUE(driver.Tap("ToSignup"));
    driver.Find("SignupName")->text = name;  // as if pasted: the field's own limit aside
    ASSERT_TRUE(driver.Type("SignupPhone", number));
    ASSERT_TRUE(driver.Type("SingupEmail", email));
    if (!refer.empty()) {
      ASSERT_TRUE(driver.Type("ReferralCode", refer));
    }
    ASSERT_TRUE(driver.Tap("check"));
    ASSERT_TRUE(driver.Tap("adultCheck"));
    ASSERT_TRUE(driver.Tap("SignupButton"));
  }
  // Signs in up to the OTP panel with the code the backend sent.
  std::string ReachOtpPanel(BackendUnderTest& server, const std::string& number) {
    StartLogin(number);
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // For the same reason a missing code becomes an empty string here.
    EXPECT_TRUE(WaitShown("OTPWindow"));
    return server.LastOtp(number).value_or("");
  }
};

// Never returns the code it is given: 11111 becomes 22222, and anything else becomes 11111. A
// random code therefore cannot make a wrong-code test pass by chance.
std::string WrongCode(const std::string& code) { return code == "11111" ? "22222" : "11111"; }

// Runs against the stand-in, or the real service when LB_API_BIN names it.
TEST(AuthenticationFlowTest, ANewPlayerRegistersAndThenSignsInOnAnotherDevice) {
  std::unique_ptr<BackendUnderTest> backend = test_support::MakeBackendUnderTest();
  ASSERT_TRUE(backend);
  // Created before the devices, so the check at the end covers everything they log.
  platform::ScopedLogCapture log;
  Device first(backend->BaseUrl());
  first.StartRegistration(kNumber, "Meera K", "meera@example.test");
  ASSERT_TRUE(first.WaitShown("OTPWindow"));
  EXPECT_FALSE(first.Shown("LoadingWindow"));
  const std::optional<std::string> code = backend->LastOtp(kNumber);
  ASSERT_TRUE(code);
  // Kept aside because LastOtp gives the second device's code once that one signs in.
  const std::string first_code = *code;
  first.EnterCode(*code);
  ASSERT_TRUE(first.WaitScene("Home"));
  EXPECT_FALSE(first.prefs.GetString(keys::kPID).empty());
  EXPECT_EQ(first.prefs.GetString(keys::kGName), "Meera K");
  // The name is stored under two keys, and both must hold it after a registration.
  EXPECT_EQ(first.prefs.GetString(keys::kN), "Meera K");
  EXPECT_EQ(first.prefs.GetInt(keys::kPavixLogin), 1);
  const std::string first_token = first.prefs.GetString(keys::kSessionToken);
  EXPECT_EQ(first_token.size(), 64u);
  // Home shows what the backend holds for the new account: its sign-up grant.
  ASSERT_TRUE(first.Pump([&] { return first.driver.Text("Coins") == "\xE2\x82\xB9 100"; }));
  EXPECT_EQ(first.driver.Text("PlayerName"), "Meera K");
  // The amount on screen and the one in the game state must agree.
  EXPECT_EQ(first.gameState.TotalCoins, 100);

  // A second device with its own preferences, against the same backend and the same number.
  Device other(backend->BaseUrl());
  other.StartLogin(kNumber);
  ASSERT_TRUE(other.WaitShown("OTPWindow"));
  // A wrong code first: the backend says how many tries are left.
  other.EnterCode(WrongCode(*backend->LastOtp(kNumber)));
  ASSERT_TRUE(other.WaitShown("DialohBox"));
  other.ExpectMessage("OTP Verification Failed!\nWrong code: 4 tries left");
  EXPECT_EQ(other.driver.Text("OtpTries"), "Wrong code: 4 tries left");
  ASSERT_TRUE(other.driver.Tap("DialogOk"));
  // The wrong code is still in the field, and typing would add to it.
  other.driver.Find("otpField")->text.clear();
  other.EnterCode(*backend->LastOtp(kNumber));
  ASSERT_TRUE(other.WaitScene("Home"));
  EXPECT_EQ(other.prefs.GetString(keys::kGName), "Meera K");
  EXPECT_EQ(other.prefs.GetInt(keys::kPavixLogin), 1);
  // Each sign-in gets its own token; the steps below rely on the old one no longer being accepted.
  EXPECT_NE(other.prefs.GetString(keys::kSessionToken), first_token);
  // Still 100: signing in again does not add a second grant.
  ASSERT_TRUE(other.Pump([&] { return other.driver.Text("Coins") == "\xE2\x82\xB9 100"; }));

  // The first device's session ended with that sign-in: its next request signs it out, and
  // the login screen says why.
  ASSERT_TRUE(first.driver.LoadScene("Home"));
  // Loading Home sends a request under the old token. The refusal runs onUnauthorized, which loads
  // the login scene.
  ASSERT_TRUE(first.WaitScene(AuthenticationController::kSceneName));
  ASSERT_TRUE(first.WaitShown("DialohBox"));
  first.ExpectMessage("User Used Diffrent Device");
  EXPECT_EQ(first.prefs.GetString(keys::kSessionToken), "");
  EXPECT_EQ(first.prefs.GetInt(keys::kPavixLogin), 0);
  // Signing the first device out must not touch the second one's login.
  EXPECT_EQ(other.prefs.GetInt(keys::kPavixLogin), 1);

  // Neither the codes nor the tokens ever reach the log.
  for (const std::string& secret : {first_code, *backend->LastOtp(kNumber), first_token,
                                    other.prefs.GetString(keys::kSessionToken)}) {
    // Checks both codes and both tokens, so a leak from either device or either step is caught.
    EXPECT_EQ(log.Text().find(secret), std::string::npos) << secret;
  }
}

// Runs a full registration, then reads the requests the stub recorded. The bodies are compared as
// whole strings, so a changed field order fails as surely as a wrong value.
TEST(AuthenticationTest, RegistrationSendsItsFieldsInOrderUnderTheRegistrationToken) {
  ContractStub backend;
  Device d(backend.BaseUrl());
  d.StartRegistration(kNumber, "Ravi", "ravi@example.test", "FRIEND1");
  ASSERT_TRUE(d.WaitShown("OTPWindow"));
  // The registration request is looked for only after Home is reached, so by then it has been sent
  // and answered.
  d.EnterCode(*backend.LastOtp(kNumber));
  ASSERT_TRUE(d.WaitScene("Home"));
  const std::string device = d.prefs.GetString(keys::kDeviceToken);
  ASSERT_EQ(device.size(), 32u);
  std::vector<StubRequest> sent = backend.Http().Requests();
  // Returns the first request to that target, or an empty one if there was none. A missing request
  // then fails the comparisons below instead of crashing the test.
  auto find = [&](const std::string& target) {
    for (const StubRequest& r : sent) {
      if (r.target == target) return r;
    }
    return StubRequest{};
  };
  EXPECT_EQ(find("/api/mobile/checkuser").body, "mobilenumber=9876543210&mode=2");
  EXPECT_EQ(find("/api/mobile/verifyotp").Field("device_token"), device);
  const StubRequest reg = find("/api/mobile/registration");
  // The @ of the address must arrive as %40, the referral code comes from the last argument above,
  // and adult=1 from the ticked box.
  EXPECT_EQ(reg.body, "device_token=" + device +
                          "&email=ravi%40example.test&mobilenumber=9876543210&playername=Ravi"
                          "&refer_code=FRIEND1&adult=1");
  EXPECT_FALSE(reg.Header("authorization").empty());
  // Registration carries a bearer token of its own, so it must differ from the session token
  // stored at the end.
  EXPECT_NE(reg.Header("authorization"), "Bearer " + d.prefs.GetString(keys::kSessionToken));
}

TEST(AuthenticationTest, ABadNumberGetsItsMessageAndNothingIsSent) {
  struct Case {
    const char* number;
    const char* message;
  };
  // Nothing, nine digits, ten characters that are not all digits, and eleven digits. The third row
  // would pass a check of the length alone.
  const Case cases[] = {
      {"", "Please Enter PhoneNumber"},
      {"987654321", "Please Enter 10 Digit Phone Number"},
      {"98765abcde", "Please Enter 10 Digit Phone Number"},
      {"98765432101", "Please Enter 10 Digit Phone Number"},
  };
  ContractStub backend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // A fresh device for each case, so no text or message is left from the one before.
    Device d(backend.BaseUrl());
    d.Open();
    d.driver.Find("Loginphone")->text = c.number;  // as if pasted past the digit filter
    ASSERT_TRUE(d.driver.Tap("LoginButton"));
    // No wait is needed: the form refuses the number during the tap.
    d.ExpectMessage(c.message);
    ASSERT_TRUE(d.driver.Tap("DialogOk"));
    EXPECT_FALSE(d.Shown("DialohBox"));
  }
  // The backend is shared by all the cases, so this one count shows that none of them sent
  // anything.
  EXPECT_EQ(backend.Http().RequestCount(), 0u);
}

// Each row breaks one rule and keeps the others, so the message can only come from that rule.
TEST(AuthenticationTest, RegistrationWantsTheTermsTheAgeEveryDetailAndAFittingName) {
  struct Case {
    bool terms;
    bool adult;
    std::string name;
    const char* email;
    const char* message;
  };
  // The 21-letter name is one over the limit; the test of names that register covers 20.
  const Case cases[] = {
      {false, true, "Ravi", "r@example.test", "Please Accept Terms & Condition"},
      {true, false, "Ravi", "r@example.test", "Please confirm you are 18 or older"},
      {true, true, "Ravi", "", "Please Fill All Details"},
      {true, true, std::string(21, 'R'), "r@example.test", "Name is longer than 20 characters"},
      {true, true, "   ", "r@example.test", "Name is empty"},
      {true, true, "Ra\tvi", "r@example.test", "Name has a control character"},
  };
  ContractStub backend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Device d(backend.BaseUrl());
    d.Open();
    ASSERT_TRUE(d.driver.Tap("ToSignup"));
    // Set directly, past the field's own limit, so that the check behind the button is what gets
    // tested.
    d.driver.Find("SignupName")->text = c.name;
    ASSERT_TRUE(d.driver.Type("SignupPhone", kNumber));
    ASSERT_TRUE(d.driver.Type("SingupEmail", c.email));
    if (c.terms) {
      ASSERT_TRUE(d.driver.Tap("check"));
    }
    if (c.adult) {
      ASSERT_TRUE(d.driver.Tap("adultCheck"));
    }
    ASSERT_TRUE(d.driver.Tap("SignupButton"));
    d.ExpectMessage(c.message);
  }
  // Counts over all the rows: a refused form must not reach the backend, not even to ask for a
  // code.
  EXPECT_EQ(backend.Http().RequestCount(), 0u);
}

// One and twenty characters register (the name trimmed as the backend keeps it).
TEST(AuthenticationTest, NamesOfOneToTwentyCharactersRegister) {
  for (const std::string& name : {std::string("R"), std::string(20, 'W')}) {
    SCOPED_TRACE(name);
    // A new backend for each name, since the same number cannot be registered twice.
    ContractStub backend;
    Device d(backend.BaseUrl());
    // With its two spaces the longer name is 22 characters, so it passes only if the name is
    // trimmed before it is measured.
    d.StartRegistration(kNumber, " " + name + " ", "w@example.test");
    ASSERT_TRUE(d.WaitShown("OTPWindow"));
    d.EnterCode(*backend.LastOtp(kNumber));
    ASSERT_TRUE(d.WaitScene("Home"));
    // The stored name is the trimmed one, without the spaces that were typed.
    EXPECT_EQ(d.prefs.GetString(keys::kGName), name);
  }
}

// The backend's refusal shows its reason under the text the player knows.
TEST(AuthenticationTest, ARefusedRegistrationSaysWhy) {
  ContractStub backend;
  // Replaces a single answer, that of the registration call. The number check and the code before
  // it get the stub's normal answers. The status is 200, so the screen must find the refusal in
  // the body.
  backend.OverrideOnce(
      "api/mobile/registration",
      StubResponse{
          200, R"({"message":"Something is wrong","error":"Name is longer than 20 characters"})",
          "application/json"});
  Device d(backend.BaseUrl());
  d.StartRegistration(kNumber, "Ravi", "r@example.test");
  ASSERT_TRUE(d.WaitShown("OTPWindow"));
  d.EnterCode(*backend.LastOtp(kNumber));
  ASSERT_TRUE(d.WaitShown("DialohBox"));
  // The first line is the answer's message with an exclamation mark added, the second its error
  // text.
  d.ExpectMessage("Something is wrong!\nName is longer than 20 characters");
  // The code was right, but a refused registration must not leave the player signed in.
  EXPECT_EQ(d.prefs.GetInt(keys::kPavixLogin), 0);
}

// A twenty-character name of wide letters stays inside its field: the field shows its end.
TEST(AuthenticationTest, ALongNameStaysInsideItsField) {
  ContractStub backend;
  Device d(backend.BaseUrl());
  d.Open();
  ASSERT_TRUE(d.driver.Tap("ToSignup"));
  // Typed and not set directly, so this also shows that the field lets all twenty letters in.
  ASSERT_TRUE(d.driver.Type("SignupName", std::string(20, 'W')));
  // The full name stays in the node even though its field is too narrow to show it all.
  EXPECT_EQ(d.driver.Text("SignupName"), std::string(20, 'W'));
  test_support::ExpectFitsAtItsSize(d.driver, *d.driver.Find("SignupName"));
}

TEST(AuthenticationTest, CheckAnswersShowTheirMessages) {
  struct Case {
    const char* what;
    bool known;
    bool banned;
    bool sms_fails;
    bool registering;
    const char* title;
    const char* message;
  };
  // The flags set up the backend for each row: known adds the player, banned bans the number,
  // sms_fails breaks the sending. The last flag picks the registration form over the login form.
  const Case cases[] = {
      {"login, unknown number", false, false, false, false, "Alert..!", "User Not Exist !"},
      {"registration, known number", true, false, false, true, "Alert..!",
       "This Mobile Number Already in Use..!"},
      {"banned", true, true, false, false, "Alert..!", "User Banned!"},
      {"gateway down", true, false, true, false, "OTP Sending Failed",
       "Error sending SMS, Please Try After Sometimes"},
  };
  // The backend's own limits are said as such.
  const std::pair<const char*, const char*> limits[] = {
      {"Please Wait", "A code was sent a moment ago: ask again in a minute"},
      {"Too Many Requests", "Too many codes asked for: try again later"},
  };
  for (const auto& [error, text] : limits) {
    SCOPED_TRACE(error);
    ContractStub backend;
    backend.AddPlayer(kNumber, "Asha", 50);
    // The answer says the player exists but no code went out, so the text shown must follow
    // otp_error and not message.
    backend.OverrideOnce("api/mobile/checkuser",
                         StubResponse{200,
                                      std::string(R"({"message":"User Already Exist !",)") +
                                          R"("otp_sent":"0","otp_error":")" + error + R"("})",
                                      "application/json"});
    Device d(backend.BaseUrl());
    d.StartLogin(kNumber);
    ASSERT_TRUE(d.WaitShown("DialohBox"));
    // The backend's short error is replaced by a sentence that tells the player when to try again.
    d.ExpectMessage(text, "OTP Sending Failed");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContractStub backend;
    // The setup must be done before the device sends its request.
    if (c.known) backend.AddPlayer(kNumber, "Asha", 50);
    if (c.banned) backend.Ban(kNumber);
    if (c.sms_fails) backend.FailSms();
    Device d(backend.BaseUrl());
    if (c.registering) {
      d.StartRegistration(kNumber, "Asha", "asha@example.test");
    } else {
      d.StartLogin(kNumber);
    }
    ASSERT_TRUE(d.WaitShown("DialohBox"));
    d.ExpectMessage(c.message, c.title);
    // Without a code on its way, the panel for entering it must stay closed.
    EXPECT_FALSE(d.Shown("OTPWindow"));
    // Holds for the failed gateway too: a message that could not be sent does not count.
    EXPECT_EQ(backend.SmsCount(kNumber), 0);
  }
}

TEST(AuthenticationTest, AWrongCodeKeepsTheOtpPanelAndSignsNobodyIn) {
  ContractStub backend;
  backend.AddPlayer(kNumber, "Asha", 50);
  Device d(backend.BaseUrl());
  d.StartLogin(kNumber);
  ASSERT_TRUE(d.WaitShown("OTPWindow"));
  const std::string code = *backend.LastOtp(kNumber);
  d.EnterCode(WrongCode(code));
  ASSERT_TRUE(d.WaitShown("DialohBox"));
  // Four left after one miss, so a code has five tries.
  d.ExpectMessage("OTP Verification Failed!\nWrong code: 4 tries left");
  EXPECT_EQ(d.driver.Text("OtpTries"), "Wrong code: 4 tries left");
  EXPECT_TRUE(d.Shown("OTPWindow"));
  EXPECT_EQ(d.prefs.GetInt(keys::kPavixLogin), 0);
  // Stronger than comparing with an empty string: the key was never written.
  EXPECT_FALSE(d.prefs.HasKey(keys::kSessionToken));
  // The right code still works afterwards.
  ASSERT_TRUE(d.driver.Tap("DialogOk"));
  // The wrong code is still there after the message is closed, so it is removed before the right
  // one is typed.
  d.driver.Find("otpField")->text.clear();
  d.EnterCode(code);
  ASSERT_TRUE(d.WaitScene("Home"));
}

TEST(AuthenticationTest, AnAnswerThatIsNotTheExpectedJsonEndsItsHandling) {
  // Three ways to miss the expected answer: not JSON at all, JSON without the fields, and JSON
  // with a message the screen does not know. All come with status 200, so only the body gives them
  // away.
  const char* bodies[] = {"<html>busy</html>", "{}", R"({"message":"Maintenance"})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    ContractStub backend;
    backend.AddPlayer(kNumber, "Asha", 50);
    backend.OverrideOnce("api/mobile/checkuser", StubResponse{200, body, "text/html"});
    Device d(backend.BaseUrl());
    d.StartLogin(kNumber);
    // No message will appear to wait for, so the test waits until no request is running and the
    // loading window is gone.
    ASSERT_TRUE(d.Pump([&] { return d.http.InFlight() == 0 && !d.Shown("LoadingWindow"); }));
    EXPECT_FALSE(d.Shown("DialohBox"));
    EXPECT_FALSE(d.Shown("OTPWindow"));
    // The player is back at the form and can try again, not stuck behind a loading window.
    EXPECT_TRUE(d.Shown("LoginWindow"));
    EXPECT_EQ(d.prefs.GetInt(keys::kPavixLogin), 0);
  }
}

TEST(AuthenticationTest, AnUnauthorizedAnswerReturnsToTheLoginScene) {
  ContractStub backend;
  Device d(backend.BaseUrl());
  // Writes the preferences of a signed-in player by hand, so Home can be loaded without going
  // through the login.
  d.prefs.SetString(keys::kPID, "1001");
  d.prefs.SetString(keys::kSessionToken, std::string(64, 'a'));  // not a session it knows
  d.prefs.SetInt(keys::kPavixLogin, 1);
  // Home asks the backend for the player's data; the refusal of the token is what leads back to
  // the login scene.
  ASSERT_TRUE(d.driver.LoadScene(home::InitHome::kSceneName));
  ASSERT_TRUE(d.WaitScene(AuthenticationController::kSceneName));
  // The refused token must be gone as well, or the next request would send it again.
  EXPECT_FALSE(d.prefs.HasKey(keys::kSessionToken));
  EXPECT_EQ(d.prefs.GetInt(keys::kPavixLogin), 0);
  EXPECT_TRUE(d.Shown("LoginWindow"));
}

TEST(AuthenticationTest, WrongCodesCountDownTheirTriesAndTheLastAsksForANewCode) {
  ContractStub backend;
  backend.AddPlayer(kNumber, "Asha", 50);
  Device d(backend.BaseUrl());
  const std::string code = d.ReachOtpPanel(backend, kNumber);
  // Four wrong codes, from four tries left down to one. The last text is singular, so a plain
  // number put before a fixed word would fail here.
  for (const char* left : {"4 tries left", "3 tries left", "2 tries left", "1 try left"}) {
    d.driver.Find("otpField")->text.clear();
    d.EnterCode(WrongCode(code));
    ASSERT_TRUE(d.WaitShown("DialohBox"));
    d.ExpectMessage(std::string("OTP Verification Failed!\nWrong code: ") + left);
    EXPECT_EQ(d.driver.Text("OtpTries"), std::string("Wrong code: ") + left);
    ASSERT_TRUE(d.driver.Tap("DialogOk"));
  }
  d.driver.Find("otpField")->text.clear();
  // The fifth wrong code uses up the last try, and the message changes from a count to a request
  // for a new code.
  d.EnterCode(WrongCode(code));
  ASSERT_TRUE(d.WaitShown("DialohBox"));
  d.ExpectMessage("Too many wrong codes: ask for a new one");
  EXPECT_EQ(d.driver.Text("OtpTries"), "Too many wrong codes: ask for a new one");
  // The screen clears the field itself this time, as no further try with this code can succeed.
  EXPECT_EQ(d.driver.Text("otpField"), "");
  ASSERT_TRUE(d.driver.Tap("DialogOk"));
  // Even the right code is not sent now: it could only fail.
  const std::size_t sent = backend.Http().RequestCount();
  d.EnterCode(code);
  // Checked without a wait, because the screen answers on its own and sends no request.
  d.ExpectMessage("Too many wrong codes: ask for a new one");
  EXPECT_EQ(backend.Http().RequestCount(), sent);
  ASSERT_TRUE(d.driver.Tap("DialogOk"));

  // A new code takes all its tries again.
  for (int i = 0; i < 61; ++i) d.driver.Advance(platform::Seconds(1));
  // The button works only after the countdown, which is why 61 seconds were let pass first.
  ASSERT_TRUE(d.driver.Tap("resentbtn"));
  // Waits for both: the backend counts the message before the device has handled the answer, so
  // the count alone could be true too early.
  ASSERT_TRUE(d.Pump([&] { return backend.SmsCount(kNumber) == 2 && !d.Shown("LoadingWindow"); }));
  // The old warning must go, as it does not apply to the new code.
  EXPECT_EQ(d.driver.Text("OtpTries"), "");
  d.EnterCode(*backend.LastOtp(kNumber));
  ASSERT_TRUE(d.WaitScene("Home"));
}

TEST(AuthenticationTest, OneCountdownRunsOutAndItsButtonSendsANewCodeIntoAClearField) {
  ContractStub backend;
  backend.AddPlayer(kNumber, "Asha", 50);
  Device d(backend.BaseUrl());
  const std::string first = d.ReachOtpPanel(backend, kNumber);
  // One countdown and one resend control on the panel.
  EXPECT_EQ(d.driver.Find("OtpClock"), nullptr);
  EXPECT_EQ(d.driver.Find("OtpResend"), nullptr);
  EXPECT_EQ(d.driver.Text("Timer"), "60 Secs");
  for (int i = 0; i < 10; ++i) d.driver.Advance(platform::Seconds(1));
  // Ten steps of one second take the countdown from 60 to 50.
  EXPECT_EQ(d.driver.Text("Timer"), "50 Secs");
  EXPECT_FALSE(d.driver.Tap("resentbtn"));  // not before the countdown ends
  // With the ten before, 61 seconds in all: one more than the countdown needs.
  for (int i = 0; i < 51; ++i) d.driver.Advance(platform::Seconds(1));
  EXPECT_EQ(d.driver.Text("Timer"), "Resend");

  ASSERT_TRUE(d.driver.Type("otpField", first));  // the old code, typed but not sent
  ASSERT_TRUE(d.driver.Tap("resentbtn"));
  ASSERT_TRUE(d.Pump([&] { return backend.SmsCount(kNumber) == 2 && !d.Shown("LoadingWindow"); }));
  // Were the old code left in the field, the new one would be typed after it.
  EXPECT_EQ(d.driver.Text("otpField"), "");
  d.driver.Advance(platform::Seconds(0.5));
  // After half a second the countdown still shows its full 60, so the resend has restarted it.
  EXPECT_EQ(d.driver.Text("Timer"), "60 Secs");
  // The new countdown locks the button again at once.
  EXPECT_FALSE(d.driver.Tap("resentbtn"));
  d.EnterCode(*backend.LastOtp(kNumber));
  ASSERT_TRUE(d.WaitScene("Home"));
}

TEST(AuthenticationTest, AnUnknownNumberLeadsToRegistrationWithTheNumberKept) {
  ContractStub backend;
  Device d(backend.BaseUrl());
  d.StartLogin(kNumber);
  ASSERT_TRUE(d.WaitShown("DialohBox"));
  d.ExpectMessage("User Not Exist !");
  // The extra button appears only with this message; it leads to the registration form.
  EXPECT_TRUE(d.Shown("DialogRegister"));
  ASSERT_TRUE(d.driver.Tap("DialogRegister"));
  EXPECT_FALSE(d.Shown("DialohBox"));
  EXPECT_TRUE(d.Shown("SignupWindow"));
  // The number typed at login is carried over, so the player need not enter it again.
  EXPECT_EQ(d.driver.Text("SignupPhone"), kNumber);
  // Other messages offer no such way.
  ASSERT_TRUE(d.driver.Tap("SignupButton"));
  // Name and email are still empty here, so this also shows that the terms are checked before the
  // details.
  d.ExpectMessage("Please Accept Terms & Condition");
  EXPECT_FALSE(d.Shown("DialogRegister"));
}

}  // namespace
}  // namespace auth

namespace auth {
namespace {

// The legal windows read the real service's pages (only there: the stand-in has none).
TEST(AuthenticationFlowTest, TheLegalPagesComeFromTheRealBackend) {
  if (std::getenv("LB_API_BIN") == nullptr) GTEST_SKIP() << "needs LB_API_BIN";
  std::unique_ptr<test_support::BackendUnderTest> backend = test_support::MakeBackendUnderTest();
  ASSERT_TRUE(backend);
  test_support::ScreenRig rig(backend->BaseUrl());
  rig.services.legalPlayerId = "0000000000000000";
  for (const char* area : {"termsText", "privacyText"}) {
    SCOPED_TRACE(area);
    // A window with a single list stands in for the whole screen. The list's name is the area the
    // page fills, so it must be spelt as the page expects.
    ui::Node window("Window", ui::NodeType::kPanel);
    ui::Node& list = window.Add(area, ui::NodeType::kScrollList);
    list.size = ui::Vec2{600, 900};
    std::unique_ptr<legal::LegalPage> page;
    // Compared as a string because area is a char pointer, and == on two pointers would compare
    // addresses.
    if (std::string(area) == "termsText") {
      page = std::make_unique<legal::TermsConditions>(rig.services, window);
    } else {
      page = std::make_unique<legal::PrivacyPolicyWindowController>(rig.services, window);
    }
    page->Load();
    // The text comes over the network, so the list is looked at only once the rig is idle.
    ASSERT_TRUE(rig.PumpIdle());
    ASSERT_GT(list.Children().size(), 3u);
    // A page that failed to load could still have rows, so the first one must not be the error
    // text.
    EXPECT_NE(list.Children()[0]->text, legal::kLegalError);
  }
}

}  // namespace
}  // namespace auth
