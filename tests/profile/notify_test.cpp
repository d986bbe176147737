// The push poll and the in-app notices on the virtual clock against a loopback stub.
#include <gtest/gtest.h>

#include <atomic>

#include "core/pref_keys.h"
#include "notify/notification_cards.h"
#include "notify/push_poller.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "support/http_stub.h"
#include "support/screen_rig.h"

namespace notify {
namespace {

using test_support::HttpStub;
using test_support::ScreenRig;
using test_support::StubRequest;
using test_support::StubResponse;

TEST(PushPollerTest, PollsEveryTenSecondsAndBacksOffToFiveMinutesWhileItFails) {
  // Read in the stub's handler while the test changes it, hence atomic.
  std::atomic<bool> down{true};
  HttpStub api([&](const StubRequest&) {
    if (down) return StubResponse{503, "{}"};
    return StubResponse{200, R"({"message":"ok","messages":[]})"};
  });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPID, "7");
  ui::Node root("Root", ui::NodeType::kPanel);
  NotificationCards cards(rig.driver.Loop(), rig.prefs, root);
  PushPoller poller(rig.backend, "device-1", cards);
  poller.Start();
  std::vector<double> delays;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(rig.Pump([&] { return api.RequestCount() == static_cast<size_t>(i + 1); }));
    // A counted request does not yet mean that the poller has handled the answer, so the pending
    // work is finished before the delay is read.
    ASSERT_TRUE(rig.PumpIdle());
    delays.push_back(poller.NextDelaySeconds());
    // Cleared after the seventh failure is recorded and before the frame that starts the eighth
    // poll, so exactly seven failures are seen.
    if (i == 6) down = false;  // the next poll is answered
    rig.driver.Loop().RunFrame(platform::Seconds(poller.NextDelaySeconds()));
  }
  // The delay doubles from 10 s with each failure: 20, 40, 80, 160, then 320 is held at 300.
  EXPECT_EQ(delays, (std::vector<double>{20, 40, 80, 160, 300, 300, 300}));
  ASSERT_TRUE(rig.Pump([&] { return api.RequestCount() == 8u; }));
  ASSERT_TRUE(rig.PumpIdle());
  // One good answer returns the delay straight to 10 s instead of stepping it back down.
  EXPECT_EQ(poller.NextDelaySeconds(), 10);
  // Not sooner than its delay: nine seconds bring no request.
  rig.driver.Loop().RunFrame(platform::Seconds(9));
  ASSERT_TRUE(rig.PumpIdle());
  EXPECT_EQ(api.RequestCount(), 8u);
  EXPECT_EQ(api.Requests()[0].Field("device"), "device-1");
}

TEST(PushPollerTest, MessagesAreLoggedCutAndEscapedAndShownAsCards) {
  // The newline sits after 70 letters, past the 64 that are logged, so it reaches the card but not
  // the log.
  const std::string title = std::string(70, 'T') + "\n";
  const std::string body = "line1\nline2\x1b[31m\\" + std::string(600, 'b');
  HttpStub api([&](const StubRequest&) {
    nlohmann::json answer = {{"message", "ok"},
                             {"messages", {{{"id", "1"}, {"title", title}, {"body", body}}}}};
    return StubResponse{200, answer.dump()};
  });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPID, "7");
  ui::Node root("Root", ui::NodeType::kPanel);
  NotificationCards cards(rig.driver.Loop(), rig.prefs, root);
  PushPoller poller(rig.backend, "device-1", cards);
  platform::ScopedLogCapture log;
  poller.Start();
  ASSERT_TRUE(rig.Pump([&] { return cards.Current() != nullptr; }));
  // The body's first 17 raw characters count towards 512 and leave 495 b's. Escaping makes those
  // 17 into 22, so the limit must be applied before escaping; the other order would leave fewer
  // b's and the text would not be found.
  const std::string expected = "Message received: " + std::string(64, 'T') + " - " +
                               "line1\\nline2\\x1B[31m\\\\" + std::string(512 - 17, 'b');
  EXPECT_TRUE(log.Contains(expected + "\n") || log.Contains(expected + "\r") ||
              log.Text().find(expected) != std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Text().find(std::string(65, 'T')), std::string::npos);
  EXPECT_EQ(log.Text().find('\x1b'), std::string::npos);
  // Cutting and escaping concern the log only: the card keeps the full title, newline included.
  EXPECT_EQ(cards.Current()->title, title);
  EXPECT_TRUE(root.FindNode("NotificationCard")->visible);
}

