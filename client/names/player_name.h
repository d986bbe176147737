// A player's display name: shown on every seat of a table and in other players' lists, so it
// is short, one line, and readable everywhere. One rule for the device, which checks before
// sending, and the backend, which refuses the same names with the same words. Names stored
// before these rules are kept as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace names {

inline constexpr std::size_t kMaxNameCharacters = 20;

// `raw` without the spaces at its ends, when what remains is 1 to kMaxNameCharacters
// characters of UTF-8 with no control character (C0, DEL, C1) and no line or paragraph
// separator. Otherwise nullopt, with `why` (when given) saying what is wrong in words a
// caller can show.
std::optional<std::string> CleanPlayerName(std::string_view raw, std::string* why = nullptr);

}  // namespace names
