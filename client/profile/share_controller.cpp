/*
 * Hands the text to the share sheet, or just logs a line when none was given.
 */
#include "profile/share_controller.h"

#include "platform/log.h"

namespace profile {

void ShareController::ShareString(const std::string& textToShare) {
  if (!sheet_) {
    platform::Log::Info("Sharing is only supported on mobile platforms.");
    return;
  }
  sheet_("Share Via", "", textToShare);
}

}  // namespace profile