TEST(NotificationCardsTest, CardsRunOnTheLoopClockWaitWhileUnfocusedAndObeyTheSwitch) {
  HttpStub api([](const StubRequest&) { return StubResponse{200, "{}"}; });
  ScreenRig rig(api.BaseUrl());
  ui::Node root("Root", ui::NodeType::kPanel);
  NotificationCards cards(rig.driver.Loop(), rig.prefs, root);
  platform::MainLoop& loop = rig.driver.Loop();
  // An empty string stands for no card on show.
  auto card = [&] { return cards.Current() ? cards.Current()->title : std::string(); };

  LocalNotificationTestPanel panel(cards);
  panel.SendNotification();
  // The panel's notice comes after a delay: nothing at 0.9 s, on show at 1.1 s.
  loop.RunFrame(platform::Seconds(0.9));
  EXPECT_EQ(card(), "");
  loop.RunFrame(platform::Seconds(0.2));
  EXPECT_EQ(card(), "Title");
  EXPECT_EQ(cards.Current()->text, "Long message text");
  loop.RunFrame(platform::Seconds(NotificationCards::kShownSeconds));
  EXPECT_EQ(card(), "");
  EXPECT_FALSE(root.FindNode("NotificationCard")->visible);

  // Unfocused: they wait in the list, then show one after the other.
  cards.SetFocused(false);
  cards.Deliver({"A", "first"});
  cards.Deliver({"B", "second"});
  EXPECT_EQ(card(), "");
  ASSERT_EQ(cards.Waiting().size(), 2u);
  EXPECT_TRUE(root.FindNode("NotificationList")->visible);
  // Waiting notices are listed in order of arrival, one line each, as title and text.
  EXPECT_EQ(root.FindNode("NotificationListText")->text,
            "Notifications while you were away\n\nA - first\nB - second\n");
  // Regaining focus hides the list and shows the first waiting card at once; the second has to
  // wait until the first has had its time.
  cards.SetFocused(true);
  EXPECT_FALSE(root.FindNode("NotificationList")->visible);
  EXPECT_EQ(card(), "A");
  loop.RunFrame(platform::Seconds(NotificationCards::kShownSeconds));
  EXPECT_EQ(card(), "B");
  // Lets B run out, so that the repeating part below starts with no card on show.
  loop.RunFrame(platform::Seconds(NotificationCards::kShownSeconds));

  // A repeating one comes again until cancelled.
  panel.SendRepeatingNotification();
  loop.RunFrame(platform::Seconds(5));
  EXPECT_EQ(card(), "Title");
  loop.RunFrame(platform::Seconds(NotificationCards::kShownSeconds));
  EXPECT_EQ(card(), "");
  // Together with the frame before it this adds up to 60 s, from 5 s to 65 s after scheduling, so
  // the card on show again is the next repeat, one minute on.
  loop.RunFrame(platform::Seconds(60 - NotificationCards::kShownSeconds));
  EXPECT_EQ(card(), "Title");
  loop.RunFrame(platform::Seconds(NotificationCards::kShownSeconds));
  panel.CancelPending();
  loop.RunFrame(platform::Seconds(120));
  EXPECT_EQ(card(), "");

  // Switched off: nothing shown, nothing kept.
  rig.prefs.SetInt(core::pref_keys::kEnableNotifications, 1);
  cards.Deliver({"C", "third"});
  // Both paths are tried while switched off: C arrives in focus, where it would be shown, and D
  // out of focus, where it would be kept in the list.
  cards.SetFocused(false);
  cards.Deliver({"D", "fourth"});
  EXPECT_EQ(card(), "");
  EXPECT_TRUE(cards.Waiting().empty());
  EXPECT_FALSE(root.FindNode("NotificationList")->visible);
}

}  // namespace
}  // namespace notify
