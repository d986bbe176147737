// The contact links' poller: asks a web script (`ex` + "?p=10") for the menu's
// Telegram and WhatsApp links every 4 seconds while it lives.
//
// The answer is "|"-separated text: a first field "50" leaves the links as they are;
// otherwise the second field is the Telegram link and the third the WhatsApp link,
// each handed on only when it is a web address (else as empty text: keep the old one). A failed
// request or a short answer does not end the polling: the wait doubles, up to a minute, and a good
// answer brings it back to 4 seconds.
#pragma once

#include <functional>
#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/task.h"

namespace platform {
class HttpClient;
}

namespace wallet {

class DialogGUIController {
 public:
  static constexpr int kEverySeconds = 4;
  static constexpr int kMaxWaitSeconds = 60;
  using LinksSink = std::function<void(const std::string& telegram, const std::string& whatsapp)>;

  // Starts polling at once.
  DialogGUIController(platform::MainLoop& loop, platform::HttpClient& http, std::string ex,
                      LinksSink links);

  std::string ex;
  // Seconds until the next request after the last answer.
  int WaitSeconds() const { return wait_; }

 private:
  platform::Task PollLinks();

  platform::HttpClient& http_;
  LinksSink links_;
  int wait_ = kEverySeconds;
  platform::TaskScope tasks_;
};

}  // namespace wallet
