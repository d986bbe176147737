// What every endpoint group answers with: JSON bodies, the message answers the app compares, and
// the checks of the ids and numbers a form carries. Shared by the endpoint files only.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/http_server.h"

namespace api::endpoint {

// Names and e-mails keep whatever bytes they were given; bytes that are not UTF-8 cannot be
// written in JSON and are shown as U+FFFD instead of failing the answer.
inline std::string Dump(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline svc::HttpResponse Answer(const nlohmann::json& j, int status = 200) {
  return {status, Dump(j), "application/json"};
}

inline svc::HttpResponse Message(const char* text, int status = 200) {
  return Answer(nlohmann::json{{"message", text}}, status);
}

inline bool IsMobile(const std::string* s) {
  if (s == nullptr || s->size() != 10) return false;
  for (char c : *s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

inline std::optional<int64_t> ParseId(const std::string* s) {
  if (s == nullptr || s->empty() || s->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : *s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace api::endpoint
