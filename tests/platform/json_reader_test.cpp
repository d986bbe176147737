// Reading backend answers: members as text, null and missing told apart,
// number parsing that refuses instead of throwing, and bodies that fail softly.
#include "platform/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

// The members are picked to be confused with each other: the text "null" beside a JSON null, a
// number beside the same kind of value sent as text, and "commission" at two levels with different
// values. "huge" lies above 2^53, so a detour through a double would change its last digits.
const char* kAnswer = R"({
  "message": "All Details Fetched Successfully",
  "totalcoin": 250,
  "playcoin": "null",
  "photo": null,
  "amount": "40",
  "commission": 12.5,
  "negative": -3,
  "huge": 123456789012345678,
  "flag": true,
  "off": false,
  "empty": "",
  "list": [1, "two"],
  "gameconfig": {"app_version": "1.2", "commission": "", "inner": {"x": 7}}
})";

TEST(JsonReader, MembersReadAsText) {
  std::optional<Json> doc = ParseJsonBody(kAnswer);
  ASSERT_TRUE(doc);
  struct Case {
    const char* member;
    std::optional<std::string> text;
  };
  // Numbers and booleans read as their JSON spelling, and arrays and objects as compact JSON: the
  // spaces in the source text are gone from the expected text.
  const std::vector<Case> cases = {
      {"message", "All Details Fetched Successfully"},
      {"totalcoin", "250"},
      {"playcoin", "null"},  // the text "null"
      {"photo", "null"},     // a JSON null reads the same
      {"amount", "40"},
      {"commission", "12.5"},
      {"negative", "-3"},
      {"huge", "123456789012345678"},
      {"flag", "true"},
      {"off", "false"},
      {"empty", ""},
      {"list", R"([1,"two"])"},
      {"gameconfig", R"({"app_version":"1.2","commission":"","inner":{"x":7}})"},
      {"absent", std::nullopt},  // missing is not "null" and not ""
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(*doc, c.member), c.text) << c.member;
  }
  // The fallback stands in for a missing member; a JSON null is present and yields the text
  // "null".
  EXPECT_EQ(ReadTextOr(*doc, "absent", "fallback"), "fallback");
  EXPECT_EQ(ReadTextOr(*doc, "photo", "fallback"), "null");
}

TEST(JsonReader, NestedMembersAndArrays) {
  std::optional<Json> doc = ParseJsonBody(kAnswer);
  ASSERT_TRUE(doc);
  // Each name in the path steps one object deeper. When a step is missing or lands on something
  // that is not an object, the result is nullopt, not an error.
  EXPECT_EQ(ReadPathText(*doc, {"gameconfig", "app_version"}), "1.2");
  EXPECT_EQ(ReadPathText(*doc, {"gameconfig", "inner", "x"}), "7");
  EXPECT_EQ(ReadPathText(*doc, {"gameconfig", "missing"}), std::nullopt);
  EXPECT_EQ(ReadPathText(*doc, {"amount", "x"}), std::nullopt);  // through a non-object
  EXPECT_EQ(ReadPathText(*doc, {"photo", "x"}), std::nullopt);   // through null
  // Asserted, not just expected, because the next line dereferences the pointer.
  ASSERT_NE(FindArray(*doc, "list"), nullptr);
  EXPECT_EQ(FindArray(*doc, "list")->size(), 2u);
  EXPECT_EQ(FindArray(*doc, "photo"), nullptr);
  EXPECT_EQ(FindArray(*doc, "gameconfig"), nullptr);
  // Members of something that is not an object are simply missing.
  EXPECT_EQ(ReadText(Json::array({1, 2}), "0"), std::nullopt);
  EXPECT_EQ(ReadText(Json("text"), "a"), std::nullopt);
}

// ReadText gives the same text for a JSON null and for the string "null", so both have to count as
// no value here. "false" is a value like any other.
TEST(JsonReader, BlankOrNullCoversTheThreeWaysOfNoValue) {
  std::optional<Json> doc = ParseJsonBody(kAnswer);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(IsBlankOrNull(ReadText(*doc, "absent")));
  EXPECT_TRUE(IsBlankOrNull(ReadText(*doc, "empty")));
  EXPECT_TRUE(IsBlankOrNull(ReadText(*doc, "playcoin")));
  EXPECT_TRUE(IsBlankOrNull(ReadText(*doc, "photo")));
  EXPECT_FALSE(IsBlankOrNull(ReadText(*doc, "totalcoin")));
  EXPECT_FALSE(IsBlankOrNull(ReadText(*doc, "off")));
}

