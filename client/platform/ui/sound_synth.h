// The app's sounds, made in code: short mono 16-bit clips synthesized from
// sine, square and noise voices with simple envelopes. No sound file ships.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ui {

// "dice", "step", "capture", "home", "turn" (the local player's), "opponent_turn",
// "warning", "win", "lose", "left" (a player left), "tap", "music" (a loop).
const std::vector<std::string_view>& SoundNames();
// Samples of `name` at `rate` Hz, or nullopt for an unknown name.
std::optional<std::vector<std::int16_t>> SynthesizeSound(std::string_view name, int rate);

}  // namespace ui
