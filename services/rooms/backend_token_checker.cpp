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

constexpr const char* kValidMessage = "All Details Fetched Successfully";
constexpr std::size_t kMaxAnswer = 1 << 20;

class BackendTokenChecker final : public TokenChecker {
 public:
  // "base" and "base/" both end up as "base/api/player/details".
  explicit BackendTokenChecker(std::string baseUrl) : url_(std::move(baseUrl)) {
    if (!url_.empty() && url_.back() != '/') url_.push_back('/');
    url_ += "api/player/details";
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  // Queued checks hold `this`, so the destructor waits until they have run and called their
  // callbacks, while url_ is still alive.
  ~BackendTokenChecker() override { pool_.join(); }

  // Returns at once. The id and token are copied into the task, and done is called on a pool
  // thread.
  void Check(const std::string& playerId, const std::string& token, Done done) override {
    boost::asio::post(
        pool_, [this, playerId, token, done = std::move(done)] { done(Ask(playerId, token)); });
  }

 private:
  // False covers a rejected token as well as an unexpected status or body, so the caller cannot
  // tell these apart.
  bool Ask(const std::string& playerId, const std::string& token) const {
    const svc::CallReply reply =
        svc::PostForm(url_, {{"playerid", playerId}}, "Authorization: Bearer " + token, kMaxAnswer,
                      "rooms: token check");
    if (reply.status != 200) return false;
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    // The order matters: reading a missing key from a const JSON object is undefined, and get
    // would throw on a message that is not a string.
    return answer.is_object() && answer.contains("message") && answer["message"].is_string() &&
           answer["message"].get<std::string>() == kValidMessage;
  }

  std::string url_;
  mutable boost::asio::thread_pool pool_{2};
};

}  // namespace

std::unique_ptr<TokenChecker> MakeBackendTokenChecker(std::string baseUrl) {
  return std::make_unique<BackendTokenChecker>(std::move(baseUrl));
}

}  // namespace rooms
