/*
 * Runs the authority on the loop clock and carries messages between it and the seats with a delay
 * each way. Begin makes the authority and publishes the toss; from then on Arm sets a timer for
 * the next due time, Due steps the authority and publishes what it gives, and Arm is called again
 * until nothing is due. A seat's number travels through SendCricketChoice, and the calls come back
 * through Deliver, while the members' own traffic goes straight to the inner channel. Delayed
 * calls are tied to life_, so they end with the rig.
 */
#include "cricket/sim/paid_cricket_rig.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "cricket/hand_cricket_game.h"

namespace cricket {

// One seat's view of the table: the members' own traffic through its inner channel, the
// service's calls and its sealed numbers through the rig.
class PaidCricketRig::SeatChannel final : public match::TableChannel {
 public:
  SeatChannel(PaidCricketRig& rig, int seat, match::TableChannel& inner)
      : rig_(&rig), seat_(seat), inner_(&inner) {}

  int LocalMember() const override { return inner_->LocalMember(); }
  int MasterClient() const override { return inner_->MasterClient(); }
  std::vector<match::TableMember> Members() const override { return inner_->Members(); }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    return inner_->RoomProperty(key);
  }
  void SetRoomProperty(const std::string& key, const std::string& value) override {
    inner_->SetRoomProperty(key, value);
  }
  void SendEvent(int code, const std::string& payload, match::Receivers to) override {
    inner_->SendEvent(code, payload, to);
  }
  void Call(const std::string& method, const std::string& payload, match::Receivers to,
            bool buffered) override {
    inner_->Call(method, payload, to, buffered);
  }
  bool ServiceDrawsDice() const override { return true; }
  void SendCricketChoice(int ball, int number) override {
    PaidCricketRig* rig = rig_;
    const int seat = seat_;
    // The number is judged when it arrives, not when it is sent, so one sent just before a ball
    // closes can come too late. It is lost if the authority has not begun by then, and a refused
    // number leaves no entry in kept_.
    rig->loop_->CallLater(
        rig->Delay(),
        [rig, seat, ball, number] {
          if (!rig->authority_) return;
          if (rig->authority_->Choose(seat, ball, number) == CricketAuthority::Choice::kKept)
            rig->kept_.push_back(Kept{seat, ball, number, rig->loop_->Now()});
        },
        rig->life_.Ref());
  }
  void SetHandlers(Handlers handlers) override {
    handlers_ = handlers;
    // Both sides get the handlers: the inner channel for the members' traffic, this one for the
    // service's calls.
    inner_->SetHandlers(std::move(handlers));
    while (handlers_.onMessage && !held_.empty()) {
      const match::TableMessage m = held_.front();
      // The message leaves the queue before its handler runs, so a handler that sets handlers
      // again does not get it twice.
      held_.pop_front();
      handlers_.onMessage(m);
    }
  }

  // A call of the service, `after` from now, never before this seat's earlier copies.
  void Deliver(const match::TableMessage& msg, platform::Duration after) {
    // If the last copy is due at 5.30 s and a shorter delay would put this one at 5.20 s, it waits
    // until 5.30 s and does not overtake.
    const platform::TimePoint at = std::max(rig_->loop_->Now() + after, last_);
    last_ = at;
    rig_->loop_->CallLater(
        at - rig_->loop_->Now(),
        [this, msg] {
          if (handlers_.onMessage)
            handlers_.onMessage(msg);
          else
            held_.push_back(msg);
        },
        rig_->life_.Ref());
  }

 private:
  PaidCricketRig* rig_;
  int seat_;
  match::TableChannel* inner_;
  Handlers handlers_;
  // Calls of the service that came due before the seat had a message handler, oldest first.
  std::deque<match::TableMessage> held_;
  platform::TimePoint last_{0};
};

PaidCricketRig::PaidCricketRig(platform::MainLoop& loop, std::array<std::string, 2> ids,
                               Options options)
    : loop_(&loop), seats_(std::move(ids)), options_(options), jitterDraw_(options.jitterSeed) {
  // Sorting makes the seat index independent of the order the ids were given in: "2002", "2001"
  // puts "2001" in seat 0.
  std::sort(seats_.begin(), seats_.end());
}

PaidCricketRig::~PaidCricketRig() = default;

match::TableChannel& PaidCricketRig::Seat(const std::string& id, match::TableChannel& inner) {
  // The id must be one of the two seats, as whatever is not the first counts as seat 1.
  const int seat = seats_[0] == id ? 0 : 1;
  channels_.push_back(std::make_unique<SeatChannel>(*this, seat, inner));
  return *channels_.back();
}

// Rounds down to whole milliseconds: 4999 microseconds give 4. Arm then waits 1 ms for a due time
// of 5 and fires at 5.999 ms, so the rounding does not make a step early.
std::int64_t PaidCricketRig::NowMs() const { return loop_->Now().count() / 1000; }

platform::Duration PaidCricketRig::Delay() {
  platform::Duration d = options_.latency;
  // With 50 ms of latency, 20 ms of jitter and a draw of 0.5 the delay is 60 ms. Without jitter
  // nothing is drawn.
  if (options_.jitter.count() > 0)
    d += platform::Duration(static_cast<std::int64_t>(
        jitterDraw_.Seconds(0, 1) * static_cast<double>(options_.jitter.count())));
  return d;
}

void PaidCricketRig::Begin() {
  // A second Begin is ignored, which keeps the running game and its single timer chain.
  if (authority_) return;
  authority_ = std::make_unique<CricketAuthority>(
      options_.seedWord, std::array<bool, 2>{IsComputerId(seats_[0]), IsComputerId(seats_[1])},
      NowMs(), CricketAuthority::Timing::Paced(1));
  Publish(authority_->Toss());
  Arm();
}

void PaidCricketRig::Forfeit(const std::string& id) {
  if (!authority_) return;
  for (int seat = 0; seat < 2; ++seat)
    if (seats_[static_cast<std::size_t>(seat)] == id) authority_->Forfeit(seat);
}

void PaidCricketRig::Arm() {
  const std::optional<std::int64_t> due = authority_->NextDueMs();
  if (!due) return;
  // A due time already past gives a wait of 0 rather than a negative one.
  const std::int64_t wait = std::max<std::int64_t>(0, *due - NowMs());
  timer_ = loop_->CallLater(
      platform::Duration(wait * 1000), [this] { Due(); }, life_.Ref());
}

void PaidCricketRig::Due() {
  timer_ = 0;
  if (auto send = authority_->Step(NowMs())) {
    // The close is noted at the time the authority made it, before the delay to the seats.
    if (send->message.call == CricketCall::kShowResult) closes_.push_back(loop_->Now());
    Publish(*send);
  }
  Arm();
}

void PaidCricketRig::Publish(const CricketAuthority::Send& send) {
  match::TableMessage msg;
  msg.sender = 0;
  msg.call = send.method;
  msg.payload = send.payload;
  // The delay is drawn for each seat separately, so two devices can hear the same call at
  // different times.
  for (auto& c : channels_) c->Deliver(msg, Delay());
}

}  // namespace cricket
