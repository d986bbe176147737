// One device for screen tests: a headless kit on a virtual clock, an HTTP client
// on the same loop, an in-memory preference store, a backend client pointed at
// `base_url`, its own game state and the long-lived lists the screens share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "platform/address_opener.h"
#include "platform/http_client.h"
#include "platform/preference_store.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_driver.h"
#include "start/screen_services.h"
#include "support/pump.h"

namespace test_support {

// Records what would have been opened.
class RecordingOpener : public platform::AddressOpener {
 public:
  bool Open(std::string_view address) override {
    if (!platform::IsOpenableAddress(address)) return false;
    opened.emplace_back(address);
    return true;
  }
  std::vector<std::string> opened;
};

struct ScreenRig {
  explicit ScreenRig(const std::string& base_url)
      : http(driver.Loop()),
        prefs(std::string(platform::PreferenceStore::kInMemory)),
        backend(http, prefs, base_url) {
    services.gameState = &gameState;
    services.prefs = &prefs;
    services.backend = &backend;
    services.opener = &opener;
    services.avatarSprites = &avatarSprites;
    services.appOwner = appOwner.Ref();
    services.installedVersion = "1.0";
    services.supportChatUrl = "https://chat.example.test/support";
    services.termsUrl = "https://www.example.test/terms-condition";
    services.privacyUrl = "https://www.example.test/privacy-policy";
  }

  std::string SceneName() {
    ui::Scene* s = driver.Scenes().Current();
    return s != nullptr ? s->Name() : std::string();
  }
  // Runs frames of `step` (polling the transfers) until `done` or the bound.
  bool Pump(const std::function<bool()>& done, platform::Duration step = platform::Duration(0)) {
    return PumpUntil(driver.Loop(), http, done, step);
  }
  bool PumpIdle() { return test_support::PumpIdle(driver.Loop(), http); }

  ui::UiDriver driver;
  platform::HttpClient http;
  platform::PreferenceStore prefs;
  backend::BackendClient backend;
  core::GameManager gameState;
  RecordingOpener opener;
  std::vector<core::Image> avatarSprites;
  platform::Owner appOwner;
  start::ScreenServices services;
};

}  // namespace test_support
