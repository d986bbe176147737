/*
 * Plays one device's side of a hand-cricket game, whether in a room, on a table run by the
 * service, or alone without a channel. The master (or the service) tosses, opens and closes balls
 * by sending calls; sending changes no match state, and each call takes effect when it comes in
 * through OnMessage, which checks it against the match first. Selectrun and ReceiveData collect
 * numbers in chosen_, ClockOut sends them, and ShowResult resolves the ball and schedules what
 * follows. EndGame closes the game once. Timers and posted calls are tied to life_.
 */
#include "cricket/hand_cricket_game.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"

namespace cricket {
namespace {

constexpr int kLocalMember = 1;    // the only member of a game without a room
constexpr int kServiceMember = 0;  // the sender of the room service's own calls

// Anything but 1 to 20 decimal digits gives the fallback; 20 digits are enough for the largest
// 64-bit value.
std::uint64_t ParseSeed(const std::string& text, std::uint64_t fallback) {
  if (text.empty() || text.size() > 20) return fallback;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

// Matches "BOT" anywhere in the id, in capitals only.
bool IsComputerId(const std::string& id) { return id.find("BOT") != std::string::npos; }

HandCricketGame::HandCricketGame(platform::MainLoop& loop, CricketConfig config,
                                 HandCricketView& view, match::TableChannel* channel)
    : loop_(&loop), config_(std::move(config)), view_(&view), channel_(channel) {
  // The flag or the id alone is enough to make the opponent a computer. Seats below follow text
  // order, not numeric order: "100" gets seat 0 against "20".
  config_.opponent.computer = config_.opponent.computer || IsComputerId(config_.opponent.id);
  // Seats in player-id order, the same on every device.
  mySeat_ = config_.me.id <= config_.opponent.id ? 0 : 1;
  // The configured seed stands unless the room has a readable one. The toss and the computer's
  // numbers both derive from seed_.
  seed_ = config_.tableSeed;
  if (channel_ != nullptr) {
    serviceRuns_ = channel_->ServiceDrawsDice();
    if (auto s = channel_->RoomProperty("seed")) seed_ = ParseSeed(*s, seed_);
    members_[mySeat_] = channel_->LocalMember();
    // The opponent may not be in the room yet; SeatOfMember then looks for it again when a call
    // arrives.
    for (const match::TableMember& m : channel_->Members()) {
      if (m.number != channel_->LocalMember() &&
          match::IdOfNickname(m.nickname) == config_.opponent.id)
        members_[1 - mySeat_] = m.number;
    }
  } else {
    members_[mySeat_] = kLocalMember;
  }
}

// The channel may outlive the game, so the handlers that capture `this` are taken off it.
HandCricketGame::~HandCricketGame() {
  if (channel_ != nullptr) channel_->SetHandlers({});
}

bool HandCricketGame::IsMaster() const { return channel_ == nullptr || channel_->IsMasterClient(); }

double HandCricketGame::ClockLeft() const {
  if (!ClockRunning()) return 0.0;
  return std::max(0.0, platform::ToSeconds(clockEnds_ - loop_->Now()));
}

// Negative numbers are turned away first because a negative entry in members_ marks a seat whose
// member is not known yet.
int HandCricketGame::SeatOfMember(int member) {
  if (member < 0) return -1;
  if (members_[0] == member) return 0;
  if (members_[1] == member) return 1;
  // An opponent not yet in the room when the game was made: found by its player id.
  const int opp = 1 - mySeat_;
  if (channel_ != nullptr && members_[opp] < 0) {
    for (const match::TableMember& m : channel_->Members()) {
      if (m.number == member && match::IdOfNickname(m.nickname) == config_.opponent.id) {
        members_[opp] = member;
        return opp;
      }
    }
  }
  return -1;
}

// The order matters: handlers go in first, then the replay brings the match up to date, and only
// then is the toss scheduled. StartwithDelay finds a replayed toss through Tossed() and does not
// make another.
void HandCricketGame::Start() {
  if (channel_ != nullptr) {
    const platform::OwnerRef ref = life_.Ref();
    match::TableChannel::Handlers h;
    h.onMessage = [this, ref](const match::TableMessage& msg) {
      if (ref.Alive()) OnMessage(msg);
    };
    h.onMemberLeft = [this, ref](const match::TableMember& m) {
      if (ref.Alive()) OnMemberLeft(m);
    };
    channel_->SetHandlers(std::move(h));
    // Back in a game this device lost: what the table did meanwhile, before anything live.
    if (std::optional<match::TableReplay> replay = channel_->TakeReplay()) PlayReplay(*replay);
  }
  if (settlement_ != nullptr) settlement_->JoinFees();
  loop_->CallLater(
      kStartDelay, [this] { StartwithDelay(); }, life_.Ref());
}

// Missed calls and departures go through the same handlers as live ones, in their recorded order,
// so the same checks apply. Messages without a call name are passed over and do not count as
// ignored.
void HandCricketGame::PlayReplay(const match::TableReplay& replay) {
  for (const match::TableReplay::Entry& e : replay.entries) {
    if (e.kind == match::TableReplay::Entry::Kind::kMessage && !e.message.call.empty()) {
      OnMessage(e.message);
    } else if (e.kind == match::TableReplay::Entry::Kind::kLeft) {
      OnMemberLeft(e.member);
    }
  }
}

void HandCricketGame::Send(CricketCall call, const CricketMessage& m, match::Receivers to) {
  const std::string payload = FormatPayload(m);
  if (channel_ != nullptr) {
    channel_->Call(std::string(CallName(call)), payload, to);
    return;
  }
  // No room: this device is the whole table; its calls come back through the loop.
  match::TableMessage msg;
  msg.sender = kLocalMember;
  msg.call = std::string(CallName(call));
  msg.payload = payload;
  // Posted rather than called directly, so the sending method finishes before the call changes any
  // state, just as if it had come from a room.
  loop_->Post([this, msg] { OnMessage(msg); }, life_.Ref());
}

// Logs the first kLoggedIgnores calls, then one closing line, and after that only counts, so a
// flood of bad calls cannot fill the log.
void HandCricketGame::Ignore(const match::TableMessage& msg, std::string_view why) {
  ++ignored_;
  if (ignored_ <= static_cast<std::uint64_t>(kLoggedIgnores)) {
    // Only checked values reach the log: a known call's name, never the payload.
    const auto known = ParseCricketMessage(msg);
    const std::string what = known ? std::string(CallName(known->call)) : "a misshapen call";
    platform::Log::Warning("HandCricket: ignored " + what + " from member " +
                           std::to_string(msg.sender) + ": " + std::string(why));
  } else if (ignored_ == static_cast<std::uint64_t>(kLoggedIgnores) + 1) {
    platform::Log::Warning("HandCricket: more calls ignored; counting them from now on");
  }
}

// The gate for every call, live, replayed or the device's own. Who sent it is settled first, then
// whether it fits the present state; a call that fails either test is counted by Ignore and
// changes nothing.
void HandCricketGame::OnMessage(const match::TableMessage& msg) {
  const std::optional<CricketMessage> m = ParseCricketMessage(msg);
  if (!m) return Ignore(msg, "not a call of this game");
  if (ended_) return Ignore(msg, "the game is over");
  if (serviceRuns_) {
    // Numbers go to the service sealed; only its own calls run the table.
    if (msg.sender != kServiceMember) return Ignore(msg, "only the service runs a paid table");
    if (m->call == CricketCall::kReceiveData) return Ignore(msg, "numbers go to the service");
  } else {
    const int seat = SeatOfMember(msg.sender);
    if (seat < 0) return Ignore(msg, "from no seat");
    if (m->call == CricketCall::kReceiveData) {
      // Selectrun has already stored this seat's number in chosen_.
      if (seat == mySeat_) return Ignore(msg, "a number of this device's own seat");
      return ReceiveData(seat, *m);
    }
    // Read anew for each call, so a change of master in the room is followed.
    const int master = channel_ != nullptr ? channel_->MasterClient() : kLocalMember;
    if (msg.sender != master) return Ignore(msg, "only the master opens and closes");
  }
  switch (m->call) {
    case CricketCall::kStartGameForAll:
      if (match_.Tossed()) return Ignore(msg, "the toss is made already");
      return StartGameForAll(*m);
    case CricketCall::kNextBall:
      // With 4 balls played only ball 5 may open, and only while no other is open; repeated or
      // skipped openings stop here.
      if (!match_.Running() || ballOpen_ || m->ball != match_.BallsPlayed() + 1)
        return Ignore(msg, "not the next ball");
      return NextBall(*m);
    case CricketCall::kShowResult:
      // clockOut_ is not required: each device starts its clock when the opening arrives, so a
      // close may come before the local clock has run out.
      if (!ballOpen_ || m->ball != openBall_) return Ignore(msg, "not the running ball");
      for (int s = 0; s < 2; ++s) {
        // 0 means the seat chose nothing and needs no rule check. Both seats are checked before
        // ShowResult touches the match.
        if (m->numbers[s] != 0 && match_.CheckChoice(s, m->numbers[s]) != Refusal::kNone)
          return Ignore(msg, "a number its seat may not choose");
      }
      return ShowResult(*m);
    case CricketCall::kReceiveData:
      break;
  }
}

// A departure forfeits the seat and ends the game without the usual kEndDelay. An end timer still
// pending then finds ended_ set and does nothing.
void HandCricketGame::OnMemberLeft(const match::TableMember& member) {
  const int seat = SeatOfMember(member.number);
  if (seat < 0 || seat == mySeat_ || ended_) return;
  platform::Log::Info("Player left: " + member.nickname.substr(0, 64));
  match_.Forfeit(seat);
  EndGame();
}

// Sends no call; the other device learns of it through its own OnMemberLeft.
void HandCricketGame::Leave() {
  if (ended_) return;
  match_.Forfeit(mySeat_);
  EndGame();
}

void HandCricketGame::StartwithDelay() {
  if (serviceRuns_ || !IsMaster() || match_.Tossed()) return;
  CricketMessage m;
  m.call = CricketCall::kStartGameForAll;
  m.seat = TossSeat(seed_);
  Send(m.call, m, match::Receivers::kAll);
}

void HandCricketGame::StartGameForAll(const CricketMessage& m) {
  match_.Toss(m.seat);
  if (recorder_ != nullptr) recorder_->OnToss(m.seat);
  view_->OnToss(m.seat);
  CallRPC_NextBall(kNextDelay);
}

// Only the device that runs the table schedules an opening. The conditions are tested again when
// the timer fires, since the game may have ended or a ball opened during the wait.
void HandCricketGame::CallRPC_NextBall(platform::Duration after) {
  if (serviceRuns_ || !IsMaster()) return;
  loop_->CallLater(
      after,
      [this] {
        if (ended_ || !match_.Running() || ballOpen_) return;
        CricketMessage m;
        m.call = CricketCall::kNextBall;
        m.ball = match_.BallsPlayed() + 1;
        Send(m.call, m, match::Receivers::kAll);
      },
      life_.Ref());
}

// Resets the whole ball state before telling the view, so a number picked from within OnBallStart
// is already accepted. inBreak_ is cleared here too, because the master's opening can arrive
// before this device's own switch timer.
void HandCricketGame::NextBall(const CricketMessage& m) {
  openBall_ = m.ball;
  ballOpen_ = true;
  clockOut_ = false;
  inBreak_ = false;
  chosen_ = {0, 0};
  clockEnds_ = loop_->Now() + kBallTime;
  clockTimer_ = loop_->CallLater(
      kBallTime, [this] { ClockOut(); }, life_.Ref());
  view_->OnBallStart(m.ball);
}

// The first accepted number is final for the ball; 0 in chosen_ marks a seat that has not chosen.
// On the master, storing it is enough, since ClockOut reads it from there.
Refusal HandCricketGame::Selectrun(int number) {
  if (ended_ || !ballOpen_) return Refusal::kNoBall;
  if (clockOut_) return Refusal::kClosed;
  if (chosen_[mySeat_] != 0) return Refusal::kAlreadyChosen;
  const Refusal why = match_.CheckChoice(mySeat_, number);
  if (why != Refusal::kNone) return why;
  chosen_[mySeat_] = number;
  view_->OnChoice(number);
  // A service-run table gets the number through its own channel call, never as ReceiveData.
  // serviceRuns_ is set only when there is a channel, so channel_ is not null here.
  if (serviceRuns_) {
    channel_->SendCricketChoice(openBall_, number);
  } else if (!IsMaster()) {
    CricketMessage m;
    m.call = CricketCall::kReceiveData;
    m.ball = openBall_;
    m.number = number;
    Send(m.call, m, match::Receivers::kMaster);
  }
  return Refusal::kNone;
}

// Keeps the opponent's number on the master without telling the view, so it stays hidden until the
// result. Only the first number in time counts.
void HandCricketGame::ReceiveData(int seat, const CricketMessage& m) {
  match::TableMessage echo;  // for the log line only
  echo.call = std::string(CallName(m.call));
  echo.payload = FormatPayload(m);
  echo.sender = members_[seat];
  if (!IsMaster()) return Ignore(echo, "numbers go to the master");
  if (!ballOpen_ || m.ball != openBall_) return Ignore(echo, "not the running ball");
  if (clockOut_) return Ignore(echo, "after the close");
  if (chosen_[seat] != 0) return Ignore(echo, "a second number for this ball");
  if (match_.CheckChoice(seat, m.number) != Refusal::kNone)
    return Ignore(echo, "a number its seat may not choose");
  chosen_[seat] = m.number;
}

// Stops the choosing on this device; the master also sends the result. ballOpen_ stays true until
// that result arrives, because OnMessage accepts a close only for an open ball.
void HandCricketGame::ClockOut() {
  clockTimer_ = 0;
  if (!ballOpen_ || clockOut_) return;
  clockOut_ = true;
  view_->OnClockOut();
  if (serviceRuns_ || !IsMaster()) return;
  CricketMessage m;
  m.call = CricketCall::kShowResult;
  m.ball = openBall_;
  m.numbers = chosen_;
  const int opp = OpponentSeat();
  // The computer's number is drawn only now, from the seed, the ball and the uses so far, and
  // replaces the empty entry in the message.
  if (config_.opponent.computer)
    m.numbers[opp] = ComputerNumber(seed_, openBall_, match_.UsesOf(opp));
  Send(m.call, m, match::Receivers::kAll);
}

void HandCricketGame::ShowResult(const CricketMessage& m) {
  const std::optional<BallOutcome> o = match_.ResolveBall(m.numbers[0], m.numbers[1]);
  if (!o) return;  // checked before; the numbers were refused
  // The result can overtake the local clock; left running, the old timer could fire during the
  // next ball and close it early.
  if (clockTimer_ != 0) loop_->Cancel(clockTimer_);
  clockTimer_ = 0;
  ballOpen_ = false;
  clockOut_ = true;
  openBall_ = 0;
  chosen_ = {0, 0};
  if (recorder_ != nullptr) recorder_->OnBall(*o);
  view_->OnBallResult(*o);
  if (o->gameOver) {
    endArmed_ = true;
    loop_->CallLater(
        kEndDelay, [this] { EndGame(); }, life_.Ref());
  } else if (o->inningsOver) {
    inBreak_ = true;
    // After the pause kNextDelay is still added, so the next innings' first ball opens later than
    // an ordinary next ball.
    const platform::Duration pause = o->out ? kSwitchAfterOut : kSwitchAfterSixth;
    loop_->CallLater(
        pause,
        [this] {
          // The opponent may have left during the break, and a finished game must not switch
          // innings.
          if (ended_) return;
          inBreak_ = false;
          view_->OnSwitch();
          CallRPC_NextBall(kNextDelay);
        },
        life_.Ref());
  } else {
    CallRPC_NextBall(kNextDelay);
  }
}

// Reached from the end timer, a departure or Leave, possibly more than once. ended_ is set before
// any listener is called, so a listener that calls back in cannot settle the game twice.
void HandCricketGame::EndGame() {
  if (ended_ || !match_.Result()) return;
  ended_ = true;
  if (clockTimer_ != 0) loop_->Cancel(clockTimer_);
  clockTimer_ = 0;
  ballOpen_ = false;
  const CricketResult& r = *match_.Result();
  if (recorder_ != nullptr) recorder_->OnEnd(r);
  if (settlement_ != nullptr) {
    settlement_->OnResult(r, mySeat_);
    // A negative winner means neither seat won; that case is reported like a win, so RecordLoss is
    // left for a game the other seat won.
    if (r.winner == mySeat_ || r.winner < 0)
      settlement_->ReportWin(config_.prize);
    else
      settlement_->RecordLoss();
  }
  view_->OnEnd(r);
}

}  // namespace cricket
