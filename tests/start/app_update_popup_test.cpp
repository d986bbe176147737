// The update window: shown only for a newer version, compared part by part; its
// button opens only web addresses.
#include "start/app_update_popup.h"

#include <gtest/gtest.h>

#include "support/http_stub.h"
#include "support/screen_rig.h"

namespace start {
namespace {

using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;

// The two flags separate two decisions: `shown` depends on the version strings, `opened` on the
// address. The last two cases need both, because their window does appear and its button can be
// tapped, yet nothing may be opened.
TEST(AppUpdatePopupTest, ShownForANewerVersionAndOpensOnlyWebAddresses) {
  struct Case {
    const char* what;
    const char* latest;
    const char* installed;
    const char* address;
    bool shown;
    bool opened;
  };
  const Case cases[] = {
      {"newer", "1.2", "1.1", "https://dl.example.test/app", true, true},
      {"1.10 after 1.9", "1.10", "1.9", "http://dl.example.test/app", true, true},
      {"three parts", "1.2.3", "1.2", "https://dl.example.test/app", true, true},
      {"equal", "1.2", "1.2", "https://dl.example.test/app", false, false},
      {"older", "1.9", "1.10", "https://dl.example.test/app", false, false},
      {"not a version", "latest", "1.0", "https://dl.example.test/app", false, false},
      {"script address", "2.0", "1.0", "javascript:alert(1)", true, false},
      {"file address", "2.0", "1.0", "file:///etc/passwd", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = std::string(R"({"gameconfig":{"app_version":")") + c.latest +
                             R"(","website_url":")" + c.address + R"("}})";
    // The handler holds `body` by reference and runs on the stub's own thread, so `body` must be
    // declared before `stub` and outlive it.
    HttpStub stub([&](const StubRequest&) { return StubResponse{200, body}; });
    test_support::ScreenRig rig(stub.BaseUrl());
    rig.services.installedVersion = c.installed;
    AppUpdatePopup popup(rig.driver.Ui(), rig.services);
    popup.CheckVersion();
    // The request only starts in CheckVersion; without these frames the checks below would run
    // before the answer had been handled.
    rig.PumpIdle();
    EXPECT_EQ(stub.Requests().at(0).method, "GET");
    EXPECT_EQ(stub.Requests().at(0).target, "/api/check/app/version");
    EXPECT_EQ(popup.Shown(), c.shown);
    if (c.shown) {
      EXPECT_TRUE(rig.driver.Tap("UpdateButton"));
    }
    // The rig's opener records an address only after IsOpenableAddress accepts it, so a tap on the
    // script address still leaves the list empty.
    EXPECT_EQ(rig.opener.opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(rig.opener.opened[0], c.address);
    }
  }
}

// The status is 200, so only the unreadable body can keep the window from being shown.
TEST(AppUpdatePopupTest, AnAnswerThatIsNotJsonEndsTheCheck) {
  HttpStub stub([](const StubRequest&) { return StubResponse{200, "<html>", "text/html"}; });
  test_support::ScreenRig rig(stub.BaseUrl());
  AppUpdatePopup popup(rig.driver.Ui(), rig.services);
  popup.CheckVersion();
  rig.PumpIdle();
  EXPECT_FALSE(popup.Shown());
}

}  // namespace
}  // namespace start
