/*
 * Makes secrets and outside text fit for a log line, and installs the default logger.
 */
#include "common/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace svc {

std::string MaskSecret(std::string_view secret) {
  if (secret.empty()) return "";
  if (secret.size() < 16) return "***";
  return "***" + std::string(secret.substr(secret.size() - 4));
}

std::string Printable(std::string_view text, size_t max) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size() && i < max; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The backslash is escaped too, so a typed \x0a prints as \x5cx0a and cannot pass for a real
    // line feed.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

void SetUpLog(std::string_view level) {
  // spdlog registers this name and throws if it is taken, so call once.
  auto logger = spdlog::stderr_logger_mt("svc");
  logger->set_level(spdlog::level::from_str(std::string(level)));
  spdlog::set_default_logger(logger);
}

}  // namespace svc
