// What the table relayed that this device has not applied yet, in relay order: the
// messages of other devices and the members' departures. An entry that cannot be
// applied now (a roll, a move or a hand-over delay still plays here) stays at the head;
// named calls behind it still go on in order, or an event held until a computer turn
// ends would stop that turn, and with it the table, for good. A departure never goes
// ahead of what was relayed before it, so every device and the referee see a leaver's
// last messages, and the end they may bring, before its leave.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "match/table_channel.h"

namespace ludo {

class LudoInbox {
 public:
  struct Entry {
    match::TableMessage msg;   // a departure: msg.sender is the member that left
    int master = -1;           // the master client when the table relayed it
    bool left = false;         // a member's departure, not a message
    std::uint64_t serial = 0;  // set by Push
    bool IsCall() const { return !left && msg.code == 0; }
  };
  // Applies one entry; false when it must wait.
  using Handler = std::function<bool(const Entry&)>;

  void Push(Entry entry) {
    entry.serial = ++pushed_;
    inbox_.push_back(std::move(entry));
  }
  // Applies what can be applied now, until `stopped()`. A pump started while one
  // runs (a handler's consequence) returns at once: the running one goes on.
  void Pump(const Handler& handle, const std::function<bool()>& stopped);
  // Removes the departures waiting here (not one being applied) and gives their members,
  // in order.
  std::vector<int> TakeDepartures();
  bool Empty() const { return inbox_.empty(); }
  bool Pumping() const { return pumping_; }

 private:
  std::deque<Entry> inbox_;
  bool pumping_ = false;
  std::uint64_t pushed_ = 0;
  std::uint64_t applying_ = 0;  // the serial of the entry being applied, 0 none

  void Erase(std::uint64_t serial);
};

}  // namespace ludo
