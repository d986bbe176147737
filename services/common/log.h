// The services' log: spdlog on standard error. Secrets (tokens, keys, codes) go through
// MaskSecret before they reach a log line; nothing else in the services formats them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace svc {

// "" for an empty text, else "***" followed by at most the last 4 characters of a long
// secret (enough to tell two apart, too little to use).
std::string MaskSecret(std::string_view secret);

// Outside text (a path, a name) as a log line may show it: printable ASCII kept, any other
// byte as \xNN, cut after `max` bytes with "...", so no input can forge or flood a line.
std::string Printable(std::string_view text, size_t max = 64);

// Sends the default logger to standard error at `level` ("info", "warn", "debug", ...).
void SetUpLog(std::string_view level);

}  // namespace svc
