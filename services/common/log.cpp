/*
 * Masks secrets for log lines and sets the process-wide default logger.
 */
#include "common/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace svc {

std::string MaskSecret(std::string_view secret) {
  if (secret.empty()) return "";
  // A 15-character secret gives only "***", since four characters would be over a quarter of it.
  if (secret.size() < 16) return "***";
  return "***" + std::string(secret.substr(secret.size() - 4));
}

void SetUpLog(std::string_view level) {
  auto logger = spdlog::stderr_logger_mt("svc");
  logger->set_level(spdlog::level::from_str(std::string(level)));
  spdlog::set_default_logger(logger);
}

}  // namespace svc
