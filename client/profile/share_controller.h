// Sharing plain text through the share sheet (on the desktop, Home's share panel: the text
// shown and copied as it is), with the chooser title "Share Via".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace profile {

// Shows `text` for sharing under the chooser title `chooser`, with an optional `title`.
using ShareSheet =
    std::function<void(std::string_view chooser, std::string_view title, std::string_view text)>;

class ShareController {
 public:
  explicit ShareController(ShareSheet sheet) : sheet_(std::move(sheet)) {}
  void ShareString(const std::string& textToShare);

 private:
  ShareSheet sheet_;
};

}  // namespace profile
