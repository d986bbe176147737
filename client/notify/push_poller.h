// The push stand-in's client: the backend's poll asked every 10 seconds on the loop clock
// while the player is signed in, backing off (doubling, at most 5 minutes) while it fails,
// back to 10 seconds once it answers. Each message is logged as "Message received: " + title
// + " - " + body, the texts cut to 64 and 512 characters and escaped (no control character
// reaches the log), and handed to the cards. One poll at a time.
#pragma once

#include <functional>
#include <string>

#include "notify/notification_cards.h"
#include "platform/json_reader.h"
#include "platform/task.h"

namespace backend {
class BackendClient;
}

namespace notify {

class PushPoller {
 public:
  static constexpr double kEverySeconds = 10;
  static constexpr double kMaxBackoffSeconds = 300;

  // `device` names this install to the backend (letters, digits, "-", "_", ".", ":").
  PushPoller(backend::BackendClient& backend, std::string device, NotificationCards& cards);
  void Start();
  double NextDelaySeconds() const { return delay_; }

  // The text as logged: at most `max` characters (never a split one), control characters
  // and "\" written as escapes.
  static std::string LogSafe(const std::string& text, size_t max);

 private:
  platform::Task Run();
  void Deliver(const platform::Json& messages);

  backend::BackendClient& backend_;
  std::string device_;
  NotificationCards& cards_;
  platform::TaskScope tasks_;
  double delay_ = kEverySeconds;
  bool running_ = false;
};

}  // namespace notify
