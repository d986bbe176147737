// The in-process table: one Device per member implements TableChannel; the table
// fans messages out and schedules every copy on the loop under its own owner.
#include "match/in_process/in_process_table.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/shared_random.h"
#include "platform/log.h"

namespace match {

class InProcessTable::Device final : public TableChannel {
 public:
  // Presence only moves forward, from kIn to kGone directly or by way of kSilent. A silent member
  // can no longer send or receive, but the others still see it in the member list and it keeps the
  // master role if it had it.
  enum class Presence { kIn, kSilent, kGone };

  Device(InProcessTable& table, int number, std::string nickname, int master)
      : table_(&table), number_(number), nickname_(std::move(nickname)), masterView_(master) {}

  int LocalMember() const override { return number_; }
  // This member's own view, which trails the table's master_ until the notice of a switch has
  // arrived here.
  int MasterClient() const override { return masterView_; }
  std::vector<TableMember> Members() const override {
    if (presence != Presence::kIn) return {};
    return table_->Members();
  }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    if (presence == Presence::kGone) return std::nullopt;
    auto it = table_->properties_.find(key);
    if (it == table_->properties_.end()) return std::nullopt;
    return it->second;
  }
  void SetRoomProperty(const std::string& key, const std::string& value) override {
    if (presence != Presence::kIn) return;
    // Takes effect at once for every member, with no delay and no notice, unlike messages, which
    // travel through the loop.
    table_->properties_[key] = value;
  }
  void SendEvent(int code, const std::string& payload, Receivers to) override {
    // Codes 1 to 199 are sent; 0 and 200 are the nearest ones refused.
    if (code <= 0 || code >= 200) {
      platform::Log::Warning("table: event code out of range, not sent: " + std::to_string(code));
      return;
    }
    TableMessage msg;
    msg.code = code;
    msg.payload = payload;
    Send(std::move(msg), to, false);
  }
  void Call(const std::string& method, const std::string& payload, Receivers to,
            bool buffered) override {
    TableMessage msg;
    msg.call = method;
    msg.payload = payload;
    Send(std::move(msg), to, buffered);
  }
  void SetHandlers(Handlers handlers) override {
    handlers_ = std::move(handlers);
    if (handlers_.onMessage && !held_.empty()) {
      // Not from inside SetHandlers: the caller may still be setting itself up.
      table_->loop_->Post([this] { Flush(); }, table_->life_.Ref());
    }
  }

  TableMember Member() const { return TableMember{number_, nickname_}; }

  // Arrivals from the table, in table order; held while no handlers are set.
  void Arrive(std::function<void(Handlers&)> what) {
    // Tested on arrival and not only on sending, so copies still under way when a member goes
    // silent or leaves are dropped.
    if (presence != Presence::kIn) return;
    // While anything is held, a new arrival queues behind it even if handlers are set by now. If A
    // is held and B arrives before the posted Flush has run, B is queued and both are delivered
    // here, A first; the posted Flush then finds nothing.
    if (!handlers_.onMessage || !held_.empty()) {
      held_.push_back(std::move(what));
      if (handlers_.onMessage) Flush();
      return;
    }
    Handlers copy = handlers_;  // a handler may replace the handlers
    what(copy);
  }
  void SeeMaster(int master) { masterView_ = master; }

  platform::TimePoint lastDue{0};  // when the latest copy for this member arrives

  Presence presence = Presence::kIn;

 private:
  void Send(TableMessage msg, Receivers to, bool buffered) {
    if (presence != Presence::kIn) {
      platform::Log::Warning("table: member " + std::to_string(number_) +
                             " is not in the room; message dropped");
      return;
    }
    msg.sender = number_;
    table_->Accept(*this, std::move(msg), to, buffered);
  }
  // All three conditions are tested before each entry, because a handler may clear the handlers or
  // take the member out of the room. The entry leaves the queue before it runs, so a nested call
  // cannot deliver it twice.
  void Flush() {
    while (!held_.empty() && handlers_.onMessage && presence == Presence::kIn) {
      auto what = std::move(held_.front());
      held_.pop_front();
      Handlers copy = handlers_;
      what(copy);
    }
  }

  InProcessTable* table_;
  int number_;
  std::string nickname_;
  int masterView_;
  Handlers handlers_;
  std::deque<std::function<void(Handlers&)>> held_;
};

// The jitter has a generator of its own, so the number of delays drawn has no effect on the room's
// seed, which Join draws from options_.seed.
InProcessTable::InProcessTable(platform::MainLoop& loop, Options options)
    : loop_(&loop), options_(options), jitterDraw_(options.seed ^ 0x5DEECE66DULL) {}

InProcessTable::~InProcessTable() = default;

// Numbers start at 1 and are never used again, since members who have gone keep their place in
// devices_. The new member may get copies before its handlers are set; Arrive holds them until
// then.
TableChannel& InProcessTable::Join(const std::string& nickname) {
  const int number = static_cast<int>(devices_.size()) + 1;
  // True for the first to join, and again once everyone has gone, when Remove leaves -1 here.
  if (master_ < 0) {
    master_ = number;
    core::SharedRandom draw(options_.seed);
    properties_["seed"] = std::to_string(draw.Next());
  }
  devices_.push_back(std::make_unique<Device>(*this, number, nickname, master_));
  Device& device = *devices_.back();
  // A later joiner gets the buffered messages in the order they were sent. Those meant for the
  // master alone are skipped, even if this member is now the master.
  for (const auto& b : buffered_) {
    if (b.to == Receivers::kMaster) continue;
    DeliverLater(device, [msg = b.msg](TableChannel::Handlers& h) { h.onMessage(msg); });
  }
  return device;
}

