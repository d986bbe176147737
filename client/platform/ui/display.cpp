// Factory functions of the two displays.
#include "platform/ui/display.h"

#include "platform/ui/headless_display.h"
#include "platform/ui/window_display.h"

namespace ui {

// Builds the windowed or headless display and returns it as a plain Display, so callers need
// neither concrete class.
std::unique_ptr<Display> Display::CreateWindow(const DisplayOptions& options, std::string* error) {
  return WindowDisplay::Open(options, error);
}

std::unique_ptr<Display> Display::CreateHeadless(const DisplayOptions& options) {
  return std::make_unique<HeadlessDisplay>(options);
}

}  // namespace ui
