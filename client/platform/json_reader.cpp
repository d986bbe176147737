/*
 * Parses answer bodies and looks up members, turning them into text or numbers. ParseJsonBody
 * checks the nesting depth before the parser runs. The Find functions return pointers into the
 * caller's tree, and the Read functions build on them, mostly by way of TextOf, so a number and
 * the same number in quotes convert alike. Failures come back as nullptr or nullopt.
 */
#include "platform/json_reader.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace platform {
namespace {

// Answers nest a few levels; far deeper input is hostile and would make the
// recursive parts of the JSON library (printing, comparison) exhaust the stack.
constexpr int kMaxDepth = 256;

// Counts open brackets in one pass without recursion, skipping those inside strings: ["[["] has
// depth 1. Syntax is left to the parser.
bool NestsTooDeep(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : body) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Level 256 is still accepted; the 257th open bracket ends the scan.
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<Json> ParseJsonBody(std::string_view body, std::string_view what) {
  if (NestsTooDeep(body)) {
    Log::Warning(std::string(what) + ": answer nests deeper than " + std::to_string(kMaxDepth) +
                 " levels; ignored");
    return std::nullopt;
  }
  Json parsed = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, the parser reports bad input as a discarded value, which must not reach
  // callers.
  if (parsed.is_discarded()) {
    Log::Warning(std::string(what) + ": answer is not valid JSON (" + std::to_string(body.size()) +
                 " bytes)");
    return std::nullopt;
  }
  return parsed;
}

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  // A JSON null and the string "null" give the same text, so IsBlankOrNull treats both as no
  // value.
  if (value.is_null()) return "null";
  // Invalid UTF-8 inside nested strings is replaced rather than thrown on.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The pointer refers into `node` and is valid only while that tree lives unchanged. A member
// holding null is found, not missing.
const Json* FindMember(const Json& node, std::string_view name) {
  if (!node.is_object()) return nullptr;
  auto it = node.find(name);
  return it == node.end() ? nullptr : &*it;
}

// An empty path gives the root itself; a step through something other than an object ends in
// nullptr.
const Json* FindPath(const Json& root, std::initializer_list<std::string_view> path) {
  const Json* at = &root;
  for (std::string_view name : path) {
    at = FindMember(*at, name);
    if (at == nullptr) return nullptr;
  }
  return at;
}

const Json* FindArray(const Json& node, std::string_view name) {
  const Json* m = FindMember(node, name);
  return (m != nullptr && m->is_array()) ? m : nullptr;
}

std::optional<std::string> ReadText(const Json& node, std::string_view name) {
  const Json* m = FindMember(node, name);
  if (m == nullptr) return std::nullopt;
  return TextOf(*m);
}

std::optional<std::string> ReadPathText(const Json& root,
                                        std::initializer_list<std::string_view> path) {
  const Json* m = FindPath(root, path);
  if (m == nullptr) return std::nullopt;
  return TextOf(*m);
}

// The fallback is for a missing member only: a null gives "null" and an empty string stays empty.
std::string ReadTextOr(const Json& node, std::string_view name, std::string_view fallback) {
  std::optional<std::string> t = ReadText(node, name);
  return t ? *t : std::string(fallback);
}

bool IsBlankOrNull(const std::optional<std::string>& text) {
  return !text || text->empty() || *text == "null";
}

std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::string_view s = Trim(text);
  // from_chars accepts a minus but no plus, so the plus is removed by hand. Without the second
  // check, "+-5" would then pass as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Both tests are needed: overflow sets `ec`, while "12.0" parses as 12 and is refused because
  // `end` stops at the point.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The sign is taken off first and the rest may hold only digits and points, so from_chars never
// meets an exponent or "nan". For "-.5" it reads ".5" as 0.5, and the sign is put back at the end.
std::optional<double> ParseDecimal(std::string_view text) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int digits = 0;
  int points = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "" and ".", which have no digit, and "1.2.3", which has two points.
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Goes through the text form even for JSON numbers, so 12 is read but 12.0 gives "12.0" and
// nullopt.
std::optional<std::int64_t> ReadInt(const Json& node, std::string_view name) {
  std::optional<std::string> t = ReadText(node, name);
  return t ? ParseInt(*t) : std::nullopt;
}

std::optional<double> ReadDecimal(const Json& node, std::string_view name) {
  const Json* m = FindMember(node, name);
  if (m == nullptr) return std::nullopt;
  // A JSON number is read as the number it is: its text form may carry an
  // exponent (1e-05, 1e+15) that the plain-decimal rule for text refuses.
  if (m->is_number()) {
    const double value = m->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
  }
  return ParseDecimal(TextOf(*m));
}

}  // namespace platform
