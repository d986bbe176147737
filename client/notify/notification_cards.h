// Notices shown inside the app, on the loop clock: push messages and local notifications
// appear as a card at the top of the screen, one at a time, each for a few seconds. While the
// window is not focused they wait in a list instead, shown as cards once it is focused again.
// With "EnableNotifications" at 1 (switched off) nothing is shown or kept.
// Local notifications: one after a delay, a repeating one, cancel by id, clear all.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace platform {
class PreferenceStore;
}
namespace ui {
class Node;
}

namespace notify {

struct Notice {
  std::string title;
  std::string text;
};

class NotificationCards {
 public:
  static constexpr double kShownSeconds = 4.0;
  // `root` gets a card node ("NotificationCard") and a waiting list ("NotificationList").
  NotificationCards(platform::MainLoop& loop, platform::PreferenceStore& prefs, ui::Node& root);
  // Not shown anywhere until attached.
  NotificationCards(platform::MainLoop& loop, platform::PreferenceStore& prefs);
  // Shows the card and the list on `root` from now on (a new scene's); the notices kept so far
  // stay. Nodes of a root that is gone are never touched.
  void Attach(ui::Node& root);

  void Deliver(Notice notice);
  void SetFocused(bool focused);
  bool Focused() const { return focused_; }

  void Post(int id, platform::Duration delay, Notice notice);
  void PostRepeating(int id, platform::Duration delay, platform::Duration interval, Notice notice);
  void Cancel(int id);
  // Hides the card and empties the list and the queue (pending posts stay pending).
  void ClearAll();

  const std::deque<Notice>& Waiting() const { return waiting_; }
  // The card shown now, or null.
  const Notice* Current() const { return shown_ ? &current_ : nullptr; }

 private:
  bool Enabled() const;
  void ShowNext();
  void ShowList();

  platform::MainLoop& loop_;
  platform::PreferenceStore& prefs_;
  ui::Node* Card() const { return cardRef_.Alive() ? card_ : nullptr; }
  ui::Node* List() const { return listRef_.Alive() ? list_ : nullptr; }

  ui::Node* card_ = nullptr;
  ui::Node* list_ = nullptr;
  platform::OwnerRef cardRef_;
  platform::OwnerRef listRef_;
  bool focused_ = true;
  bool shown_ = false;
  Notice current_;
  std::deque<Notice> queue_;
  std::deque<Notice> waiting_;
  std::map<int, platform::TimerId> pending_;
  platform::Owner owner_;
};

// The local-notification test panel (behind a setting): clears shown notices when made; its
// buttons post the sample notices.
class LocalNotificationTestPanel {
 public:
  explicit LocalNotificationTestPanel(NotificationCards& cards);
  void SendNotification();
  void SendNotificationWithBigIcon();
  void SendRepeatingNotification();
  void CancelPending();
  static constexpr int kOneTimeId = 1;
  static constexpr int kRepeatingId = 2;

 private:
  NotificationCards& cards_;
};

}  // namespace notify
