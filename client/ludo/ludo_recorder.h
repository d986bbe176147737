// Hooks for the logical course of a game, in the order it happens on a device:
// rolls, moves, hand-overs, turns, missed turns and the end. The game log writes
// them; on every device of one table the same calls come in the same order.
#pragma once

#include <vector>

#include "ludo/ludo_result.h"
#include "ludo/ludo_types.h"

namespace ludo {

class GameGUIController;

struct LudoCapture {
  int seat = 0;
  int pawn = 0;
};

struct LudoMoveRecord {
  int seat = 0;
  int pawn = 0;   // the main pawn for a joint
  int value = 0;  // the full dice value
  int from = -1;  // path indices, -1 the base
  int to = 0;
  bool joint = false;
  std::vector<LudoCapture> captures;
  bool home = false;
};

class LudoRecorder {
 public:
  virtual ~LudoRecorder() = default;
  virtual void OnGameStart(const GameGUIController& /*game*/) {}
  virtual void OnRoll(int /*seat*/, int /*value*/) {}
  virtual void OnMove(const LudoMoveRecord& /*move*/) {}
  virtual void OnPass(int /*seat*/, PassWhy /*why*/) {}
  virtual void OnTurn(int /*seat*/) {}
  virtual void OnMissed(int /*seat*/, int /*count*/) {}
  // Just before the end: a seat whose member left the table for good, one call per seat
  // in the order they went (a seat whose member was gone before the start included).
  virtual void OnLeft(int /*seat*/) {}
  virtual void OnEnd(const LudoResult& /*result*/) {}
};

}  // namespace ludo
