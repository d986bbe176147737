// Opening an outside address (download page, support chat, terms) in the
// system's browser.
//
// Only web addresses (http or https with a host) and mail addresses (mailto:),
// with no blanks or control characters, are opened; anything else (file:,
// javascript:, intent:, market:, a bare word) is refused and logged. On the desktop the system
// opener is xdg-open, started with fork and exec (no shell, so nothing in the address is
// interpreted) and not waited for; without xdg-open the address is only logged.
#pragma once

#include <string_view>

namespace platform {

// True for "http://host..." and "https://host..." without blanks or control characters.
bool IsWebAddress(std::string_view address);
// True for "mailto:..." without blanks or control characters.
bool IsMailAddress(std::string_view address);
// A web or a mail address: what an opener hands on.
bool IsOpenableAddress(std::string_view address);

class AddressOpener {
 public:
  virtual ~AddressOpener() = default;
  // Opens `address`; returns false (and logs) when it is not a web address or
  // could not be handed on.
  virtual bool Open(std::string_view address) = 0;
};

class SystemAddressOpener : public AddressOpener {
 public:
  bool Open(std::string_view address) override;
};

}  // namespace platform
