// The room service's part of a paid hand-cricket table inside one process, for tests and
// the simulator: the engine's authority (the code the service runs for its paid tables)
// on the loop clock, beside an in-process table that carries the members' own messages.
//
// Each seat's channel says the service runs the table; its numbers reach the authority
// `latency` (plus up to `jitter`) later, and the authority's calls reach every member that
// long after they are made, as member 0, each member's copies in order. Unlike the
// service, the rig relays the members' own copies of the table's calls, so a test can show
// that the devices ignore them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "cricket/cricket_authority.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace cricket {

class PaidCricketRig {
 public:
  struct Options {
    platform::Duration latency{0};
    platform::Duration jitter{0};
    std::uint64_t seedWord = 1;    // the committed seed's word: the toss, a computer's numbers
    std::uint64_t jitterSeed = 1;  // draws of the jitter
  };

  // `ids`: the table's two seats (a computer seat's id contains "BOT"), in any order.
  PaidCricketRig(platform::MainLoop& loop, std::array<std::string, 2> ids, Options options);
  ~PaidCricketRig();
  PaidCricketRig(const PaidCricketRig&) = delete;
  PaidCricketRig& operator=(const PaidCricketRig&) = delete;

  // The channel of the person whose player id is `id`, over its member's `inner` channel
  // (which must outlive the rig).
  match::TableChannel& Seat(const std::string& id, match::TableChannel& inner);
  // The table starts: the toss, then the balls on the authority's clock.
  void Begin();
  // The seat's member left for good: it forfeits, no ball opens after.
  void Forfeit(const std::string& id);
  const CricketAuthority* Authority() const { return authority_.get(); }
  // Every number the authority kept, as (seat, ball, number), in arrival order.
  struct Kept {
    int seat, ball, number;
    platform::TimePoint at;
  };
  const std::vector<Kept>& KeptNumbers() const { return kept_; }
  // When each ball was closed (its "RPC_ShowResult" made), by ball number from 1.
  const std::vector<platform::TimePoint>& Closes() const { return closes_; }

 private:
  class SeatChannel;

  std::int64_t NowMs() const;
  void Arm();
  void Due();
  void Publish(const CricketAuthority::Send& send);
  platform::Duration Delay();

  platform::MainLoop* loop_;
  std::array<std::string, 2> seats_;  // sorted as text: seat index = position
  Options options_;
  core::SharedRandom jitterDraw_;
  std::unique_ptr<CricketAuthority> authority_;
  std::vector<std::unique_ptr<SeatChannel>> channels_;
  std::vector<Kept> kept_;
  std::vector<platform::TimePoint> closes_;
  platform::TimerId timer_ = 0;
  platform::Owner life_;
};

}  // namespace cricket
