// One move of a pawn by a dice value, as a change of the table state alone.
//
// Begin takes the pawn (both pawns of its joint, which move as one by half the value)
// off its cell and sets its new position; Finish puts it on the target cell and
// applies what follows: joints formed or split, captures, a pawn home, the seat
// finished. Between the two the view shows the walk; the rules never wait on it.
// Nothing here needs a loop or a screen: a test can Play a move on a fixture table.
#pragma once

#include <functional>

#include "ludo/ludo_recorder.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_types.h"
#include "ludo/ludo_view.h"

namespace ludo {

class LudoMove {
 public:
  // `view` (may be null) is told each consequence as it happens.
  LudoMove(LudoTableState& table, LudoView* view) : table_(&table), view_(view) {}

  // Starts the move of `pawn` by `steps` (a joint partner moves the joint) and returns
  // how long its walk takes to show.
  platform::Duration Begin(LudoPawnController& pawn, int steps);
  // Ends the move begun last. `onCapture(bySeat)` runs after each capture, while
  // the rest of the move's consequences are still to come.
  void Finish(const std::function<void(int bySeat)>& onCapture = {});

  bool Playing() const { return moving_[0] != nullptr; }
  // The move begun last, its consequences complete once it has finished.
  const LudoMoveRecord& Record() const { return record_; }
  // The finished move gives its seat another roll: a capture, or a pawn home that
  // did not finish the seat.
  bool AnotherRoll() const { return anotherRoll_; }
  // The finished move brought the seat's last needed pawn home.
  bool SeatFinished() const { return seatFinished_; }

  // Begin and Finish at once, for tests and tools: the move's record.
  static LudoMoveRecord Play(LudoTableState& table, LudoPawnController& pawn, int steps,
                             bool* anotherRoll = nullptr);

 private:
  void Capture(LudoPawnController& by, LudoPawnController& victim);

  LudoTableState* table_;
  LudoView* view_;
  LudoMoveRecord record_;
  LudoPawnController* moving_[2] = {nullptr, nullptr};  // the main pawn, then its partner
  bool anotherRoll_ = false;
  bool seatFinished_ = false;
};

}  // namespace ludo
