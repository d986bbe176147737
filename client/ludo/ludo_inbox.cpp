// The inbox's one pump.
#include "ludo/ludo_inbox.h"

#include <algorithm>

namespace ludo {

// Entries are removed by serial: applying one may take departures out of the inbox.
void LudoInbox::Erase(std::uint64_t serial) {
  const auto it = std::find_if(inbox_.begin(), inbox_.end(),
                               [serial](const Entry& e) { return e.serial == serial; });
  if (it != inbox_.end()) inbox_.erase(it);
}

void LudoInbox::Pump(const Handler& handle, const std::function<bool()>& stopped) {
  if (pumping_) return;
  pumping_ = true;
  while (!inbox_.empty() && !stopped()) {
    // A copy, since the handler may lead to TakeDepartures, whose erasing would leave a reference
    // into the deque dangling.
    const Entry head = inbox_.front();
    applying_ = head.serial;
    const bool applied = handle(head);
    applying_ = 0;
    if (applied) {
      Erase(head.serial);
      continue;
    }
    // The head must wait: the first later call that applies is taken, then the outer loop tries
    // the head again, as that call may have freed it. With a waiting event, a departure and a call
    // queued, only the call is tried here.
    bool handled = false;
    for (std::size_t i = 1; i < inbox_.size() && !handled; ++i) {
      if (!inbox_[i].IsCall()) continue;
      const Entry call = inbox_[i];
      applying_ = call.serial;
      handled = handle(call);
      applying_ = 0;
      if (handled) Erase(call.serial);
    }
    if (!handled) break;
  }
  if (stopped()) inbox_.clear();
  pumping_ = false;
}

std::vector<int> LudoInbox::TakeDepartures() {
  std::vector<int> members;
  for (auto it = inbox_.begin(); it != inbox_.end();) {
    // The entry being applied stays, as Pump erases it by serial once its handler returns true.
    if (!it->left || it->serial == applying_) {
      ++it;
      continue;
    }
    members.push_back(it->msg.sender);
    it = inbox_.erase(it);
  }
  return members;
}

}  // namespace ludo
