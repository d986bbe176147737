// The app's notices for its whole run: the push poll (started once a player is signed in) and
// the in-app cards, moved onto each scene as it opens, waiting in a list while the window has
// no focus (LB_NOTICES_UNFOCUSED=1 plays an unfocused window, for a look without a desktop).
// With LB_NOTIFICATION_TEST_PANEL=1 the local-notification test panel's samples are posted once.
#pragma once

#include <memory>

#include "notify/notification_cards.h"
#include "notify/push_poller.h"
#include "platform/owner.h"

namespace backend {
class BackendClient;
}
namespace ui {
class Scene;
class UiRuntime;
}  // namespace ui

namespace app {

class AppNotices {
 public:
  AppNotices(ui::UiRuntime& ui, backend::BackendClient& backend);

 private:
  void OnFrame();

  ui::UiRuntime& ui_;
  notify::NotificationCards cards_;
  notify::PushPoller poller_;
  std::unique_ptr<notify::LocalNotificationTestPanel> testPanel_;
  const ui::Scene* scene_ = nullptr;
  platform::OwnerRef rootRef_;
  bool forceUnfocused_ = false;
  platform::Owner life_;
};

}  // namespace app
