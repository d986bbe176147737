// The clipboard: one text the player can copy and paste elsewhere.
//
// The window build hands the text to the system clipboard (ui::SdlClipboard);
// headless runs and tests keep it here, where a test reads back what a screen
// copied.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;
};

// Keeps the text in memory; `copies` counts the calls, for tests.
class MemoryClipboard : public Clipboard {
 public:
  void SetText(std::string_view text) override {
    text_ = text;
    ++copies;
  }
  std::string GetText() const override { return text_; }
  int copies = 0;

 private:
  std::string text_;
};

}  // namespace platform
