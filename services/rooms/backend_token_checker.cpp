// The backend's token check over HTTP (libcurl), on a small pool of its own so a
// slow backend never holds the service's strand.
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "rooms/token_checker.h"

namespace rooms {
namespace {

constexpr const char* kValidMessage = "All Details Fetched Successfully";
constexpr std::size_t kMaxAnswer = 1 << 20;

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * count > kMaxAnswer) return 0;  // refuses an endless answer
  out->append(data, size * count);
  return size * count;
}

class BackendTokenChecker final : public TokenChecker {
 public:
  explicit BackendTokenChecker(std::string baseUrl) : url_(std::move(baseUrl)) {
    if (!url_.empty() && url_.back() != '/') url_.push_back('/');
    url_ += "api/player/details";
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  ~BackendTokenChecker() override { pool_.join(); }

  void Check(const std::string& playerId, const std::string& token, Done done) override {
    boost::asio::post(
        pool_, [this, playerId, token, done = std::move(done)] { done(Ask(playerId, token)); });
  }

 private:
  bool Ask(const std::string& playerId, const std::string& token) const {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    char* escaped = curl_easy_escape(curl, playerId.c_str(), static_cast<int>(playerId.size()));
    const std::string form = std::string("playerid=") + (escaped ? escaped : "");
    curl_free(escaped);
    const std::string auth = "Authorization: Bearer " + token;
    curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
      spdlog::warn("rooms: token check failed: {}", curl_easy_strerror(rc));
      return false;
    }
    if (status != 200) return false;
    const auto answer = nlohmann::json::parse(body, nullptr, false);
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
