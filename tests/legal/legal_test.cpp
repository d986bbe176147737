// The legal windows against a loopback site (and with it down), and the
// settings window's stored switches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pref_keys.h"
#include "legal/legal_page.h"
#include "legal/settings_window_controller.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "support/http_stub.h"
#include "support/screen_rig.h"

namespace legal {
namespace {

using test_support::HttpStub;
using test_support::ScreenRig;
using test_support::StubRequest;
using test_support::StubResponse;

// Joins the lines of a list with line feeds, so that a whole page can be compared with one string.
// A blank line of the page is a child with empty text and comes out as two line feeds in a row.
// The window must contain the named area.
std::string Shown(const ui::Node& window, const char* area) {
  std::string out;
  const ui::Node* list = window.FindNode(area);
  for (const auto& line : list->Children()) {
    if (!out.empty()) out += "\n";
    out += line->text;
  }
  return out;
}

// Builds the smallest window a legal page can fill. The caller owns it and has to keep it alive
// longer than the page, which is given a reference to it.
std::unique_ptr<ui::Node> Window(const char* area) {
  auto w = std::make_unique<ui::Node>("Window", ui::NodeType::kPanel);
  ui::Node& list = w->Add(area, ui::NodeType::kScrollList);
  list.size = ui::Vec2{2000, 900};  // wide: no wrapping in these checks
  return w;
}

TEST(LegalPageTest, PagesComeWithThePlayerIdAndShowTheirParagraphsUnchanged) {
  std::string body = "Terms\n\nFirst paragraph.\nSecond line.\n\nLast.";
  // The stub gives the same answer to any request, so the address is checked separately, in the
  // requests it recorded.
  HttpStub site([&](const StubRequest&) { return StubResponse{200, body, "text/plain"}; });
  ScreenRig rig(site.BaseUrl());
  rig.services.legalPlayerId = "0123456789ABCDEF";
  auto w = Window("termsText");
  TermsConditions terms(rig.services, *w);
  platform::ScopedLogCapture log;
  terms.Load();
  ASSERT_TRUE(rig.PumpIdle());
  // Comparing with the full body shows that the blank lines between the paragraphs survive as
  // well.
  EXPECT_EQ(Shown(*w, "termsText"), body);
  EXPECT_TRUE(log.Contains("Full Url to control : " + site.BaseUrl() +
                           "terms-conditions.php?player_id=0123456789ABCDEF"));
  const std::vector<StubRequest> seen = site.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  // The recorded target is the path with its query, without the host, and the player id appears in
  // it unchanged.
  EXPECT_EQ(seen[0].target, "/terms-conditions.php?player_id=0123456789ABCDEF");
}

// The error text replaces the page for a bad status and for a page over the limit, but not for bad
// bytes in a good answer: those are repaired and the rest is still shown.
TEST(LegalPageTest, FailuresAndOversizedPagesShowTheErrorText) {
  struct Case {
    const char* what;
    StubResponse answer;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"server error", StubResponse{500, "oops", "text/plain"}, std::string(kLegalError)},
      {"not found", StubResponse{404, "", "text/plain"}, std::string(kLegalError)},
      {"too large", StubResponse{200, std::string(kMaxLegalPage + 1, 'a'), "text/plain"},
       std::string(kLegalError)},
      {"bad utf-8", StubResponse{200, "ok \xFF\xC0\xAF end", "text/plain"},
       "ok \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpStub site([&](const StubRequest&) { return c.answer; });
    ScreenRig rig(site.BaseUrl());
    auto w = Window("privacyText");
    PrivacyPolicyWindowController privacy(rig.services, *w);
    privacy.Load();
    ASSERT_TRUE(rig.PumpIdle());
    EXPECT_EQ(Shown(*w, "privacyText"), c.shown);
  }
}

TEST(LegalPageTest, WithTheBackendDownTheWindowShowsTheErrorText) {
  std::string base;
  {
    // The stub exists just long enough to be given an address. Once it is destroyed, a connection
    // to that address fails at once and the test needs no timeout.
    HttpStub gone([](const StubRequest&) { return StubResponse{}; });
    base = gone.BaseUrl();
  }  // stopped: nothing listens there any more
  ScreenRig rig(base);
  auto w = Window("termsText");
  TermsConditions terms(rig.services, *w);
  terms.Load();
  ASSERT_TRUE(rig.PumpIdle());
  EXPECT_EQ(Shown(*w, "termsText"), kLegalError);
}

TEST(LegalPageTest, RepairKeepsGoodTextAndReplacesEachBadByte) {
  EXPECT_EQ(RepairUtf8("\xE2\x82\xB9 10"), "\xE2\x82\xB9 10");
  // A rupee sign cut off after two of its three bytes gives two replacement characters, one per
  // byte and not one for the whole sequence.
  EXPECT_EQ(RepairUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // The sequence has the right shape for three bytes, but UTF-8 does not allow surrogates, so
  // every byte of it is replaced.
  EXPECT_EQ(RepairUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

// The settings window without a screen around it: one node for each switch the controller knows,
// and settings kept in memory, so no test sees what another has stored.
struct SettingsRig {
  SettingsRig() : prefs(std::string(platform::PreferenceStore::kInMemory)) {
    for (const auto& s : SettingsWindowController::kSwitches) {
      ui::Node& n = window.Add(std::string(s.node), ui::NodeType::kSwitch);
      // Every switch starts on, so one that is shown off must have been set by the controller from
      // the stored value.
      n.on = true;
    }
  }
  bool On(const char* name) { return window.FindNode(name)->on; }
  // Does what a tap does: the switch changes first and the handler then gets the new state. The
  // handler comes from the controller, so the window has to be opened before this is called.
  void Flip(const char* name) {
    ui::Node* n = window.FindNode(name);
    n->on = !n->on;
    n->on_change(n->on);
  }
  ui::Node window{"SettingsWindow", ui::NodeType::kPanel};
  platform::PreferenceStore prefs;
  // Starts at -1, which is neither of the two volumes expected below, so a callback that never
  // came would be noticed.
  float volume = -1;
};

TEST(SettingsWindowTest, SwitchesShowAndStoreTheirKeys) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string_view, int>> stored;
    std::vector<std::pair<const char*, bool>> shown;
  };
  namespace keys = core::pref_keys;
  // Only a stored 1 turns a switch off. A missing key leaves it on, and so does the 2 stored for
  // the notifications. Sounds and music read the same key, so one stored value turns both off.
  const std::vector<Case> cases = {
      {"fresh install",
       {},
       {{"Sounds", true},
        {"BackgroundMusic", true},
        {"Vibrations", true},
        {"Notifications", true},
        {"FriendsRequests", true},
        {"PrivateRoomRequests", true}}},
      {"sound off",
       {{keys::kEnableSounds, 1}},
       {{"Sounds", false}, {"BackgroundMusic", false}, {"Vibrations", true}}},
      {"others off",
       {{keys::kEnableVibrations, 1},
        {keys::kEnablePrivateRoomRequestes, 1},
        {keys::kEnableNotifications, 2}},
       {{"Sounds", true},
        {"Vibrations", false},
        {"PrivateRoomRequests", false},
        {"Notifications", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRig rig;
    for (const auto& [key, value] : c.stored) rig.prefs.SetInt(key, value);
    SettingsWindowController settings(rig.window, rig.prefs, [&](float v) { rig.volume = v; });
    settings.Open();
    // Only the switches listed in a row are compared; the others are not checked in that row.
    for (const auto& [name, on] : c.shown) EXPECT_EQ(rig.On(name), on) << name;
  }
}

// The two switches are views of one key. Turning either of them must store the value, move the
// other switch and report the volume straight away, without the window being opened again.
TEST(SettingsWindowTest, SoundAndMusicShareOneStateAndTheVolumeFollowsAtOnce) {
  namespace keys = core::pref_keys;
  SettingsRig rig;
  rig.prefs.SetInt(keys::kEnableSounds, 1);
  SettingsWindowController settings(rig.window, rig.prefs, [&](float v) { rig.volume = v; });
  settings.Open();
  // Sound was stored as off, so this turns it on: the key goes from 1 to 0 and the volume to 1.
  // The music switch then turns everything off again, back to 1 and a volume of 0.
  rig.Flip("Sounds");
  EXPECT_EQ(rig.prefs.GetInt(keys::kEnableSounds), 0);
  EXPECT_EQ(rig.volume, 1.0f);
  EXPECT_TRUE(rig.On("BackgroundMusic"));
  rig.Flip("BackgroundMusic");
  EXPECT_EQ(rig.prefs.GetInt(keys::kEnableSounds), 1);
  EXPECT_EQ(rig.volume, 0.0f);
  EXPECT_FALSE(rig.On("Sounds"));
  rig.Flip("Vibrations");
  EXPECT_EQ(rig.prefs.GetInt(keys::kEnableVibrations), 1);
  // A second opening keeps one handler and the stored states.
  settings.Open();
  // Both were turned off by the flips above, so opening the window again must read them back from
  // the settings and not reset them to on.
  EXPECT_FALSE(rig.On("Sounds"));
  EXPECT_FALSE(rig.On("Vibrations"));
}

}  // namespace
}  // namespace legal
