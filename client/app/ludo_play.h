// Playing a Ludo game straight from the command line: against the computer or
// pass-and-play, in a window or headless, optionally unattended with
// screenshots. The menu will start the same game through the same flags.
#pragma once

#include <optional>

namespace app {

// Runs the game the arguments ask for (see ludo/screen/ludo_play_options.h) and
// returns the process exit code; nullopt when they ask for no Ludo game, so the
// caller goes on with its own start-up.
std::optional<int> RunLudoPlay(int argc, char** argv);

}  // namespace app
