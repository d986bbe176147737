#include "backend/backend_client.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "support/http_stub.h"
#include "support/pump.h"

namespace backend {
namespace {

namespace keys = core::pref_keys;
using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;

// Long enough that finding its first twelve characters in a log means the token was written there,
// not a chance match.
constexpr const char* kToken = "5f2b9c0e7d4a41c3b8e6f1a2d3c4b5a69f8e7d6c5b4a39281706f5e4d3c2b1a0";

// Members are built in declaration order: the stub before backend asks for its address, the loop
// before the HTTP client that takes it. The scope comes last, so it is destroyed first, while the
// loop and client still exist.
struct Rig {
  explicit Rig(HttpStub::Handler h)
      : stub(std::move(h)),
        http(loop),
        prefs(std::string(platform::PreferenceStore::kInMemory)),
        backend(http, prefs, stub.BaseUrl()) {}
  // Stays empty if the pump goes idle before the future is done, which is why the tests assert on
  // the optional itself before looking at ok.
  std::optional<BackendAnswer> Await(platform::Future<BackendAnswer> f) {
    std::optional<BackendAnswer> out;
    scope.Start(Keep(std::move(f), &out));
    test_support::PumpIdle(loop, http);
    return out;
  }
  // Takes the future by value so that the coroutine frame owns it while suspended.
  static platform::Task Keep(platform::Future<BackendAnswer> f, std::optional<BackendAnswer>* out) {
    *out = co_await f;
  }
  HttpStub stub;
  platform::MainLoop loop;
  platform::HttpClient http;
  platform::PreferenceStore prefs;
  BackendClient backend;
  platform::TaskScope scope{loop};
};

StubResponse Ok(const StubRequest&) { return {200, R"({"message":"ok"})"}; }

TEST(BackendClientTest, PlayerRequestCarriesPlayerIdFirstAndTheBearerToken) {
  Rig rig(Ok);
  rig.prefs.SetString(keys::kPID, "1001");
  rig.prefs.SetString(keys::kSessionToken, kToken);
  // The form takes the player id from the preferences, so the id has to be stored before this
  // call.
  platform::FormFields form = rig.backend.PlayerForm();
  form.emplace_back("amount", "50");
  auto a = rig.Await(rig.backend.Post("api/player/details", form, rig.scope.Ref()));
  ASSERT_TRUE(a && a->ok && a->json);
  EXPECT_EQ(platform::ReadTextOr(*a->json, "message", ""), "ok");
  const StubRequest sent = rig.stub.Requests().at(0);
  EXPECT_EQ(sent.target, "/api/player/details");
  EXPECT_EQ(sent.body, "playerid=1001&amount=50");
  EXPECT_EQ(sent.Header("authorization"), std::string("Bearer ") + kToken);
}

TEST(BackendClientTest, WithoutPidOrTokenThePlayerIdIsEmptyAndNoHeaderGoes) {
  Rig rig(Ok);
  auto a =
      rig.Await(rig.backend.Post("api/player/details", rig.backend.PlayerForm(), rig.scope.Ref()));
  ASSERT_TRUE(a && a->ok);
  const StubRequest sent = rig.stub.Requests().at(0);
  EXPECT_EQ(sent.body, "playerid=");
  EXPECT_EQ(sent.Header("authorization"), "");
}

TEST(BackendClientTest, AnErrorStatusIsLoggedOnceAndNotRetried) {
  Rig rig([](const StubRequest&) {
    // The body carries a success message on purpose: the status alone must make the answer fail.
    return StubResponse{500, R"({"message":"All Details Fetched Successfully"})"};
  });
  platform::ScopedLogCapture log;
  auto a =
      rig.Await(rig.backend.Post("api/player/details", rig.backend.PlayerForm(), rig.scope.Ref()));
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->ok);
  EXPECT_FALSE(a->json);  // a failed answer is never handed on, whatever it says
  EXPECT_EQ(rig.stub.RequestCount(), 1u);
  EXPECT_TRUE(log.Contains("error: backend api/player/details: HTTP status 500")) << log.Text();
}

// A refusal of the stored session signs out; the backend's reason, when it gives one the
// login screen can show, is kept for it once.
TEST(BackendClientTest, UnauthorizedEndsTheSessionWithoutLoggingTheToken) {
  struct Case {
    const char* body;
    const char* notice;
  };
  const Case cases[] = {
      {R"({"message":"Unauthorized"})", ""},
      {R"({"message":"User Used Diffrent Device"})", "User Used Diffrent Device"},
      {R"({"message":"User Banned"})", "User Banned"},
      {R"({"message":"Something else"})", ""},
      {"<html>no</html>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string body = c.body;
    Rig rig([body](const StubRequest&) { return StubResponse{401, body}; });
    rig.prefs.SetString(keys::kPID, "1001");
    rig.prefs.SetString(keys::kSessionToken, kToken);
    rig.prefs.SetInt(keys::kPavixLogin, 1);
    int signed_out = 0;
    rig.backend.onUnauthorized = [&] { ++signed_out; };
    platform::ScopedLogCapture log;
    auto a = rig.Await(
        rig.backend.Post("api/player/details", rig.backend.PlayerForm(), rig.scope.Ref()));
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(signed_out, 1);
    EXPECT_FALSE(rig.prefs.HasKey(keys::kSessionToken));
    EXPECT_EQ(rig.prefs.GetInt(keys::kPavixLogin), 0);
    EXPECT_EQ(log.Text().find(std::string(kToken).substr(0, 12)), std::string::npos) << log.Text();
    EXPECT_EQ(rig.backend.TakeSignOutNotice(), c.notice);
    EXPECT_EQ(rig.backend.TakeSignOutNotice(), "");
  }
}

TEST(BackendClientTest, AnUnauthorizedRequestMadeWithoutTheSessionKeepsIt) {
  // Another player's details go without our token; their refusal is no sign-out.
  Rig rig([](const StubRequest&) { return StubResponse{401, R"({"message":"Unauthorized"})"}; });
  rig.prefs.SetString(keys::kSessionToken, kToken);
  rig.prefs.SetInt(keys::kPavixLogin, 1);
  int signed_out = 0;
  rig.backend.onUnauthorized = [&] { ++signed_out; };
  platform::FormFields form;
  form.emplace_back("playerid", "2002");
  auto a = rig.Await(
      rig.backend.Post("api/player/details", std::move(form), rig.scope.Ref(), Auth::kNone));
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(signed_out, 0);
  EXPECT_EQ(rig.prefs.GetString(keys::kSessionToken), kToken);
  EXPECT_EQ(rig.prefs.GetInt(keys::kPavixLogin), 1);
}

TEST(BackendClientTest, AnAnswerThatIsNotJsonComesBackWithoutJson) {
  Rig rig([](const StubRequest&) { return StubResponse{200, "<html>busy</html>", "text/html"}; });
  auto a = rig.Await(rig.backend.Get("api/check/app/version", rig.scope.Ref()));
  ASSERT_TRUE(a);
  // ok follows the HTTP status, not the body, so a caller that needs JSON has to check json as
  // well.
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->text, "<html>busy</html>");
  EXPECT_FALSE(a->json);
  EXPECT_EQ(rig.stub.Requests().at(0).method, "GET");
}

TEST(BackendClientTest, SignInPathsGoWithoutTheStoredToken) {
  Rig rig(Ok);
  // Stored first, so the missing header below is due to Auth::kNone and not to an empty store.
  rig.prefs.SetString(keys::kSessionToken, kToken);
  auto a = rig.Await(rig.backend.Post("api/mobile/checkuser", {{"mobilenumber", "9876543210"}},
                                      rig.scope.Ref(), Auth::kNone));
  ASSERT_TRUE(a && a->ok);
  EXPECT_EQ(rig.stub.Requests().at(0).Header("authorization"), "");
}

TEST(BackendClientTest, RegistrationTokenReplacesTheStoredOne) {
  Rig rig(Ok);
  rig.prefs.SetString(keys::kSessionToken, kToken);
  auto a = rig.Await(rig.backend.PostWithToken("api/mobile/registration", {{"device_token", "d"}},
                                               "regtoken", rig.scope.Ref()));
  ASSERT_TRUE(a && a->ok);
  EXPECT_EQ(rig.stub.Requests().at(0).Header("authorization"), "Bearer regtoken");
}

}  // namespace
}  // namespace backend
