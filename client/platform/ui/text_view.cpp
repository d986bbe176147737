#include "platform/ui/text_view.h"

#include <algorithm>

namespace ui {
namespace {

// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Splits `line` (no line breaks) into code points.
std::vector<std::string_view> CodePoints(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n =
        std::min(SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

void WrapParagraph(std::string_view para, std::size_t width, std::vector<std::string>* out) {
  const std::vector<std::string_view> cps = CodePoints(para);
  if (cps.empty()) {
    out->emplace_back();
    return;
  }
  std::size_t start = 0;
  while (start < cps.size()) {
    std::size_t end = std::min(start + width, cps.size());
    if (end < cps.size()) {
      // Break at the last blank inside the line, if there is one.
      std::size_t cut = end;
      while (cut > start && cps[cut] != " ") --cut;
      if (cut > start) end = cut;
    }
    std::string line;
    for (std::size_t i = start; i < end; ++i) line.append(cps[i]);
    out->push_back(std::move(line));
    start = end;
    while (start < cps.size() && cps[start] == " ") ++start;  // no blank opens a line
  }
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view text, std::size_t chars_per_line) {
  const std::size_t width = std::max<std::size_t>(chars_per_line, 1);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    WrapParagraph(para, width, &out);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void FillTextView(Node& list, std::string_view text, const TextStyle& style) {
  list.DestroyChildren();
  const float inset = 12.0f;  // left and right margin inside the list
  const float width = std::max(1.0f, list.size.x - 2 * inset);
  const float char_width = style.font_size * 0.55f;
  const auto per_line = static_cast<std::size_t>(std::max(1.0f, width / char_width));
  const float line_height = style.font_size * 1.35f;
  int index = 0;
  for (std::string& line : WrapLines(text, per_line)) {
    Node& n = list.Add("Line" + std::to_string(index++), NodeType::kText);
    n.size = Vec2{width, line_height};
    n.position.x = inset;
    n.text = std::move(line);
    n.text_style = style;
    n.color = style.color;  // a text node draws in its own colour
    n.text_style.wrap = false;
    n.text_style.fit = false;
    n.touchable = false;
  }
  list.scroll_offset = 0.0f;
  list.ArrangeList();
}

}  // namespace ui
