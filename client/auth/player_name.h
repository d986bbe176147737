// The name a player may register with, checked on the device before anything is sent:
// the same rule and the same words as the backend's refusal, so the player reads one
// reason whichever side finds the fault. A name is shown on every seat of a table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace auth {

inline constexpr std::size_t kMaxNameCharacters = 20;

// `raw` without the spaces at its ends when what remains is 1 to kMaxNameCharacters
// characters of UTF-8 with no control character; else nullopt and `why` (when given)
// gets the reason: "Name is empty", "Name is longer than 20 characters", "Name has a
// control character" or "Name is not valid text".
std::optional<std::string> CleanPlayerName(std::string_view raw, std::string* why = nullptr);

}  // namespace auth
