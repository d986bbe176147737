/*
 * Polls a web script for two links and hands them to a callback. PollLinks runs as a single task
 * from construction on; a round fetches, splits the body, reports the links and sleeps for wait_
 * seconds.
 */
#include "wallet/dialog_gui_controller.h"

#include <algorithm>
#include <vector>

#include "platform/address_opener.h"
#include "platform/http_client.h"
#include "platform/log.h"

namespace wallet {

namespace {

// Empty pieces are kept, so "50||" gives three fields and passes the size test in PollLinks, while
// empty text gives one.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '|') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

DialogGUIController::DialogGUIController(platform::MainLoop& loop, platform::HttpClient& http,
                                         std::string ex_, LinksSink links)
    : ex(std::move(ex_)), http_(http), links_(std::move(links)), tasks_(loop) {
  tasks_.Start(PollLinks());
}

platform::Task DialogGUIController::PollLinks() {
  if (!platform::IsWebAddress(ex)) {
    platform::Log::Warning("DialogGUIController: the link script address is not a web address");
    co_return;
  }
  for (;;) {
    std::optional<platform::HttpResponse> r =
        co_await http_.Fetch(platform::HttpRequest::Get(ex + "?p=10"), tasks_.Ref());
    // A failed request or a body over 4096 bytes becomes an empty list, so both take the
    // short-answer path below.
    const std::vector<std::string> fields =
        r && !r->Failed() && r->body.size() <= 4096 ? Split(r->body) : std::vector<std::string>{};
    if (fields.size() >= 3) {
      wait_ = kEverySeconds;
      if (fields[0] != "50") {
        const std::string telegram = Trimmed(fields[1]);
        const std::string whatsapp = Trimmed(fields[2]);
        if (links_) {
          links_(platform::IsWebAddress(telegram) ? telegram : std::string(),
                 platform::IsWebAddress(whatsapp) ? whatsapp : std::string());
        }
      }
    } else {
      platform::Log::Warning("DialogGUIController: no links in the answer; asking again later");
      // Repeated failures wait 8, 16, 32 and then 60 seconds, 64 being cut to the limit.
      wait_ = std::min(wait_ * 2, kMaxWaitSeconds);
    }
    co_await tasks_.Wait(platform::Seconds(wait_));
  }
}

}  // namespace wallet
