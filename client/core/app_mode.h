// The deployment's mode as this run's details answer names it ("gameconfig"."mode").
//
// "real" plays for money; "practice" plays for coins that are worth nothing: every
// money text reads "250 coins" and the money screens stay hidden. Until this run's
// details have said "real", no money action (deposit, withdrawal, bank details) is
// offered: a stored mode from an earlier run is not enough, since the deployment may
// have changed since.
#pragma once

#include <string_view>

namespace core {

class GameManager;

enum class AppMode { kUnknown, kReal, kPractice };

// "real" and "practice" exactly; anything else (missing, empty, another word) is unknown.
AppMode ParseAppMode(std::string_view text);
std::string_view AppModeName(AppMode mode);  // "real", "practice", "" for unknown

// Sets gm.appMode and the money texts' unit (coins in practice).
void ApplyAppMode(AppMode mode, GameManager& gm);

}  // namespace core
