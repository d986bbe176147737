// What the home screen says about a game the app could not go back into after a restart:
// the backend's word on how that table ended ("api/player/gameoutcome"), or, without it,
// that the game could not be resumed and what becomes of the stake.
#pragma once

#include <string>

#include "core/money.h"
#include "platform/json_reader.h"

namespace home {

inline constexpr const char* kGameOutcomeFetched = "Game Outcome Fetched";

// `answer` is the outcome answer, or null when none came (a failure, or a table the
// backend does not know: a free game).
std::string EndedGameText(core::Rupees stake, const platform::Json* answer);

}  // namespace home
