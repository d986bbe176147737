#include "app/app_notices.h"

#include <cstdlib>
#include <string>

#include "backend/backend_client.h"
#include "core/device_identifier.h"
#include "platform/preference_store.h"
#include "platform/ui/display.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace app {

namespace {

bool EnvIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string(v) == "1";
}

// The device identifier as the poll's device name: only its safe characters, at most 64.
std::string DeviceName(platform::PreferenceStore& prefs) {
  std::string out;
  for (char c : core::DeviceIdentifier(prefs)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (ok && out.size() < 64) out.push_back(c);
  }
  return out.empty() ? "device" : out;
}

}  // namespace

AppNotices::AppNotices(ui::UiRuntime& ui, backend::BackendClient& backend)
    : ui_(ui),
      cards_(ui.Loop(), backend.Prefs()),
      poller_(backend, DeviceName(backend.Prefs()), cards_),
      forceUnfocused_(EnvIsOne("LB_NOTICES_UNFOCUSED")) {
  ui_.Loop().OnFrame([this](platform::Duration) { OnFrame(); }, life_.Ref());
  poller_.Start();
  if (EnvIsOne("LB_NOTIFICATION_TEST_PANEL")) {
    testPanel_ = std::make_unique<notify::LocalNotificationTestPanel>(cards_);
    testPanel_->SendNotification();
  }
}

void AppNotices::OnFrame() {
  const ui::Scene* scene = ui_.Scenes().Current();
  // A new scene may sit where the last one was: its root's life tells them apart.
  if (scene != nullptr && (scene != scene_ || !rootRef_.Alive())) {
    scene_ = scene;
    rootRef_ = scene->Root().Ref();
    cards_.Attach(scene->Root());
  }
  cards_.SetFocused(!forceUnfocused_ && ui_.Screen().HasFocus());
}

}  // namespace app
