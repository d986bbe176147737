// Seams the game screen calls and later issues fill: settlement with the backend,
// chat bubbles and the background-return sync. Nothing stands behind them here; a
// game without them set simply makes no such calls.
#pragma once

#include <string>

namespace ludo {

// Money requests of a game (amounts in whole rupees).
class LudoSettlement {
 public:
  virtual ~LudoSettlement() = default;
  virtual void PostEntryFee(int fee) = 0;                                // the seats are built
  virtual void ReportWin(int prize) = 0;                                 // the local player won
  virtual void ReportComputerWin(int prize, const std::string& id) = 0;  // a computer seat won
  virtual void RecordHistory(bool left) = 0;                             // game left or finished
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
