// The game-finish window: the seats in place order with picture and name, the first-
// and second-place prizes, the local seat's row marked, and the way home.
//
// It only shows a decided result; it sends nothing (the game's end has made the
// settlement requests). The local seat is found by seat, never by name: an opponent
// who shares the player's name is still an opponent. Rows of seats that do not exist
// stay hidden. Only the first place is a decided finish: when more than one seat was
// still playing, the others' rows show no place indicator.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ludo/ludo_result.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_types.h"

namespace ludo {

class GameFinishWindowController {
 public:
  static constexpr int kRows = 4;

  // One seat as the window draws it.
  struct Seat {
    std::string name;
    ui::Color colour{255, 255, 255, 255};  // its picture's tint
  };

  // `window` is the layout's "FinishWindow" node; every row is hidden until shown.
  explicit GameFinishWindowController(ui::Node& window);

  // Fills and shows the window, once per game: `seats` by seat index, `localSeat` this
  // device's seat (-1: none). In a league both prizes read "0". False (nothing changes)
  // when it is shown already.
  bool showWindow(const LudoResult& result, const std::vector<Seat>& seats, int localSeat,
                  int secondPlacePrize, bool isLeague, const std::string& title);
  bool Shown() const { return window_.visible; }
  // The headline of this device's outcome ("You won ₹ 18"), in its colour.
  void SetOutcome(const std::string& headline, ui::Color colour);
  // The window's "Home" control runs `home` (the screen leaves for "Home").
  void OnResetGame(std::function<void()> home);
  void ResetGame();
  // "Play again" runs `again`; without one (a table that cannot be played again from
  // here) the control is hidden and "Home" stands alone. Set before showWindow.
  void OnPlayAgain(std::function<void()> again);

 private:
  ui::Node* Row(const char* part, int row) const;

  ui::Node& window_;
  std::function<void()> home_;
  std::function<void()> again_;
};

}  // namespace ludo
