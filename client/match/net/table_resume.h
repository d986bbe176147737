// The record of a game this device has not finished, so that the app started again
// goes back into it: the room's name and the table the game scene builds from, kept
// in the preference store while the game is on; and where the way back stands
// (wanted once connected, asked with the game so far on its way).
//
// The record names the player it was made for: another player signed in on the
// device never gets it. Without a store nothing is kept and a restart forgets the game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/preference_store.h"

namespace core {
class GameManager;
}

namespace match::net {

class TableResume {
 public:
  TableResume(platform::PreferenceStore* prefs, core::GameManager& gm) : prefs_(prefs), gm_(gm) {}

  bool HasUnfinishedGame() const;
  // Keeps the table the game state describes, in room `room`, for player `player`.
  void Save(const std::string& room, const std::string& player);
  // The recorded table into the game state; false (a record that cannot be read, or
  // another player's) leaves nothing to go back to.
  bool Restore(const std::string& player);
  void Clear();
  // The recorded game's room and stake (empty and 0 without a record that can be read).
  std::string RecordedRoom() const;
  std::int64_t RecordedStake() const;

  // Go back into the recorded game once connected.
  void Want() { wanted_ = true; }
  bool Wanted() const { return wanted_; }
  // The way back is asked for: the recorded room's name.
  std::string Begin();
  // Asked; the game so far is on its way.
  bool Resuming() const { return resuming_; }
  // The game so far arrived, or the ask failed: no longer on its way.
  void Settle() { resuming_ = false; }
  // The connection ended while asking: ask again on the next one.
  void Interrupt() {
    resuming_ = false;
    wanted_ = true;
  }

 private:
  platform::PreferenceStore* prefs_;  // null: nothing is kept
  core::GameManager& gm_;
  bool wanted_ = false;
  bool resuming_ = false;
};

}  // namespace match::net
