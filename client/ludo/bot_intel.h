// The computer players' intentions: bring a pawn home with exact rolls, or land on
// a pawn of the seat they play against. An intention becomes a planned roll
// (`BotMoves1`) and marks the pawn that should use it.
//
// The plan reads only the shared table state and draws only from the table's
// shared generator, so every device makes the same plan. The seat a computer seat
// plays against is fixed by seat order: the first seat after it played by a person.
#pragma once

#include <vector>

#include "core/shared_random.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_types.h"
#include "platform/main_loop.h"

namespace ludo {

class BotIntel {
 public:
  static constexpr int kNone = 100;

  BotDifficulty botDifficulty = BotDifficulty::Hard;
  int BotMoves1 = kNone;  // planned roll; kNone for none
  int BotMoves2 = kNone;  // further values of a home plan (never rolled)
  int BotMoves3 = kNone;
  int IntelPlayerBot = 0;  // seat of the pawn chosen by the capture plan

  // Plans for the turn of `botSeat`.
  void GetSteps(LudoTableState& table, int botSeat, core::SharedRandom& shared);
  // Home plan for one pawn: true when it is 1 to 17 steps from home.
  bool CheckHomePossibilty(LudoPawnController& pawn);
  bool DecideBasedOnDifficulty(int stepsToKill, core::SharedRandom& shared) const;
  // The first seat after `botSeat`, in seat order, played by a person; -1 if none.
  static int TargetSeat(const LudoTableState& table, int botSeat);
  // The planned roll for `seat`, or 0 when the plan has none for it.
  int PlannedRoll(int seat) const;
  // As above; at a table with an entry fee computer seats roll a fair die, so there
  // the answer is always 0.
  int PlannedRoll(int seat, bool paidTable) const { return paidTable ? 0 : PlannedRoll(seat); }

  // The pawn a computer seat moves among `movable` (two or more) for `value`: online,
  // the first one the plan marked; otherwise, or when none is marked, the best move
  // score, the earliest on ties. Null only when `movable` is empty.
  static LudoPawnController* ChooseMover(const std::vector<LudoPawnController*>& movable, int value,
                                         const LudoTableState& table, bool online);

  // A computer turn's waits, drawn from the shared generator so every device waits alike.
  static platform::Duration RollDelay(core::SharedRandom& shared) {
    return platform::Seconds(shared.Seconds(1.0, 5.0));
  }
  static platform::Duration MoveDelay(core::SharedRandom& shared) {
    return platform::Seconds(shared.Seconds(1.0, 4.0));
  }
};

}  // namespace ludo
