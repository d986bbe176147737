/*
 * Converts the backend's mode word to an enum and back, and applies a mode to the game state and
 * the money texts together.
 */
#include "core/app_mode.h"

#include "core/game_manager.h"
#include "core/money.h"

namespace core {

AppMode ParseAppMode(std::string_view text) {
  if (text == "real") return AppMode::kReal;
  if (text == "practice") return AppMode::kPractice;
  return AppMode::kUnknown;
}

std::string_view AppModeName(AppMode mode) {
  switch (mode) {
    case AppMode::kReal:
      return "real";
    case AppMode::kPractice:
      return "practice";
    case AppMode::kUnknown:
      break;
  }
  return "";
}

void ApplyAppMode(AppMode mode, GameManager& gm) {
  gm.appMode = mode;
  // Unknown turns coins off as well, so amounts then read in rupees.
  SetPracticeMoney(mode == AppMode::kPractice);
}

}  // namespace core
