// The game state a game on this device starts from: the menu's "play offline"
// and the local pass-and-play panel set it here, and so does the command line
// (--play-computer, --play-local), so both ways start the same game.
#pragma once

#include <string>
#include <vector>

namespace core {

class GameManager;

// The menu's offline choice: a game against the computer on this device,
// hosted here, in "LudoGame". The seats come from the room controller's
// PlayofflineMode.
void SetPlayOfflineFlags(GameManager& gm);

// Pass-and-play: `owner` and `others` (one to three names) at this device. The
// others get the fixed ids "555_BOT", "556_BOT", "557_BOT" (their seats are
// driven by the game screen's local-play branch); no stake; "LudoGame".
void SetLocalPlayers(GameManager& gm, const std::string& owner,
                     const std::vector<std::string>& others);

// Any table that is not a competition's: no challenge, contest or league id stays from
// an earlier entry (the room's kind and the session's prize are read from them).
void ClearCompetition(GameManager& gm);

}  // namespace core
