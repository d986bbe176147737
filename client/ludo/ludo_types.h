// Small shared vocabulary of the Ludo engine: table kinds, rule modes, the reasons a
// turn is passed or a game ends, and the rule timings.
//
// Every duration a rule gives lives here, so the screen and the simulator agree; the
// engine schedules them as deadlines on the main loop and the view is only told them.
#pragma once

#include <string_view>

#include "core/game_enums.h"
#include "platform/main_loop.h"

namespace ludo {

// One definition of the table kinds, rule modes and bot levels: the game state's.
using core::BotDifficulty;
using core::MyGameMode;
using core::MyGameType;

// How the table is played: against the computer on one device, pass-and-play on one
// device, or online with one engine per device joined by a table channel.
enum class LudoKind { kOffline, kLocal, kOnline };

// Why a turn was handed on ("pass" line of the game log).
enum class PassWhy { kMoved = 0, kNoMove = 1, kThreeSixes = 2, kClock = 3 };
// Why a game ended ("end" line of the game log).
// kLeft: too few seats were still played to go on (members left for good).
enum class EndWhy { kPawns, kClock, kTurns, kSkips, kStalled, kLeft };

std::string_view PassWhyText(PassWhy why);
std::string_view EndWhyText(EndWhy why);
std::string_view ModeText(MyGameMode mode);

// Rule timings.
inline constexpr platform::Duration kSinglePathSpeed = platform::Seconds(0.13);  // one step
inline constexpr platform::Duration kMoveToStartPositionSpeed =
    platform::Seconds(0.25);                                                 // base <-> start
inline constexpr platform::Duration kDiceRollTime = platform::Seconds(0.6);  // rolling animation
inline constexpr platform::Duration kTurnDelay = platform::Seconds(1.0);  // hand-over after a move
inline constexpr platform::Duration kNoMoveDelay = platform::Seconds(0.5);  // no move / third six
inline constexpr platform::Duration kLocalClockPassDelay =
    platform::Seconds(1.5);                        // local play clock end
inline constexpr double kClockWarningFill = 0.35;  // warning sound from this clock fill down
inline constexpr int kGameClockSeconds = 300;      // timer variant
inline constexpr int kSkipsToLose = 3;
// How often a table that cannot go on looks again whether a roll or move still plays.
inline constexpr platform::Duration kGoneCheckDelay = platform::Seconds(0.1);
// How long an end reached right after this device's own hand-over waits for the table to
// relay that hand-over back (it decides without it after that).
inline constexpr platform::Duration kEndEchoWait = platform::Seconds(5.0);

}  // namespace ludo
