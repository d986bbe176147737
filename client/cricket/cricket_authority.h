// The authority of a paid hand-cricket table: the one code that tosses, opens every
// ball on a clock, keeps each seat's sealed number for the open ball, draws a computer
// seat's number at the close and closes the ball with both numbers. The room service runs
// it for its paid tables; the in-process rig runs it for tests. It knows no room and no
// network: it answers with the calls to send (as the service, member 0) and the caller
// delivers them.
//
// The toss and the computer's numbers come from one word of the table's committed seed
// (TossSeat, ComputerNumber), so the revealed seed replays them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cricket/cricket_messages.h"
#include "cricket/hand_cricket_match.h"

namespace cricket {

class CricketAuthority {
 public:
  // The flow's delays in ms, each divided by `pace` (1: the game's own pace).
  struct Timing {
    std::int64_t tossToBall = 3000;
    std::int64_t ballClock = 10000;
    std::int64_t resultToBall = 3000;
    std::int64_t switchAfterOut = 7000;
    std::int64_t switchAfterSix = 3000;
    static Timing Paced(int pace);
  };
  // A call to send to every member as the service.
  struct Send {
    CricketMessage message;
    std::string method;
    std::string payload;
  };
  enum class Choice { kKept, kNotOpen, kRefused };

  // Tosses: the first call ("StartGameForAll"). `computer`: which seats are computer seats.
  CricketAuthority(std::uint64_t seedWord, std::array<bool, 2> computer, std::int64_t nowMs,
                   Timing timing);

  const Send& Toss() const { return toss_; }
  // A seat's sealed number for `ball`: kept (a later one for the same ball replaces it)
  // only while that ball is open and the rules allow it.
  Choice Choose(int seat, int ball, int number, Refusal* why = nullptr);
  // The seat left for good: it forfeits and no ball opens after.
  void Forfeit(int seat);
  // What is due at `nowMs`: the next ball's opening or the open ball's close; nothing else.
  std::optional<Send> Step(std::int64_t nowMs);
  // When Step has something to do next (nullopt once the game is over).
  std::optional<std::int64_t> NextDueMs() const;

  const HandCricketMatch& Match() const { return match_; }
  int OpenBall() const { return ball_; }
  std::uint64_t SeedWord() const { return seed_; }

 private:
  static Send Make(const CricketMessage& m);

  Timing timing_;
  HandCricketMatch match_;
  std::uint64_t seed_ = 0;
  std::array<bool, 2> computer_{};
  Send toss_;
  int ball_ = 0;                // the open game ball; 0 while none is open
  std::int64_t closeAtMs_ = 0;  // when the open ball closes
  std::int64_t nextAtMs_ = 0;   // when the next ball opens (no ball open)
  std::array<int, 2> chosen_{};
};

}  // namespace cricket
