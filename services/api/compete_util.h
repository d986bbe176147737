// Small helpers of the competition files: numbers as the database hands them, and the
// comma lists tables keep their seats in.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace api::compete {

inline int64_t Int(const std::optional<std::string>& text) {
  if (!text) return 0;
  int64_t value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

inline std::string Str(int64_t value) { return std::to_string(value); }

inline std::vector<int64_t> SplitList(const std::string& text) {
  std::vector<int64_t> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    int64_t value = 0;
    std::from_chars(text.data() + start, text.data() + comma, value);
    out.push_back(value);
    start = comma + 1;
  }
  return out;
}

inline std::string JoinList(const std::vector<int64_t>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace api::compete