TableChannel& InProcessTable::Channel(int member) {
  return *devices_.at(static_cast<std::size_t>(member - 1));
}

// Returns null for a number outside 1 to the count of devices, but still finds members who have
// gone, so callers test presence themselves.
InProcessTable::Device* InProcessTable::Find(int member) const {
  if (member < 1 || member > static_cast<int>(devices_.size())) return nullptr;
  return devices_[static_cast<std::size_t>(member - 1)].get();
}

bool InProcessTable::InRoom(int member) const {
  const Device* d = Find(member);
  return d != nullptr && d->presence != Device::Presence::kGone;
}

std::vector<TableMember> InProcessTable::Members() const {
  std::vector<TableMember> out;
  for (const auto& d : devices_)
    if (d->presence != Device::Presence::kGone) out.push_back(d->Member());
  return out;
}

// Sets the arrival no earlier than the member's previous one. With 50 ms latency, a copy sent at 0
// with 40 ms jitter is due at 90; one sent at 10 with no jitter would be due at 60 and is moved to
// 90. The plain pointer to the device stays good because devices_ never drops an entry, and the
// callbacks are tied to the table's life_.
void InProcessTable::DeliverLater(Device& to, std::function<void(TableChannel::Handlers&)> what) {
  Device* dev = &to;
  platform::Duration delay = options_.latency;
  if (options_.jitter > platform::Duration(0))
    delay += platform::Duration(jitterDraw_.Int(0, static_cast<int>(options_.jitter.count())));
  // Copies for one member keep their order however the delays fall.
  const platform::TimePoint due = std::max(loop_->Now() + delay, dev->lastDue);
  dev->lastDue = due;
  loop_->CallLater(
      due - loop_->Now(), [dev, what = std::move(what)]() mutable { dev->Arrive(std::move(what)); },
      life_.Ref());
}

// Schedules a separate copy for each receiver, so with kAll the sender gets its own message back
// through the loop and not during the send. sent_ goes up by one per message, however many copies
// are made.
void InProcessTable::Accept(Device& from, TableMessage msg, Receivers to, bool buffered) {
  ++sent_;
  if (record_) traffic_.push_back(msg);
  if (buffered) buffered_.push_back(Buffered{msg, to});
  for (auto& d : devices_) {
    if (d->presence == Device::Presence::kGone) continue;
    const bool self = d.get() == &from;
    // kMaster goes by the table's own master_, not by the sender's view. While a silent master
    // waits for removal, messages to it are scheduled and then dropped on arrival.
    const bool wanted = to == Receivers::kAll || (to == Receivers::kOthers && !self) ||
                        (to == Receivers::kMaster && d->LocalMember() == master_);
    if (!wanted) continue;
    DeliverLater(*d, [msg](TableChannel::Handlers& h) { h.onMessage(msg); });
  }
}

void InProcessTable::Leave(int member) {
  Device* d = Find(member);
  if (d == nullptr || d->presence == Device::Presence::kGone) return;
  Remove(member);
}

// Only the members still present are told, along with the milliseconds the silent one has left. A
// second call does nothing, so the time-to-live is not started again.
void InProcessTable::Disappear(int member) {
  Device* d = Find(member);
  if (d == nullptr || d->presence != Device::Presence::kIn) return;
  d->presence = Device::Presence::kSilent;
  const TableMember away = d->Member();
  const std::int64_t leftMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.memberTtl).count();
  for (auto& other : devices_) {
    if (other->presence != Device::Presence::kIn) continue;
    DeliverLater(*other, [away, leftMs](TableChannel::Handlers& h) {
      if (h.onMemberAway) h.onMemberAway(away, leftMs);
    });
  }
  loop_->CallLater(
      options_.memberTtl,
      [this, member] {
        // The member may have been taken out by Leave in the meantime, so its state is read again;
        // otherwise the others would be told twice that it left.
        const Device* silent = Find(member);
        if (silent != nullptr && silent->presence == Device::Presence::kSilent) Remove(member);
      },
      life_.Ref());
}

// The callers have already made sure that the member exists and has not gone; the pointer is used
// here without a test.
void InProcessTable::Remove(int member) {
  Device* gone = Find(member);
  gone->presence = Device::Presence::kGone;
  const TableMember left = gone->Member();
  int newMaster = -1;
  if (master_ == member) {
    // The lowest number still in the room takes over, a silent member included. If 1 leaves while
    // 2 is silent and 3 is present, 2 becomes master, and 3 follows when the time-to-live of 2
    // runs out.
    for (const auto& d : devices_) {
      if (d->presence != Device::Presence::kGone) {
        newMaster = d->LocalMember();
        break;
      }
    }
    master_ = newMaster;
  }
  for (auto& d : devices_) {
    if (d->presence == Device::Presence::kGone) continue;
    DeliverLater(*d, [left](TableChannel::Handlers& h) {
      if (h.onMemberLeft) h.onMemberLeft(left);
    });
    // Still -1 when the one who left was not the master, so no switch is announced. Scheduled
    // after the leave notice, it also arrives after it.
    if (newMaster > 0) {
      Device* dev = d.get();
      DeliverLater(*d, [dev, newMaster](TableChannel::Handlers& h) {
        // Updated before the handler runs, so a handler that asks MasterClient() already gets the
        // new number.
        dev->SeeMaster(newMaster);
        if (h.onMasterSwitched) h.onMasterSwitched(newMaster);
      });
    }
  }
}

}  // namespace match
