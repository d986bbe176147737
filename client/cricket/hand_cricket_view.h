// The hooks through which the hand-cricket screen (or the simulator) follows a
// game. The game decides everything; a view never drives a rule and never calls
// back into the game from a hook, except a person's choice, which goes through
// HandCricketGame::Selectrun and may be refused. Seats are seat indices; the view
// maps them onto "me" and "the opponent" with HandCricketGame::MySeat. Every hook has
// an empty default.
#pragma once

#include "cricket/hand_cricket_match.h"

namespace cricket {

class HandCricketView {
 public:
  virtual ~HandCricketView() = default;
  // The toss is made: `battingSeat` bats first.
  virtual void OnToss(int /*battingSeat*/) {}
  // Game ball `ball` opens; its clock runs for HandCricketGame::kBallTime.
  virtual void OnBallStart(int /*ball*/) {}
  // The person here chose `number` for the running ball (it is taken).
  virtual void OnChoice(int /*number*/) {}
  // This device's ball clock ran out; the close is awaited.
  virtual void OnClockOut() {}
  virtual void OnBallResult(const BallOutcome& /*outcome*/) {}
  // The first innings is over and the sides switch now (its break has passed).
  virtual void OnSwitch() {}
  // The game is over: the result window opens.
  virtual void OnEnd(const CricketResult& /*result*/) {}
};

// The logical course of a game in table order: the same calls on every device.
class HandCricketRecorder {
 public:
  virtual ~HandCricketRecorder() = default;
  virtual void OnToss(int /*battingSeat*/) {}
  virtual void OnBall(const BallOutcome& /*outcome*/) {}
  virtual void OnEnd(const CricketResult& /*result*/) {}
};

// Money requests of a game (whole rupees), for this device's seat only. A free game
// has none; the paid table fills it in.
class HandCricketSettlement {
 public:
  virtual ~HandCricketSettlement() = default;
  virtual void JoinFees() = 0;
  // The game's end as the table saw it (totals by seat, a tie, a forfeit), before
  // ReportWin or RecordLoss.
  virtual void OnResult(const CricketResult& /*result*/, int /*mySeat*/) {}
  // Won or tied: the prize is asked for.
  virtual void ReportWin(long long prize) = 0;
  virtual void RecordLoss() = 0;
};

}  // namespace cricket
