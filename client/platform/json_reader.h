// Reading backend answers the way the protocol expects: every member as text.
//
// The backend sends numbers, booleans and null where a caller wants text, and
// text where a caller wants a number, so members are read as text and converted
// only where a number is needed. Three outcomes stay apart: a missing member
// (nullopt), a JSON null (the text "null") and a real value. Conversions return
// nullopt instead of throwing: a caller stops its handling at that step and
// nothing else happens. Nothing here throws.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Json = nlohmann::json;

// Parses a whole answer body. Bad JSON yields nullopt and a warning in the log
// naming `what` (e.g. the request path); the body itself is not logged.
std::optional<Json> ParseJsonBody(std::string_view body, std::string_view what = "answer");

// A value's text form: strings as they are, null as "null", booleans as
// "true"/"false", numbers in their JSON text (10, -3, 12.5), arrays and objects
// as compact JSON.
std::string TextOf(const Json& value);

// The member `name` of an object, or nullptr when `node` is not an object or
// has no such member.
const Json* FindMember(const Json& node, std::string_view name);
// Follows a path of member names ("gameconfig", "commission").
const Json* FindPath(const Json& root, std::initializer_list<std::string_view> path);
// The member if it is an array, else nullptr (missing, null or another kind).
const Json* FindArray(const Json& node, std::string_view name);

// The member's text form, or nullopt when it is missing.
std::optional<std::string> ReadText(const Json& node, std::string_view name);
std::optional<std::string> ReadPathText(const Json& root,
                                        std::initializer_list<std::string_view> path);
// The member's text, or `fallback` when it is missing.
std::string ReadTextOr(const Json& node, std::string_view name, std::string_view fallback);

// True when a text is absent, empty, or the text "null": the backend's three
// ways of saying "no value".
bool IsBlankOrNull(const std::optional<std::string>& text);

// A decimal integer: optional blanks around, an optional sign, digits only.
// "12.0", "1e3", "", "null", "12abc" and values outside 64 bits yield nullopt.
std::optional<std::int64_t> ParseInt(std::string_view text);
// A plain decimal number: optional blanks, sign, digits with at most one
// decimal point ("1.10", "-.5", "7."). Exponents, "nan", "inf" and dotted
// versions ("1.2.3") yield nullopt.
std::optional<double> ParseDecimal(std::string_view text);

// ReadText followed by ParseInt: nullopt when missing or not a whole number.
std::optional<std::int64_t> ReadInt(const Json& node, std::string_view name);
// Any JSON number as it is (0.00001 and 1e15 included); text through
// ParseDecimal. nullopt when missing or not a number.
std::optional<double> ReadDecimal(const Json& node, std::string_view name);

}  // namespace platform
