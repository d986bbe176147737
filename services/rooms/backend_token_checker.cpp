// The backend's token check over HTTP (libcurl), on a small pool of its own so a
// slow backend never holds the service's strand.
#include <curl/curl.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "common/http_call.h"
#include "rooms/token_checker.h"

namespace rooms {
namespace {

constexpr std::size_t kMaxAnswer = 1 << 12;

class BackendTokenChecker final : public TokenChecker {
 public:
  BackendTokenChecker(std::string baseUrl, std::string key)
      : url_(std::move(baseUrl)), key_(std::move(key)) {
    if (!url_.empty() && url_.back() != '/') url_.push_back('/');
    url_ += "svc/token/owner";
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  ~BackendTokenChecker() override { pool_.join(); }

  void Check(const std::string&, const std::string& token, Done done) override {
    // A token of another form (a control character, a wrong length) goes nowhere.
    if (!IsBackendToken(token)) {
      done("");
      return;
    }
    boost::asio::post(pool_, [this, token, done = std::move(done)] { done(Ask(token)); });
  }

 private:
  std::string Ask(const std::string& token) const {
    const svc::CallReply reply = svc::PostForm(url_, {{"token", token}}, "X-Service-Key: " + key_,
                                               kMaxAnswer, "rooms: token check");
    if (reply.status != 200) return "";
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    const auto text = [&answer](const char* k) {
      return answer.is_object() && answer.contains(k) && answer[k].is_string()
                 ? answer[k].get<std::string>()
                 : std::string();
    };
    return text("status") == "valid" ? text("playerid") : "";
  }

  std::string url_;
  std::string key_;  // never logged
  mutable boost::asio::thread_pool pool_{2};
};

}  // namespace

bool IsBackendToken(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::unique_ptr<TokenChecker> MakeBackendTokenChecker(std::string baseUrl, std::string serviceKey) {
  return std::make_unique<BackendTokenChecker>(std::move(baseUrl), std::move(serviceKey));
}

}  // namespace rooms
