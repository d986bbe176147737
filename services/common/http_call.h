// One blocking outgoing HTTP call over libcurl, for the services' worker threads
// (never a strand that serves clients): http and https only, a time limit, and the
// answer capped so an endless one is cut off as a failure. A header or address that could
// end early (a line break, NUL, a space) is never sent: the call fails at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpCall {
  std::string url;
  // A POST with this body when set, else a GET.
  bool post = false;
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  long timeoutMs = 5000;
  std::size_t maxAnswer = 64 * 1024;  // 0: the answer is read and dropped
  std::string what;                   // names the call in the warning on a failed transfer
};

struct CallReply {
  long status = 0;  // HTTP status; 0 when the transfer failed
  std::string body;
};

// False for a header line holding CR, LF or NUL; Perform never sends such a call.
bool SafeHeader(std::string_view header);
// False for an address holding a space or a control character (outside values in an
// address are URL-encoded first); Perform never sends such a call.
bool SafeUrl(std::string_view url);

// Fields URL-encoded in order, for a form body or a query string.
std::string UrlEncode(const FormFields& fields);

CallReply Perform(const HttpCall& call);

// A form post: the fields URL-encoded, one extra header.
CallReply PostForm(const std::string& url, const FormFields& fields, const std::string& header,
                   std::size_t maxAnswer, const std::string& what);

}  // namespace svc