TEST(JsonReader, ParseIntAcceptsOnlyWholeDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // One sign and surrounding blanks are allowed, blanks inside are not. "12.0" is refused although
  // its value is whole, since the text must consist of digits. Both ends of the 64-bit range pass,
  // and one above the top gives nullopt.
  const std::vector<Case> cases = {
      {"250", 250},
      {"0", 0},
      {"-15", -15},
      {"+7", 7},
      {" 42 ", 42},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},  // out of range, not wrapped
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"null", std::nullopt},
      {"12.0", std::nullopt},
      {"12.5", std::nullopt},
      {"1e3", std::nullopt},
      {"12abc", std::nullopt},
      {"abc12", std::nullopt},
      {"1 2", std::nullopt},
      {"+-3", std::nullopt},
      {"--3", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x10", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // a non-ASCII digit
  };
  for (const Case& c : cases) {
    // The quotes make empty and blank inputs visible in a failure message.
    EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(JsonReader, ParseDecimalAcceptsOnlyPlainDecimals) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // A digit is needed on at least one side of the point: ".5" and "7." pass, "." does not. "1e5",
  // "nan" and "inf" are forms that strtod would take, so this parser has to be stricter.
  const std::vector<Case> cases = {
      {"1.2", 1.2},          {"1.10", 1.1},  // so version "1.10" is below "1.9"
      {"12.5", 12.5},        {"10", 10.0},          {"-0.5", -0.5},        {"+3", 3.0},
      {".5", 0.5},           {"7.", 7.0},           {" 2.25\n", 2.25},     {"1.2.3", std::nullopt},
      {"", std::nullopt},    {".", std::nullopt},   {"-", std::nullopt},   {"null", std::nullopt},
      {"1e5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1,5", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    // Exact comparison is intended: parser and compiler should both arrive at the double nearest
    // to the same digits.
    EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(JsonReader, NumberReadsStopOnAnythingThatIsNotANumber) {
  std::optional<Json> doc = ParseJsonBody(kAnswer);
  ASSERT_TRUE(doc);
  EXPECT_EQ(ReadInt(*doc, "totalcoin"), 250);
  EXPECT_EQ(ReadInt(*doc, "amount"), 40);  // a number sent as text
  EXPECT_EQ(ReadInt(*doc, "playcoin"), std::nullopt);
  EXPECT_EQ(ReadInt(*doc, "photo"), std::nullopt);
  EXPECT_EQ(ReadInt(*doc, "absent"), std::nullopt);
  // 12.5 is not rounded or cut to an integer, and in the next line true does not count as 1.
  EXPECT_EQ(ReadInt(*doc, "commission"), std::nullopt);
  EXPECT_EQ(ReadInt(*doc, "flag"), std::nullopt);
  EXPECT_EQ(ReadDecimal(*doc, "commission"), 12.5);
  EXPECT_EQ(ReadDecimal(*doc, "empty"), std::nullopt);
}

// Numbers the JSON text form writes with an exponent (tiny and huge ones) are
// still numbers to the decimal read.
TEST(JsonReader, DecimalReadTakesEveryJsonNumber) {
  struct Case {
    const char* body;
    std::optional<double> value;
  };
  // The list reaches the edges of a double: its largest finite value and its smallest subnormal,
  // 5e-324. It also covers integers at and past the 64-bit limits: 18446744073709551615 rounds to
  // 2^64 as a double, and 1e20 fits no 64-bit integer.
  const std::vector<Case> cases = {
      {R"({"v": 0.00001})", 0.00001},
      {R"({"v": 1e15})", 1e15},
      {R"({"v": -2.5e-7})", -2.5e-7},
      {R"({"v": 1.7976931348623157e308})", 1.7976931348623157e308},
      {R"({"v": 5e-324})", 5e-324},
      {R"({"v": 18446744073709551615})", 18446744073709551615.0},
      {R"({"v": -9223372036854775808})", -9223372036854775808.0},
      {R"({"v": 100000000000000000000})", 1e20},
      {R"({"v": "0.00001"})", 0.00001},    // a number sent as text
      {R"({"v": "1e-5"})", std::nullopt},  // text keeps the plain-decimal rule
      {R"({"v": true})", std::nullopt},
      {R"({"v": [1]})", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Json> doc = ParseJsonBody(c.body);
    // Stops before the dereference below if the body did not parse.
    ASSERT_TRUE(doc) << c.body;
    EXPECT_EQ(ReadDecimal(*doc, "v"), c.value) << c.body;
  }
  // Beyond a double's range the body is refused as a whole.
  EXPECT_EQ(ParseJsonBody(R"({"v": 1e400})"), std::nullopt);
}

TEST(JsonReader, BadBodiesFailSoftlyAndAreLogged) {
  // The last entry is well-formed JSON with 300 nested arrays, so it can be refused for its depth
  // alone. The entry before it is deep and also unclosed.
  const std::vector<std::string> bodies = {
      "",
      "<html>502 Bad Gateway</html>",
      R"({"message": "Success")",
      R"({"a": 1,})",
      "{\"a\": \"\xFF\xFE\"}",   // not UTF-8
      std::string(100000, '['),  // hostile nesting
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const std::string& body : bodies) {
    // A new capture for each body, so a warning logged for an earlier one cannot satisfy the
    // check.
    ScopedLogCapture log;
    // The second argument is the label expected in the warning, which tells which request had the
    // bad body. Cutting the body to 40 characters keeps the 100000 brackets out of a failure
    // message.
    EXPECT_EQ(ParseJsonBody(body, "api/player/details"), std::nullopt) << body.substr(0, 40);
    EXPECT_TRUE(log.Contains("warning: api/player/details")) << log.Text();
  }
  // Brackets inside strings do not count as nesting.
  std::optional<Json> ok = ParseJsonBody("{\"t\": \"" + std::string(1000, '[') + "\"}");
  // 1000 brackets inside a string pass, although 300 real levels were refused above.
  ASSERT_TRUE(ok);
  EXPECT_EQ(ReadText(*ok, "t")->size(), 1000u);
  // An array is accepted at the top level, so a caller that needs an object cannot rely on parsing
  // alone. Blanks around the document are ignored.
  EXPECT_TRUE(ParseJsonBody("[]"));
  EXPECT_TRUE(ParseJsonBody("  {\"a\":null}  "));
}

}  // namespace
}  // namespace platform
