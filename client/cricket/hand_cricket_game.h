// The table flow of one hand-cricket game on one device: the start delay, the toss,
// each ball's clock, the close, the innings break and the end, on the loop clock.
//
// One opener and closer: the master client (this device when there is no room)
// tosses, opens every ball and closes it with both seats' numbers; the other device
// sends its number to the master and applies what the master's calls say. So both
// devices resolve each ball once, from the same two numbers, and a number that
// reaches the master after its close counts nowhere. Every call carries the ball it
// is for; a call that is misshapen, from the wrong member, for another ball, repeated
// or late changes nothing and is logged (a bounded number of lines). A computer
// seat's number is drawn from the shared seed at the close, never from the person's.
// The game ends once: after the second innings or when a seat leaves (it forfeits).
//
// Where the room service runs the table (a paid table over the network: the channel's
// ServiceDrawsDice), no device opens or closes: the service tosses and sends
// "StartGameForAll", "RPC_NextBall" and "RPC_ShowResult" as member 0, and each seat's
// number goes to it alone (TableChannel::SendCricketChoice), sealed until the close.
// Those calls count only from member 0 there; a member's copy is ignored and logged. A
// seat away meanwhile chooses none; a device that comes back to the game (a replay)
// plays the calls it missed before it plays on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cricket/cricket_messages.h"
#include "cricket/hand_cricket_match.h"
#include "cricket/hand_cricket_view.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace cricket {

struct CricketSeat {
  std::string id;
  std::string name;
  bool computer = false;
};

struct CricketConfig {
  CricketSeat me;
  CricketSeat opponent;         // a computer seat's id contains "BOT"
  std::uint64_t tableSeed = 1;  // without a room; a room's "seed" property wins
  long long prize = 0;          // the first-place prize (0: a free game)
};

class HandCricketGame {
 public:
  static constexpr platform::Duration kStartDelay = platform::Seconds(3.0);
  static constexpr platform::Duration kBallTime = platform::Seconds(10.0);
  static constexpr platform::Duration kNextDelay = platform::Seconds(3.0);
  static constexpr platform::Duration kSwitchAfterSixth = platform::Seconds(3.0);
  static constexpr platform::Duration kSwitchAfterOut = platform::Seconds(7.0);
  static constexpr platform::Duration kEndDelay = platform::Seconds(4.0);
  static constexpr int kLoggedIgnores = 16;  // bad calls logged one by one, then counted

  // `channel`: the room of an online table, null for a game without one. View,
  // loop and channel must outlive the game.
  HandCricketGame(platform::MainLoop& loop, CricketConfig config, HandCricketView& view,
                  match::TableChannel* channel);
  ~HandCricketGame();
  HandCricketGame(const HandCricketGame&) = delete;
  HandCricketGame& operator=(const HandCricketGame&) = delete;

  void SetRecorder(HandCricketRecorder* recorder) { recorder_ = recorder; }
  void SetSettlement(HandCricketSettlement* settlement) { settlement_ = settlement; }

  // The screen opened: the toss follows after kStartDelay (from the master).
  void Start();
  // The person here chose `number` on the running ball. kNone when taken; one number
  // per ball (a second tap is refused), none after this device's clock ran out.
  Refusal Selectrun(int number);
  // The person here leaves the game: a forfeit, the end at once.
  void Leave();

  const HandCricketMatch& Match() const { return match_; }
  const CricketConfig& Config() const { return config_; }
  int MySeat() const { return mySeat_; }
  int OpponentSeat() const { return 1 - mySeat_; }
  bool IsMaster() const;
  // The room service tosses, opens and closes the balls (a paid table over the network).
  bool ServiceRuns() const { return serviceRuns_; }
  bool BallRunning() const { return ballOpen_; }
  bool ClockRunning() const { return ballOpen_ && !clockOut_; }
  // Seconds left on this device's ball clock (0 when it stands).
  double ClockLeft() const;
  int OpenBall() const { return openBall_; }  // the running ball's number, 0 between balls
  int ChosenHere() const { return chosen_[mySeat_]; }
  bool InBreak() const { return inBreak_; }  // the first innings is over, sides not yet switched
  const std::optional<CricketResult>& Result() const { return ended_ ? match_.Result() : none_; }
  std::uint64_t Ignored() const { return ignored_; }

 private:
  void Send(CricketCall call, const CricketMessage& m, match::Receivers to);
  void OnMessage(const match::TableMessage& msg);
  void OnMemberLeft(const match::TableMember& member);
  void Ignore(const match::TableMessage& msg, std::string_view why);
  void PlayReplay(const match::TableReplay& replay);
  int SeatOfMember(int member);

  void StartwithDelay();
  void StartGameForAll(const CricketMessage& m);
  void CallRPC_NextBall(platform::Duration after);
  void NextBall(const CricketMessage& m);
  void ClockOut();
  void ShowResult(const CricketMessage& m);
  void ReceiveData(int seat, const CricketMessage& m);
  void EndGame();

  platform::MainLoop* loop_;
  CricketConfig config_;
  HandCricketView* view_;
  match::TableChannel* channel_;
  HandCricketRecorder* recorder_ = nullptr;
  HandCricketSettlement* settlement_ = nullptr;
  HandCricketMatch match_;
  std::uint64_t seed_ = 1;
  int mySeat_ = 0;
  bool serviceRuns_ = false;
  std::array<int, 2> members_{-1, -1};  // member number of each seat (online)
  int openBall_ = 0;
  bool ballOpen_ = false;
  bool clockOut_ = false;
  bool inBreak_ = false;
  platform::TimePoint clockEnds_{0};
  platform::TimerId clockTimer_ = 0;
  std::array<int, 2> chosen_{};  // this ball's numbers by seat (the master's view)
  bool ended_ = false;
  bool endArmed_ = false;
  std::uint64_t ignored_ = 0;
  std::optional<CricketResult> none_;
  platform::Owner life_;  // last: timers and deliveries end before the members go
};

// True when `id` names a computer-played seat.
bool IsComputerId(const std::string& id);

}  // namespace cricket
