// The system clipboard of the window build (SDL's); needs an initialised video
// subsystem, so the headless build keeps a platform::MemoryClipboard instead.
#pragma once

#include "platform/clipboard.h"

namespace ui {

class SdlClipboard : public platform::Clipboard {
 public:
  void SetText(std::string_view text) override;
  std::string GetText() const override;
};

}  // namespace ui
