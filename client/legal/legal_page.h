// The two legal text windows: they fetch a page of plain text from the site
// (the backend's base address + "terms-conditions.php" or "privacy-policy.php"
// + "?player_id=" + the fixed legal id) when shown, and lay it into a wrapped
// scrolling text view. Any failure, an answer over 256 KiB included, shows
// "There is an error, please try again!"; bytes that are not UTF-8 are shown
// as U+FFFD so the page never breaks the text drawing.
#pragma once

#include <string>
#include <string_view>

#include "platform/owner.h"
#include "start/screen_services.h"

namespace ui {
class Node;
}

namespace legal {

inline constexpr std::string_view kLegalError = "There is an error, please try again!";
inline constexpr std::size_t kMaxLegalPage = 256 * 1024;

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);

// One legal window: `window` holds a scroll list named `textArea`.
class LegalPage {
 public:
  LegalPage(start::ScreenServices services, ui::Node& window, std::string page,
            std::string textArea);
  // Builds the address, logs it and fetches the page into the text area.
  void Load();
  std::string Url() const;

 private:
  void ShowText(std::string_view text);
  start::ScreenServices services_;
  ui::Node& window_;
  std::string page_;
  std::string textArea_;
};

// The terms window ("terms-conditions.php", text area `termsText`).
class TermsConditions : public LegalPage {
 public:
  TermsConditions(start::ScreenServices services, ui::Node& window)
      : LegalPage(std::move(services), window, "terms-conditions.php", "termsText") {}
};

// The privacy window ("privacy-policy.php", text area `privacyText`).
class PrivacyPolicyWindowController : public LegalPage {
 public:
  PrivacyPolicyWindowController(start::ScreenServices services, ui::Node& window)
      : LegalPage(std::move(services), window, "privacy-policy.php", "privacyText") {}
};

}  // namespace legal
