/*
 * Runs one blocking HTTP request per call and hands back its status and body. PostForm encodes its
 * fields into an HttpCall and passes it to Perform, which checks the headers and address before
 * creating a curl handle. During the transfer libcurl feeds Collect, which appends to the reply
 * through a Sink living on Perform's stack. A refused call and a failed one look alike to the
 * caller: status 0 and an empty body.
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
  if (sink->max == 0) return size * count;
  // Taking fewer bytes than offered makes libcurl end the transfer with an error. With max 65536
  // and 60000 bytes held, a chunk of 5536 still fits and one of 5537 is refused.
  if (sink->out->size() + size * count > sink->max) return 0;  // refuses an endless answer
  sink->out->append(data, size * count);
  return size * count;
}

}  // namespace

bool SafeHeader(std::string_view header) {
  for (char c : header) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

bool SafeUrl(std::string_view url) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return !url.empty();
}

std::string UrlEncode(const FormFields& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    char* escaped = curl_easy_escape(nullptr, v.c_str(), static_cast<int>(v.size()));
    // The fields a = "x y" and b = "1" give a=x%20y&b=1.
    out += (out.empty() ? "" : "&") + k + "=" + (escaped ? escaped : "");
    curl_free(escaped);
  }
  return out;
}

CallReply Perform(const HttpCall& call) {
  CallReply out;
  // A value that would end its header (or the URL) early could smuggle in headers or a
  // second request of the caller's choosing: such a call is not sent at all.
  for (const std::string& h : call.headers) {
    if (!SafeHeader(h)) {
      spdlog::warn("{} not sent: a header holds a line break or NUL", call.what);
      return out;
    }
  }
  if (!SafeUrl(call.url)) {
    spdlog::warn("{} not sent: the address holds a space or control character", call.what);
    return out;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return out;
  curl_slist* headers = nullptr;
  for (const std::string& h : call.headers) headers = curl_slist_append(headers, h.c_str());
  Sink sink{&out.body, call.maxAnswer};
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  if (call.post) {
    // libcurl keeps this pointer without copying, so call.body must stay unchanged until the
    // transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, call.timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    spdlog::warn("{} failed: {}", call.what, curl_easy_strerror(rc));
    // The status may already be 200 with part of the body stored when a transfer breaks off, so
    // both are reset.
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
