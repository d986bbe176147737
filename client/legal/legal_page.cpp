/*
 * Fetches a legal text over HTTP and shows it in a text node of a window. Load sends the request
 * and returns; the response callback later picks either the error text or the body, which passes
 * through RepairUtf8 first. Every outcome ends in ShowText, so the latest call decides what the
 * window shows.
 */
#include "legal/legal_page.h"

#include "backend/backend_client.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "platform/ui/text_view.h"

namespace legal {

std::string RepairUtf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Leads start at C2 because C0 and C1 could only begin overlong forms; they, stray
      // continuation bytes and F5 upwards leave len at 0.
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    }
    // The length test keeps text[i + k] in range when the input ends mid-character.
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
      } else {
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
      }
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (ok) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // Skips one byte, not len, so a valid character after a broken one survives: E2 82 41 gives
      // two replacements, then "A".
      ++i;
    }
  }
  return out;
}

LegalPage::LegalPage(start::ScreenServices services, ui::Node& window, std::string page,
                     std::string textArea)
    : services_(std::move(services)),
      window_(window),
      page_(std::move(page)),
      textArea_(std::move(textArea)) {}

std::string LegalPage::Url() const {
  return services_.backend->Url(page_) + "?player_id=" + services_.legalPlayerId;
}

void LegalPage::Load() {
  const std::string url = Url();
  platform::Log::Info("Full Url to control : " + url);
  // Blanks the area until the answer arrives.
  ShowText("");
  services_.backend->Http().Send(
      platform::HttpRequest::Get(url), window_.Ref(), [this](platform::HttpResponse r) {
        if (r.Failed()) {
          platform::Log::Warning("legal page: " + (r.error.empty()
                                                       ? "HTTP status " + std::to_string(r.status)
                                                       : r.error));
          ShowText(kLegalError);
          return;
        }
        // Counts raw bytes, before repair, which can turn one bad byte into three.
        if (r.body.size() > kMaxLegalPage) {
          platform::Log::Warning("legal page: the answer is too large");
          ShowText(kLegalError);
          return;
        }
        ShowText(RepairUtf8(r.body));
      });
}

// Does nothing when the window has no node of that name.
void LegalPage::ShowText(std::string_view text) {
  ui::Node* area = window_.FindNode(textArea_);
  if (area == nullptr) return;
  ui::TextStyle style;
  style.font_size = 22;
  style.color = ui::Color{43, 58, 85, 255};
  ui::FillTextView(*area, text, style);
}

}  // namespace legal
