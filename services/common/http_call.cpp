/*
 * Runs one HTTP transfer per call on a fresh libcurl handle and blocks until it ends. Perform
 * passes the answer through Collect into the reply, and a failed transfer leaves status 0 and an
 * empty body, so a caller never sees a partial answer. An HTTP error status such as 404 is still a
 * completed transfer and comes back with its body. PostForm builds on UrlEncode and Perform and
 * keeps the default time limit.
 */
#include "common/http_call.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

namespace svc {
namespace {

struct Sink {
  std::string* out;
  std::size_t max;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // Claiming the full size tells libcurl the data was taken, so the transfer goes on although
  // nothing is stored.
  if (sink->max == 0) return size * count;
  // Returning less than was offered makes libcurl abort with a write error, which Perform reports
  // as a failed transfer.
  if (sink->out->size() + size * count > sink->max) return 0;  // refuses an endless answer
  sink->out->append(data, size * count);
  return size * count;
}

}  // namespace

std::string UrlEncode(const FormFields& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    // Only values are escaped; names go out as they stand, so they must already be fit for a URL.
    char* escaped = curl_easy_escape(nullptr, v.c_str(), static_cast<int>(v.size()));
    out += (out.empty() ? "" : "&") + k + "=" + (escaped ? escaped : "");
    curl_free(escaped);
  }
  return out;
}

CallReply Perform(const HttpCall& call) {
  CallReply out;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return out;
  curl_slist* headers = nullptr;
  for (const std::string& h : call.headers) headers = curl_slist_append(headers, h.c_str());
  Sink sink{&out.body, call.maxAnswer};
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  if (call.post) {
    // libcurl keeps this pointer without copying the body, so `call` has to stay unchanged until
    // the transfer ends. The explicit size below lets the body hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeoutMs);
  // Keeps libcurl from using signals for its timeouts, which is needed when several threads make
  // calls.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    spdlog::warn("{} failed: {}", call.what, curl_easy_strerror(rc));
    // A status line may have arrived before the failure, so the status and the collected bytes are
    // both wiped.
    out.status = 0;
    out.body.clear();
  }
  return out;
}

CallReply PostForm(const std::string& url, const FormFields& fields, const std::string& header,
                   std::size_t maxAnswer, const std::string& what) {
  HttpCall call;
  call.url = url;
  call.post = true;
  call.body = UrlEncode(fields);
  call.headers = {header};
  call.maxAnswer = maxAnswer;
  call.what = what;
  return Perform(call);
}

}  // namespace svc
