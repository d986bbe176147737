// What the room controller tells the match-players screen: the controller decides
// (seat count, timers, start), the screen only shows. Every call runs on the loop.
#pragma once

#include <string>

namespace match {

class MatchPlayersView {
 public:
  virtual ~MatchPlayersView() = default;
  // A new table: the own seat, every opponent place waiting, the back control.
  virtual void Reset(bool showBack) = 0;
  virtual void SetBackButton(bool active) = 0;
  // Slot `slot` of the game state's opponent lists is now filled: show it.
  virtual void ShowSeat(int slot) = 0;
  // The status line under the seats ("Finding players...", a countdown, ...).
  virtual void SetStatus(const std::string& text) = 0;
  // A member left while the table filled: the wait is over.
  virtual void PlayerDisconnected() = 0;
  virtual void ShowJoinFailed(const std::string& text) = 0;
  // The table will not start (no game within the wait, or the service refused the start):
  // say why; its acknowledgement returns to the menu.
  virtual void ShowGaveUp(const std::string& text) { ShowJoinFailed(text); }
  // The private room's code, once the room exists.
  virtual void UpdateRoomID(const std::string& code) = 0;
  virtual void SetStartUsable(bool usable) = 0;
};

// The text a private room's creator shares.
inline std::string PrivateRoomShareText(const std::string& gameName, const std::string& code,
                                        const std::string& downloadLink) {
  return "Hey, play " + gameName + "! Join my room, code: " + code +
         ". Download the app: " + downloadLink;
}

}  // namespace match
