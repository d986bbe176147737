/*
 * Polls the backend for push messages in one endless coroutine and passes each message to the
 * notification cards. Start launches the loop once; each round posts, delivers what came and
 * waits, with a longer wait after a failure.
 */
#include "notify/push_poller.h"

#include <algorithm>
#include <cstdio>

#include "backend/backend_client.h"
#include "core/pref_keys.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace notify {

PushPoller::PushPoller(backend::BackendClient& backend, std::string device,
                       NotificationCards& cards)
    : backend_(backend), device_(std::move(device)), cards_(cards), tasks_(backend.Http().Loop()) {}

std::string PushPoller::LogSafe(const std::string& text, size_t max) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool continuation = (c & 0xC0) == 0x80;
    // Continuation bytes are not counted, so a cut falls before a character's first byte: "aéb"
    // with max 2 gives "aé", three bytes.
    if (!continuation && ++characters > max) break;
    // Doubling the backslash keeps a typed \n distinct from an escaped line break.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void PushPoller::Start() {
  if (running_) return;
  running_ = true;
  platform::Log::Info("Push messaging initialised");
  tasks_.Start(Run());
}

platform::Task PushPoller::Run() {
  while (true) {
    bool ok = true;
    // With no player id stored there is no request, and ok stays true, so the wait is the normal
    // one.
    if (!backend_.Prefs().GetString(core::pref_keys::kPID).empty()) {
      platform::FormFields form = backend_.PlayerForm();
      form.emplace_back("device", device_);
      std::optional<backend::BackendAnswer> a =
          co_await backend_.Post("api/push/poll", std::move(form), tasks_.Ref());
      ok = a && a->ok && a->json && a->json->contains("messages") &&
           (*a->json)["messages"].is_array();
      if (ok) Deliver((*a->json)["messages"]);
    }
    // Failures in a row after a good poll wait 2, 4, then 8 times kEverySeconds, up to the cap;
    // one success resets it.
    delay_ = ok ? kEverySeconds : std::min(delay_ * 2, kMaxBackoffSeconds);
    co_await tasks_.Wait(platform::Seconds(delay_));
  }
}

void PushPoller::Deliver(const platform::Json& messages) {
  for (const platform::Json& m : messages) {
    if (!m.is_object()) continue;
    const std::string title = platform::ReadTextOr(m, "title", "");
    const std::string body = platform::ReadTextOr(m, "body", "");
    platform::Log::Info("Message received: " + LogSafe(title, 64) + " - " + LogSafe(body, 512));
    cards_.Deliver({title, body});
  }
}

}  // namespace notify
