// Computer-played seats for a table nobody else joins: the master's seat-filling
// timer, the start with computer seats (event 173) and one computer seat per free
// opponent slot (event 180), added on every member with a stock picture and a name
// no other seat of the table has.
//
// Every member adds the seats the master asks for, each after its own short pause;
// the master alone decides when and which slots. Its timers belong to the current
// room (`room`): a room left or lost ends them.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "match/net/room_client.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace core {
class GameManager;
}

namespace match::net {

class SeatFiller {
 public:
  struct Options {
    double seatFillMin = 15.0;  // seconds the master waits for a person
    double seatFillMax = 20.0;
    std::function<bool()> botsEnabled;               // the backend's "bot_status"; empty: allowed
    int avatarCount = 6;                             // stock avatars the seats draw from
    std::vector<core::Image> avatarSprites;          // built-in stock pictures
    std::function<void(const std::string&)> status;  // the match-players screen's line
    // A computer seat is in its slot (counted like a person whose picture arrived).
    std::function<void(int slot, const std::string& id)> seatPresent;
  };

  SeatFiller(platform::MainLoop& loop, RoomClient& client, core::GameManager& gm,
             std::mt19937_64& rng, const platform::Owner& room, Options options);

  // On the master of a random table: arms the timer again (15 to 20 s), after which
  // the free slots get computer seats. Elsewhere nothing.
  void WaitForNewPlayer();
  void CancelTimer();
  // The room and its timers are gone: nothing left to cancel.
  void ForgetTimer() { timer_ = 0; }
  bool TimerPending() const;
  // The start with computer seats (event 173 from the master, or this device's timer):
  // the room closes and, on the master, the seats are asked for 3 s later.
  void LoadBots();
  // Event 180: a computer seat for the slot in `payload`, unless the game is on.
  void AddBotAsked(const std::string& payload, bool inGame);
  // A new table: no stock avatar or name is taken yet.
  void ResetDraws();

 private:
  void StartGameWithBots();
  void AddBots();
  void AddBot(int slot);

  platform::MainLoop& loop_;
  RoomClient& client_;
  core::GameManager& gm_;
  std::mt19937_64& rng_;
  const platform::Owner& room_;
  Options options_;
  platform::TimerId timer_ = 0;
  std::array<int, 6> dexes_{};  // stock avatars given to this table's computer seats
  std::size_t y_ = 0;
  std::vector<std::string> botNamesUsed_;  // names given at this table: never twice
};

}  // namespace match::net
