// The splash's way on, on the virtual clock, and its bots request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "core/pref_keys.h"
#include "platform/log.h"
#include "start/splash_controller.h"
#include "support/http_stub.h"
#include "support/screen_rig.h"

namespace start {
namespace {

namespace keys = core::pref_keys;
using test_support::HttpStub;
using test_support::ScreenRig;
using test_support::StubRequest;
using test_support::StubResponse;

// Binary mode keeps the PNG bytes unchanged on their way to the stub. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Registers the real splash, with bare entries for the two scenes it can lead to; the tests only
// look at the names of those.
struct SplashRig : ScreenRig {
  explicit SplashRig(const std::string& url) : ScreenRig(url) {
    SplashController::Register(driver.Scenes(), services);
    driver.Scenes().Register("Authentication", {}, false);
    driver.Scenes().Register("Home", {}, false);
  }
  // Needs a loaded scene, since Current() is dereferenced unchecked. The result is null when the
  // current scene's controller is of another type.
  SplashController* Splash() {
    return dynamic_cast<SplashController*>(driver.Scenes().Current()->Controller());
  }
};

// Nothing listens here: the bots request fails, the decision must not care.
std::string ClosedPortUrl() {
  int port = 0;
  {
    // The inner block destroys the stub, and with it the server, before the URL is handed out;
    // only the port number is kept.
    HttpStub gone([](const StubRequest&) { return StubResponse{}; });
    port = gone.Port();
  }
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// Each case gets a rig of its own, so its clock and its stored preferences start afresh and Now()
// can be compared with an exact time.
TEST(SplashTest, TheWayOnDependsOnlyOnTheStoredLoginAndTheClock) {
  struct Case {
    const char* what;
    int pavixlogin;
    const char* scene;
    platform::Duration at;
  };
  const Case cases[] = {
      {"fresh install", 0, "Authentication", platform::Seconds(3)},
      // 1 s to the decision, then 1 s to Lobby and 0.5 s to the home scene.
      {"logged in", 1, "Home", platform::Seconds(2.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplashRig rig(ClosedPortUrl());
    // Stored before the scene loads, so that the splash finds the login from its first frame.
    rig.prefs.SetInt(keys::kPavixLogin, c.pavixlogin);
    rig.prefs.SetString(keys::kGName, "Meera");
    ASSERT_TRUE(rig.driver.LoadScene(SplashController::kSceneName));
    // The run ends once the scene's name matches, which makes Now() the time of the change. The 10
    // s are only a bound, well past the 3 s and 2.5 s expected.
    ASSERT_TRUE(rig.driver.Loop().RunUntil([&] { return rig.SceneName() == c.scene; },
                                           platform::Seconds(10)));
    EXPECT_EQ(rig.driver.Loop().Now(), c.at);
    if (c.pavixlogin == 1) {
      // The test writes the name under kGName only, so finding it under kN shows that the way to
      // Home copied it.
      EXPECT_EQ(rig.prefs.GetString(keys::kN), "Meera");
    }
  }
}

TEST(SplashTest, HomeIsNotAskedForAgainOnceTheRecursionCheckIsSpent) {
  SplashRig rig(ClosedPortUrl());
  rig.prefs.SetInt(keys::kPavixLogin, 1);
  ASSERT_TRUE(rig.driver.LoadScene(SplashController::kSceneName));
  // Set after the load because the controller does not exist earlier. The same stored login
  // reaches Home at 2.5 s in the test above; with the counter at 20 it stays on the splash for the
  // whole 10 s.
  rig.Splash()->recursionCheck = 20;
  EXPECT_FALSE(
      rig.driver.Loop().RunUntil([&] { return rig.SceneName() == "Home"; }, platform::Seconds(10)));
  EXPECT_EQ(rig.SceneName(), SplashController::kSceneName);
}

TEST(SplashTest, TheProgressBarStopsAtFull) {
  SplashRig rig(ClosedPortUrl());
  ASSERT_TRUE(rig.driver.LoadScene(SplashController::kSceneName));
  rig.driver.AdvanceFrames(150);  // 2.5 s: more frames than the bar has steps
  EXPECT_EQ(rig.Splash()->a, SplashController::kProgressFull);
  EXPECT_EQ(rig.driver.Find("ProgressFill")->size.x, rig.driver.Find("ProgressBar")->size.x);
}

TEST(SplashTest, ABotWithoutAPhotoKeepsItsSlotEmptyAndGetsNoPictureRequest) {
  const std::string png = ReadFile(std::string(LB_ASSET_DIR) + "/art/avatar.png");
  ASSERT_FALSE(png.empty());
  std::atomic<int> port{0};
  HttpStub stub([&](const StubRequest& r) {
    if (r.target == "/api/player/getbots") {
      const std::string base = "http://127.0.0.1:" + std::to_string(port.load());
      return StubResponse{200, R"({"bots":[{"username":"Asha","playerid":"b0","photo":")" + base +
                                   R"(/pic/0.png"},{"username":"Kiran","playerid":"b1"},)" +
                                   R"({"username":"Ravi","playerid":"b2","photo":")" + base +
                                   R"(/pic/2.png"}]})"};
    }
    return StubResponse{200, png, "image/png"};
  });
  // The bots answer needs the stub's own port, which is known only once the stub exists. The
  // handler reads it on the server thread, hence the atomic, and it must be set before the splash
  // sends its request.
  port = stub.Port();
  SplashRig rig(stub.BaseUrl());
  // Starts before the load so that the message about the incomplete bot cannot be missed.
  platform::ScopedLogCapture log;
  ASSERT_TRUE(rig.driver.LoadScene(SplashController::kSceneName));
  // Waits for slots 0 and 2 only: slot 1 stays empty, so waiting for all three would use up the
  // rounds and fail.
  ASSERT_TRUE(rig.Pump([&] {
    return rig.avatarSprites.size() == 3 && rig.avatarSprites[0] && rig.avatarSprites[2];
  }));
  // Kiran has a name and an id but no photo, and both are left blank. The slot itself remains, so
  // Ravi keeps index 2 in all the lists.
  EXPECT_EQ(rig.gameState.botsName, (std::vector<std::string>{"Asha", "", "Ravi"}));
  EXPECT_EQ(rig.gameState.botid, (std::vector<std::string>{"b0", "", "b2"}));
  EXPECT_FALSE(rig.avatarSprites[1]);
  std::vector<std::string> pictures;
  for (const StubRequest& r : stub.Requests()) {
    // Matches only at the start of the target, which keeps the getbots request out of the list.
    if (r.target.rfind("/pic/", 0) == 0) pictures.push_back(r.target);
  }
  // Sorted so that the check does not depend on the order in which the two requests arrived.
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"/pic/0.png", "/pic/2.png"}));
  EXPECT_TRUE(log.Contains("Bot at index 1 is missing username or photo.")) << log.Text();
}

TEST(SplashTest, BotPicturesStillLandAfterTheSplashIsGone) {
  const std::string png = ReadFile(std::string(LB_ASSET_DIR) + "/art/avatar.png");
  std::atomic<int> port{0};
  HttpStub stub([&](const StubRequest& r) {
    if (r.target == "/api/player/getbots") {
      return StubResponse{
          200, R"({"bots":[{"username":"Asha","playerid":"b0","photo":"http://127.0.0.1:)" +
                   std::to_string(port.load()) + R"(/pic/0.png"}]})"};
    }
    return StubResponse{200, png, "image/png"};
  });
  port = stub.Port();
  SplashRig rig(stub.BaseUrl());
  ASSERT_TRUE(rig.driver.LoadScene(SplashController::kSceneName));
  ASSERT_TRUE(rig.Pump([&] { return rig.gameState.botsName.size() == 1; }));
  rig.driver.Scenes().UnloadScene();  // the splash goes before the picture arrives
  // The sprite list belongs to the rig, not to the scene, so it is still there to receive the
  // picture after the unload.
  ASSERT_TRUE(rig.Pump([&] { return rig.avatarSprites.size() == 1 && rig.avatarSprites[0]; }));
}

}  // namespace
}  // namespace start
