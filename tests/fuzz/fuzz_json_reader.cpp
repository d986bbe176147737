// The JSON answer helper: any body is parsed or refused, and every read on a
// parsed answer gives a value or nullopt, agreeing with the answer itself.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz_input.h"
#include "platform/json_reader.h"
#include "platform/log.h"

namespace {

using platform::Json;

// Each input is tried twice: as bare number text, then as a JSON document. A document that parses
// is walked depth first, and each object member is read through the helpers by name, with the
// results compared to the value the walk already holds. The text of each member also goes through
// the number parsers, so strings inside a document exercise them too. A mismatch aborts through
// the shared check function, and logging is silenced once before the first input.
void CheckNumberReads(const Json& parent, const std::string& name, const Json& v) {
  const std::optional<double> d = platform::ReadDecimal(parent, name);
  const std::optional<std::int64_t> i = platform::ReadInt(parent, name);
  if (v.is_number()) {
    fuzz::Check(d.has_value() && *d == v.get<double>(), "a number reads as a decimal");
  }
  // The library counts unsigned values as integers as well, so they are excluded here and get
  // their own range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    fuzz::Check(i == v.get<std::int64_t>(), "an integer reads as itself");
  }
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // 9223372036854775807 must read as itself, while 9223372036854775808 no longer fits and must
    // give nullopt rather than a wrapped negative number.
    const bool fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    fuzz::Check(fits ? i == static_cast<std::int64_t>(u) : !i.has_value(),
                "an unsigned integer reads as itself or not at all");
  }
  if (v.is_number_float()) {
    // Its text form reads back as the same number.
    std::optional<Json> again = platform::ParseJsonBody(platform::TextOf(v));
    fuzz::Check(again && again->is_number() && again->get<double>() == v.get<double>(),
                "a float's text reads back as the same float");
  }
  if (d) fuzz::Check(std::isfinite(*d), "a decimal is finite");
}

void CheckText(const std::string& text) {
  const std::optional<std::int64_t> i = platform::ParseInt(text);
  const std::optional<double> d = platform::ParseDecimal(text);
  if (i) {
    // The integer is rounded to a double before comparing, so the check also holds above 2^53:
    // 9007199254740993 becomes 9007199254740992.
    fuzz::Check(d.has_value() && *d == static_cast<double>(*i),
                "a whole number is also a decimal of the same value");
  }
  if (d) fuzz::Check(std::isfinite(*d), "a parsed decimal is finite");
}

void Walk(const Json& node) {
  (void)platform::TextOf(node);
  if (node.is_object()) {
    for (const auto& [name, value] : node.items()) {
      const std::optional<std::string> text = platform::ReadText(node, name);
      // Null members are included: only absence may give nullopt.
      fuzz::Check(text.has_value(), "a member that is there reads as text");
      fuzz::Check(*text == platform::TextOf(value), "read text is the value's text");
      // A member whose text is empty must still give that empty text and not the fallback.
      fuzz::Check(platform::ReadTextOr(node, name, "\x01") == *text, "fallback only when missing");
      // Addresses are compared, so the lookup has to point into the document and not at a copy.
      fuzz::Check(platform::FindMember(node, name) == &value, "a member is found");
      fuzz::Check((platform::FindArray(node, name) != nullptr) == value.is_array(),
                  "an array is found as an array");
      // The name is one element of the path, so a key such as "a.b" has to match whole.
      fuzz::Check(platform::FindPath(node, {name}) == &value, "a one-step path is the member");
      (void)platform::IsBlankOrNull(text);
      CheckNumberReads(node, name, value);
      CheckText(*text);
      if (value.is_object()) {
        for (const auto& [inner, unused] : value.items()) {
          fuzz::Check(platform::ReadPathText(node, {name, inner}).has_value(),
                      "a two-step path to a member is found");
        }
      }
      Walk(value);
    }
    // An input can itself contain this name, hence the second half of the condition.
    fuzz::Check(
        !platform::ReadText(node, "\x01missing").has_value() || node.contains("\x01missing"),
        "a missing member is missing");
  } else if (node.is_array()) {
    for (const Json& e : node) Walk(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  // Done before the JSON parse, so number text that is not valid JSON is checked too.
  CheckText(body);
  std::optional<Json> doc = platform::ParseJsonBody(body, "fuzz");
  if (!doc) return 0;
  Walk(*doc);
  // Reads on anything that is not an object are simply missing.
  if (!doc->is_object()) {
    fuzz::Check(!platform::ReadText(*doc, "a").has_value(), "no members outside objects");
  }
  return 0;
}
