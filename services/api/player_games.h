// A player's own games as the app asks about them: how the last game at a room ended (the
// app started again and could not take its seat back), and the game counts the details
// answer carries. A player learns only about games in which they held a seat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/db.h"

namespace api {

struct PlayerGameOutcome {
  std::string state;  // "open", "settled" or "void"
  int64_t stake = 0;
  int64_t prize = 0;  // the first prize the session fixed
  int place = 0;      // 1-based once settled, 0 before
  int seats = 0;
};

// The latest session opened in `room` with a seat of `player`; nullopt when there is none.
std::optional<PlayerGameOutcome> LastGameAtRoom(Db& db, const std::string& room, int64_t player);

struct PlayerGameCounts {
  int64_t played = 0;  // settled paid games (a void one was never played)
  int64_t two_seat_wins = 0;
  int64_t four_seat_wins = 0;
};

PlayerGameCounts CountGames(Db& db, int64_t player);

}  // namespace api
