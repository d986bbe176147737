// The menu scene's rig: a headless device on the menu against a loopback backend fed with
// JSON, with the offline room controller and autoplayed games.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "home/init_home.h"
#include "home/init_menu_script.h"
#include "home_backend.h"
#include "ludo/screen/ludo_game_screen.h"
#include "ludo/screen/ludo_screen_setup.h"
#include "match/offline_room_controller.h"
#include "platform/clipboard.h"
#include "platform/reachability.h"
#include "platform/ui/node.h"
#include "support/screen_rig.h"

namespace home::menutest {

namespace keys = core::pref_keys;
using test_support::DetailsJson;
using test_support::JsonBackend;
using test_support::ScreenRig;

// A const at namespace scope has internal linkage, so several test files can include this header
// without clashing definitions.
const std::string kRupee = "\xE2\x82\xB9";

// The services and the callbacks hold pointers into this object, so a device must stay where it
// was built.
struct MenuDevice : ScreenRig {
  explicit MenuDevice(JsonBackend& b)
      : ScreenRig(b.BaseUrl()),
        room(driver.Loop(), gameState,
             match::OfflineRoomController::Options{
                 [this](const std::string& s) { driver.Scenes().LoadScene(s); },
                 [this] {
                   // The dialog belongs to a scene, so it is looked up when the failure happens
                   // and may be absent.
                   if (ui::Node* d = gameState.dialogFails.Get()) d->visible = true;
                 },
                 6, 3}) {
    services.strings = &strings;
    services.clipboard = &clipboard;
    services.reachability = &reach;
    services.appWebUrl = "https://www.example.test/";
    services.downloadUrl = "https://www.example.test/download";
    services.contactEmail = "help@example.test";
    gameState.playfabManager = core::Ref<match::IRoomController>(&room, room.Ref());
    gameState.nameMy = "Meera";
    InitHome::Register(driver.Scenes(), services);
    InitMenuScript::Register(driver.Scenes(), services);
    // Switching user needs a scene to land on; an empty one is enough.
    driver.Scenes().Register("LoginSplash", {}, false);
    // This runs each time the LudoGame scene is set up. The seeds grow with the count, so the
    // first game gets 11, 12 and 5 and the second 12, 13 and 6: games differ, yet every run
    // repeats them.
    ludo::LudoGameScreen::Register(driver.Scenes(), [this] {
      ludo::LudoScreenSetup s;
      s.config = ludo::LudoConfigFromGameState(gameState, "1000");
      s.config.tableSeed = 11 + games;
      s.config.deviceSeed = 12 + games;
      s.autoplay = true;
      s.autoplaySeed = 5 + games;
      s.gameState = &gameState;
      gameState.gameSceneStarted = false;
      ++games;
      return s;
    });
    // The player id is stored before any scene loads, so the menu opens for a signed-in player.
    prefs.SetString(keys::kPID, "1001");
  }
  void OpenMenu() {
    ASSERT_TRUE(driver.LoadScene("MenuScene"));
    PumpIdle();
  }
  InitMenuScript* Menu() {
    // The result is null when the current scene has another controller, so open the menu first.
    return dynamic_cast<InitMenuScript*>(driver.Scenes().Current()->Controller());
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const auto& c : driver.Find("Holder")->Children()) {
      // Hidden rows are left out, so the result is what the player sees, in order.
      if (c->visible) out.push_back(c->text);
    }
    return out;
  }
  core::StaticStrings strings;
  platform::MemoryClipboard clipboard;
  platform::FixedReachability reach;
  // The room is built from the driver and game state of the base class, which exist before any
  // member here.
  match::OfflineRoomController room;
  int games = 0;
};

class MenuTest : public ::testing::Test {
 protected:
  // The answers are in place before a test builds its device, so the menu's first poll already
  // finds them. A test may replace one later.
  void SetUp() override {
    backend.Set("api/player/details", DetailsJson());
    backend.Set("api/player/getbots", R"({"bots":[]})");
    backend.Set("api/player/referhistory", R"({"referraldata":[]})");
  }
  JsonBackend backend;
};

}  // namespace home::menutest
