/*
 * Sends one form post and blocks until it ends. PostForm uses a new libcurl handle for each call,
 * and Collect appends each received piece to the reply through a Sink on PostForm's stack. An HTTP
 * error such as 404 is still a reply, with its status and body.
 */
#include "rooms/backend_post.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

namespace rooms {
namespace {

struct Sink {
  std::string* out;
  std::size_t max;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // Returning less than was offered makes libcurl abort the transfer. With max 10 and 8 bytes
  // held, 2 more are taken but 3 end it.
  if (sink->out->size() + size * count > sink->max) return 0;  // refuses an endless answer
  sink->out->append(data, size * count);
  return size * count;
}

}  // namespace

BackendReply PostForm(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& header, std::size_t maxAnswer, const std::string& what) {
  BackendReply out;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return out;
  std::string form;
  for (const auto& [k, v] : fields) {
    char* escaped = curl_easy_escape(curl, v.c_str(), static_cast<int>(v.size()));
    form += (form.empty() ? "" : "&") + k + "=" + (escaped ? escaped : "");
    curl_free(escaped);
  }
  curl_slist* headers = curl_slist_append(nullptr, header.c_str());
  Sink sink{&out.body, maxAnswer};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer without copying the text, so form must live until the transfer is
  // over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    spdlog::warn("rooms: {} failed: {}", what, curl_easy_strerror(rc));
    // A status may have arrived before the transfer broke, for example 200 followed by too long a
    // body, so it is reset.
    out.status = 0;
    out.body.clear();
  }
  return out;
}

}  // namespace rooms
