// Computer-player plans: a home plan first, else a capture plan against the target seat.
#include "ludo/bot_intel.h"

namespace ludo {

// Walks the seats after `botSeat` with wrap-around: with 4 seats and `botSeat` 2 it tries 3, 0,
// then 1, never the seat itself.
int BotIntel::TargetSeat(const LudoTableState& table, int botSeat) {
  const int n = table.SeatCount();
  for (int k = 1; k < n; ++k) {
    const int s = (botSeat + k) % n;
    if (!table.seats[s].isBot) return s;
  }
  return -1;
}

void BotIntel::GetSteps(LudoTableState& table, int botSeat, core::SharedRandom& shared) {
  // Clears the last turn's planned rolls and marks before the early return, so a table without a
  // target keeps no stale plan.
  BotMoves1 = BotMoves2 = BotMoves3 = kNone;
  for (auto& seat : table.pawns)
    for (auto& pawn : seat) pawn.IntelBotmove = false;
  const int target = TargetSeat(table, botSeat);
  if (target < 0) return;
  const int n = table.SeatCount();
  // The other seats, in seat order from the target on (the target's view of the board).
  auto others = [&](auto&& visit) {
    // Starting at k = 1 leaves out the target's own pawns; a visitor that returns true ends the
    // whole walk, not just that seat.
    for (int k = 1; k < n; ++k) {
      const int s = (target + k) % n;
      for (auto& pawn : table.pawns[s])
        if (visit(pawn)) return;
    }
  };
  bool home = false;
  others([&](LudoPawnController& pawn) {
    if (!pawn.isBot) return false;
    home = CheckHomePossibilty(pawn);
    return home;
  });
  if (home) return;
  for (auto& h : table.pawns[target]) {
    if (!h.isOnBoard || h.InBase()) continue;
    others([&](LudoPawnController& b) {
      // Only a computer pawn can act on the plan; another person's pawn is no mover.
      if (!b.isBot) return false;
      const int d = b.BoardPos - h.BoardPos;
      // The range test comes first, so Easy draws from the shared generator only when d is 1 to 6;
      // reordering the tests would shift every later draw.
      if (d < 1 || d > 6 || !DecideBasedOnDifficulty(d, shared)) return false;
      BotMoves1 = d;
      b.IntelBotmove = true;
      IntelPlayerBot = b.playerIndex;
      return true;
    });
  }
}

// Splits the distance into rolls of at most 6: 5 stays 5, 11 becomes 6 and 5, 15 becomes 6, 6 and
// 3. A computer pawn in base or out of range returns false and leaves the planned rolls as they
// were.
bool BotIntel::CheckHomePossibilty(LudoPawnController& pawn) {
  pawn.YesHome = false;
  if (!pawn.isBot) {
    BotMoves1 = BotMoves2 = BotMoves3 = kNone;
    return false;
  }
  const int d = pawn.LastIndex() - pawn.currentPosition;
  if (pawn.InBase() || d < 1 || d > 17) return false;
  pawn.YesHome = true;
  pawn.IntelBotmove = true;
  if (d <= 6) {
    BotMoves1 = d;
    BotMoves2 = BotMoves3 = kNone;
  } else if (d <= 11) {
    BotMoves1 = 6;
    BotMoves2 = d - 6;
    BotMoves3 = kNone;
  } else {
    BotMoves1 = 6;
    BotMoves2 = 6;
    BotMoves3 = d - 12;
  }
  return true;
}

bool BotIntel::DecideBasedOnDifficulty(int stepsToKill, core::SharedRandom& shared) const {
  switch (botDifficulty) {
    case BotDifficulty::Easy:
      return shared.Int(0, 1) == 1;
    case BotDifficulty::Medium:
      // Medium accepts distances of 1 to 4 and turns down 5 and 6.
      return stepsToKill < 5;
    case BotDifficulty::Hard:
      return true;
  }
  return false;
}

LudoPawnController* BotIntel::ChooseMover(const std::vector<LudoPawnController*>& movable,
                                          int value, const LudoTableState& table, bool online) {
  if (online)
    for (auto* pawn : movable)
      if (pawn->IntelBotmove) return pawn;
  LudoPawnController* best = nullptr;
  int bestScore = 0;
  for (auto* pawn : movable) {
    const int score = pawn->GetMoveScore(value, table);
    // The null test lets the first pawn in even when its score is zero or negative.
    if (best == nullptr || score > bestScore) {
      best = pawn;
      bestScore = score;
    }
  }
  return best;
}

int BotIntel::PlannedRoll(int seat) const {
  if (BotMoves1 == kNone || BotMoves1 == 0 || IntelPlayerBot != seat) return 0;
  return BotMoves1;
}

}  // namespace ludo
