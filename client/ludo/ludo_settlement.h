// Seams the game screen calls and later issues fill: settlement with the backend,
// chat bubbles and the background-return sync. Nothing stands behind them here; a
// game without them set simply makes no such calls.
#pragma once

#include <string>

#include "ludo/ludo_config.h"

namespace ludo {

// Money requests of a game (amounts in whole rupees). A device speaks only for its
// own seat: a computer seat's win and every other seat's points are paid from the
// table's record, never reported from a device.
class LudoSettlement {
 public:
  virtual ~LudoSettlement() = default;
  // The seats are built at an online table; `table` holds what the room said (the
  // game session and its prize). A paid table's entry is confirmed here.
  virtual void OpenTable(const LudoConfig& table) = 0;
  virtual void ReportWin(int prize) = 0;            // this device's seat is first
  virtual void ReportLeaguePoints(int points) = 0;  // a league game ended: this seat's score
  virtual void RecordHistory(bool left) = 0;        // left before the result, or finished
};

// Chat bubbles of the seats.
class LudoChat {
 public:
  virtual ~LudoChat() = default;
  virtual void ShowMessage(int seat, const std::string& text) = 0;
  virtual void ShowEmoji(int seat, int emoji) = 0;
};

// Catching up after the app returns from the background.
class LudoBackgroundSync {
 public:
  virtual ~LudoBackgroundSync() = default;
  virtual void TellServerToSync() = 0;
};

}  // namespace ludo
