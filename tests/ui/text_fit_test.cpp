// Cutting one line to a width: whole code points, the ellipsis inside the width, and
// the text untouched when it fits.
#include "platform/ui/text_fit.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// Ten units per code point, so widths are easy to read.
const TextMeasure kTen = [](std::string_view s) {
  float w = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) w += 10;
  }
  return w;
};

TEST(EllipsizeTextTest, ALineIsCutToItsWidthWithAnEllipsis) {
  struct Case {
    const char* text;
    float width;
    bool keep_end;
    const char* shown;
  };
  const Case cases[] = {
      {"R", 200, false, "R"},
      {"Ravi Kumar", 100, false, "Ravi Kumar"},  // exactly fits
      {"Ravi Kumar", 99, false, "Ravi Kum\xE2\x80\xA6"},
      {"Ravi Kumar", 60, false, "Ravi\xE2\x80\xA6"},  // no blank before the ellipsis
      {"Ravi Kumar", 5, false, "\xE2\x80\xA6"},
      {"\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9\xE2\x82\xB9", 30, false,
       "\xE2\x82\xB9\xE2\x82\xB9\xE2\x80\xA6"},  // never inside a code point
      {"Ravi Kumar", 60, true, "\xE2\x80\xA6Kumar"},
      {"", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    const std::string shown = EllipsizeText(c.text, c.width, kTen, c.keep_end);
    EXPECT_EQ(shown, c.shown);
    if (shown != "\xE2\x80\xA6") {
      EXPECT_LE(kTen(shown), c.width);
    }
  }
}

}  // namespace
}  // namespace ui
