// The services' log: spdlog on standard error. Secrets (tokens, keys, codes) go through
// MaskSecret before they reach a log line; nothing else in the services formats them.
#pragma once

#include <string>
#include <string_view>

namespace svc {

// "" for an empty text, else "***" followed by at most the last 4 characters of a long
// secret (enough to tell two apart, too little to use).
std::string MaskSecret(std::string_view secret);

// Sends the default logger to standard error at `level` ("info", "warn", "debug", ...).
void SetUpLog(std::string_view level);

}  // namespace svc
