// The hand-cricket game log: one JSON Lines file per device, one line per logical
// step, in table order, so the devices of one table write the same bytes:
//
//   {"g":1,"e":"toss","bat":0}
//   {"g":1,"e":"ball","i":1,"n":1,"bat":4,"bowl":2,"runs":4}      (or "out":true)
//   {"g":1,"e":"end","why":"innings","totals":[12,9],"winner":0}  (-1: a tie)
//
// Seats, never "me" and "the opponent": those differ between devices.
#pragma once

#include <cstdint>
#include <ostream>

#include "cricket/hand_cricket_view.h"

namespace cricket {

class CricketGameLog final : public HandCricketRecorder {
 public:
  explicit CricketGameLog(std::ostream& out) : out_(&out) {}
  void SetGame(int game) { game_ = game; }
  std::uint64_t Lines() const { return lines_; }

  void OnToss(int battingSeat) override;
  void OnBall(const BallOutcome& o) override;
  void OnEnd(const CricketResult& r) override;

 private:
  void Write(const std::string& body);

  std::ostream* out_;
  int game_ = 1;
  std::uint64_t lines_ = 0;
};

}  // namespace cricket
