// One blocking form post to the backend over libcurl, for the service's own worker
// pools (never the rules' strand): the fields URL-encoded in order, one extra header,
// a 5 s limit, and the answer capped so an endless one is cut off as a failure.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rooms {

struct BackendReply {
  long status = 0;  // HTTP status; 0 when the transfer failed
  std::string body;
};

// `what` names the call in the warning logged when the transfer fails.
BackendReply PostForm(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& header, std::size_t maxAnswer, const std::string& what);

}  // namespace rooms
