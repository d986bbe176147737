// Fitting one line of text into a width by cutting it: what the painter draws for a
// text with `ellipsize` set (and for a text input longer than its box). Cuts fall
// between UTF-8 code points, never inside one; the width comes from a measure the
// caller gives (the painter's font, or an estimate where there is no font).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

// Width of a text in the caller's units.
using TextMeasure = std::function<float(std::string_view)>;

// `text` when it is at most `max_width` wide; else the longest start of it (trailing
// blanks dropped) followed by "…" that is, or "…" alone when nothing more fits. With
// `keep_end` the cut is at the start instead: "…" followed by the longest end.
std::string EllipsizeText(std::string_view text, float max_width, const TextMeasure& measure,
                          bool keep_end = false);

// A measure for tests and headless checks: `font_size` * 0.6 per code point, a little
// wider than the kit's font on average text.
TextMeasure EstimatedMeasure(float font_size);

}  // namespace ui
