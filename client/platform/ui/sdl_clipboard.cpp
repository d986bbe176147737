/*
 * Copies text to and from SDL's clipboard; a failed write is only logged.
 */
#include "platform/ui/sdl_clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/log.h"

namespace ui {

void SdlClipboard::SetText(std::string_view text) {
  // SDL needs a terminating null, which a string_view does not guarantee.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) {
    platform::Log::Warning(std::string("clipboard: ") + SDL_GetError());
  }
}

std::string SdlClipboard::GetText() const {
  char* text = SDL_GetClipboardText();
  std::string out = text != nullptr ? text : "";
  SDL_free(text);
  return out;
}

}  // namespace ui
