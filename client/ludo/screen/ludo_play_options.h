// The command-line way into a Ludo game, until the menu's buttons are wired:
// which table to play and how to run it.
//
//   --play-computer 2|4   against the computer (the menu's "play offline")
//   --play-local 2|3|4    pass-and-play on this device (the local panel)
//   --mode classic|master|quick    --variant classic|timer|skill
//   --seed N              seeds the table, the dice and the autoplay policy
//   --autoplay            a seeded policy plays the people's turns
//   --headless            no window; virtual time
//   --shots DIR           screenshots at the start, the first joint and the
//                         result, then quit
//   --seconds N           stop after N seconds of game time
//
// ApplyToGameState sets exactly the flags and seats the menu would set, so the
// game that starts here is the one the menu will start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ludo/ludo_types.h"
#include "ludo/screen/ludo_screen_setup.h"

namespace core {
class GameManager;
}

namespace ludo {

struct LudoPlayOptions {
  enum class Opponents { kComputer, kLocal };

  Opponents opponents = Opponents::kComputer;
  int seats = 2;
  MyGameMode mode = MyGameMode::Classic;
  LudoVariant variant = LudoVariant::kClassic;
  std::uint64_t seed = 1;
  bool seedGiven = false;  // without --seed the app draws a fresh one per run
  bool autoplay = false;
  bool headless = false;
  std::string shotsDir;  // empty: no screenshots
  std::optional<int> seconds;

  // The local player's id in a game on this device.
  static constexpr const char* kLocalPlayerId = "1000";

  // True when the arguments ask for a Ludo game (--play-computer or --play-local).
  static bool Wanted(const std::vector<std::string>& args);
  // nullopt and `*error` on a bad or missing value; unknown arguments are left
  // to the rest of the app.
  static std::optional<LudoPlayOptions> Parse(const std::vector<std::string>& args,
                                              std::string* error);
  static const char* Usage();

  // The menu's flags (offline play or the local panel), the table, the seats.
  void ApplyToGameState(core::GameManager& gm) const;
  // What the game screen opens with, read back from the game state.
  LudoScreenSetup MakeSetup(const core::GameManager& gm) const;
};

}  // namespace ludo
