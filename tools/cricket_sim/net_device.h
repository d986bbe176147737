// One device of a hand-cricket table whose other device is another cricket-sim process:
// both meet in a named room of a running room service. Device 0 creates the room (paid
// when a fee is given: the service then runs the table) and starts the table once both
// are in; device 1 joins by name, or with `random` by matchmaking. The game plays on the
// real clock sped up `speed` times.
#pragma once

#include <cstdint>
#include <string>

#include "cricket/sim/cricket_game_log.h"
#include "cricket/sim/cricket_sim_person.h"

namespace cricket_sim {

struct NetDevice {
  std::string url;
  std::string room;
  int device = 0;
  double speed = 20;
  std::uint32_t memberTtlMs = 0;  // creator: the room's member time-to-live (0: the service's)
  int killAt = 0;                 // kill this process with SIGKILL after this many balls
  bool resume = false;            // come back to the game in `room` after a kill
  int fee = 0;                    // above 0: a paid table
  // Device 1 finds the table by random matchmaking (its kind and stake) instead of by name.
  bool random = false;
  // A signed-in player's preference store ("PID", "session_token", "g_name"); empty: a
  // stand-in player, accepted only by a room service without a backend.
  std::string store;
  std::uint64_t seed = 1;
  cricket::CricketHabits habits;
};

// Plays the device's game to its result: exit status 0; 1 when it cannot be seated or
// the game has no result within ten minutes of real time.
int PlayNetDevice(const NetDevice& d, cricket::CricketGameLog* log);

}  // namespace cricket_sim
