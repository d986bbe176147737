// The messages from other devices that this device has not applied yet, in arrival
// order. A message that cannot be applied now (a roll, a move or a hand-over delay
// still plays here) stays at the head; named calls behind it still go on in order,
// or an event held until a computer turn ends would stop that turn, and with it
// the table, for good.
#pragma once

#include <deque>
#include <functional>

#include "match/table_channel.h"

namespace ludo {

class LudoInbox {
 public:
  // Applies one message; false when it must wait.
  using Handler = std::function<bool(const match::TableMessage&)>;

  void Push(match::TableMessage msg) { inbox_.push_back(std::move(msg)); }
  // Applies what can be applied now, until `stopped()`. A pump started while one
  // runs (a handler's consequence) returns at once: the running one goes on.
  void Pump(const Handler& handle, const std::function<bool()>& stopped);
  bool Empty() const { return inbox_.empty(); }
  bool Pumping() const { return pumping_; }

 private:
  std::deque<match::TableMessage> inbox_;
  bool pumping_ = false;
};

}  // namespace ludo
