// A wrapped, scrolling text view: a long text (a legal page) laid into a scroll
// list, one text node per wrapped line, so dragging the list scrolls it and
// only what is on screen is drawn.
//
// Lines break at blanks where they can and inside a word only when it is longer
// than a line; a line break in the text always starts a new line, and an empty
// line stays an empty line. Widths are estimated per code point from the font
// size (the kit's fonts are near-monospaced for this purpose), never mid-way
// through a UTF-8 sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/node.h"

namespace ui {

// The lines of `text` at `chars_per_line` code points at most (at least 1).
std::vector<std::string> WrapLines(std::string_view text, std::size_t chars_per_line);

// Replaces the children of `list` (a scroll list) with the lines of `text`, in
// `style` (its size and colour; wrap and fit are switched off), and scrolls to the top.
void FillTextView(Node& list, std::string_view text, const TextStyle& style);

}  // namespace ui
