// One table of two to four devices inside one process, on one main loop: the room
// service's part of the TableChannel contract, for tests and the simulator.
//
// The table is the server: a message is fanned out the moment it is sent, in send
// order, and each copy reaches its member `latency` (plus up to `jitter`) later
// through the loop, the sender's own copy of an "all" message included; a member's
// copies never overtake one another. So every member sees every message, and every
// member-left and master-switched notice, in one table order.
// Members are numbered from 1 in join order; the first is the master client and
// draws the room's "seed" property. A member that leaves is gone at once; one that
// disappears (stops without leaving) stays a member until the member time-to-live
// has passed, then is removed the same way. When the master goes, the member with
// the lowest number becomes master. Nothing reaches a member that is gone.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace match {

class InProcessTable {
 public:
  struct Options {
    platform::Duration latency{0};                           // server to member, per copy
    platform::Duration memberTtl = platform::Seconds(10.0);  // how long a silent member stays
    std::uint64_t seed = 1;                                  // the creator's draw of "seed"
    platform::Duration jitter{0};                            // extra delay, drawn per copy
  };

  explicit InProcessTable(platform::MainLoop& loop) : InProcessTable(loop, Options{}) {}
  InProcessTable(platform::MainLoop& loop, Options options);
  ~InProcessTable();
  InProcessTable(const InProcessTable&) = delete;
  InProcessTable& operator=(const InProcessTable&) = delete;

  // A device joins; its channel lives as long as the table. The first member becomes
  // the master client and sets the room property "seed". A later member also gets
  // the buffered named calls sent before it came.
  TableChannel& Join(const std::string& nickname);
  TableChannel& Channel(int member);

  // The member leaves the room: the others hear of it (and of a new master) in order.
  void Leave(int member);
  // The member's device stops without leaving: it neither sends nor receives; the
  // table removes it once the member time-to-live has passed.
  void Disappear(int member);

  bool InRoom(int member) const;
  int MasterClient() const { return master_; }
  std::vector<TableMember> Members() const;
  std::uint64_t MessagesSent() const { return sent_; }
  // Keeps a copy of every message the table accepted (off by default: long runs).
  void RecordTraffic(bool on) { record_ = on; }
  const std::vector<TableMessage>& Traffic() const { return traffic_; }

 private:
  class Device;

  struct Buffered {
    TableMessage msg;
    Receivers to;
  };

  Device* Find(int member) const;
  void Accept(Device& from, TableMessage msg, Receivers to, bool buffered);
  void Remove(int member);
  void DeliverLater(Device& to, std::function<void(TableChannel::Handlers&)> what);

  platform::MainLoop* loop_;
  Options options_;
  platform::Owner life_;
  core::SharedRandom jitterDraw_;
  std::vector<std::unique_ptr<Device>> devices_;  // every member that ever joined
  std::map<std::string, std::string> properties_;
  std::vector<Buffered> buffered_;
  int master_ = -1;
  std::uint64_t sent_ = 0;
  bool record_ = false;
  std::vector<TableMessage> traffic_;
};

}  // namespace match
