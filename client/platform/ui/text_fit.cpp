#include "platform/ui/text_fit.h"

#include <vector>

namespace ui {
namespace {

// Byte offsets where code points start, plus the end.
std::vector<std::size_t> Boundaries(std::string_view s) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  out.push_back(s.size());
  return out;
}

}  // namespace

std::string EllipsizeText(std::string_view text, float max_width, const TextMeasure& measure,
                          bool keep_end) {
  if (measure(text) <= max_width) return std::string(text);
  const std::vector<std::size_t> cuts = Boundaries(text);
  // How many code points are kept; the width grows with it, so search it.
  auto shown = [&](std::size_t kept) {
    const std::size_t total = cuts.size() - 1;
    std::string s;
    if (keep_end) {
      std::string_view tail = text.substr(cuts[total - kept]);
      while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
      s.append(kEllipsis).append(tail);
    } else {
      std::string_view head = text.substr(0, cuts[kept]);
      while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
      s.append(head).append(kEllipsis);
    }
    return s;
  };
  std::size_t lo = 0;                // always fits (or nothing does)
  std::size_t hi = cuts.size() - 1;  // the whole text, which does not
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (measure(shown(mid)) <= max_width ? lo : hi) = mid;
  }
  return shown(lo);
}

TextMeasure EstimatedMeasure(float font_size) {
  return [font_size](std::string_view s) {
    return static_cast<float>(Boundaries(s).size() - 1) * font_size * 0.6f;
  };
}

}  // namespace ui
