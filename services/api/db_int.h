// A whole number as the database hands it back: its text, or null (0).
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace api {

inline int64_t ToInt(const std::optional<std::string>& text) {
  if (!text) return 0;
  int64_t value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace api
