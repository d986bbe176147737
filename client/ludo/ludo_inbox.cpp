// The inbox's one pump.
#include "ludo/ludo_inbox.h"

namespace ludo {

void LudoInbox::Pump(const Handler& handle, const std::function<bool()>& stopped) {
  if (pumping_) return;
  pumping_ = true;
  while (!inbox_.empty() && !stopped()) {
    // A copy, because the handler may change the queue while it works on the message; the check
    // before pop_front covers a queue it emptied.
    const match::TableMessage msg = inbox_.front();
    if (handle(msg)) {
      if (!inbox_.empty()) inbox_.pop_front();
      continue;
    }
    bool handled = false;
    for (std::size_t i = 1; i < inbox_.size() && !handled; ++i) {
      if (inbox_[i].code != 0) continue;
      const match::TableMessage call = inbox_[i];
      if (handle(call)) {
        if (i < inbox_.size()) inbox_.erase(inbox_.begin() + static_cast<std::ptrdiff_t>(i));
        handled = true;
      }
    }
    // After one call has overtaken the head, the head is tried again, since that call may have
    // unblocked it.
    if (!handled) break;
  }
  if (stopped()) inbox_.clear();
  pumping_ = false;
}

}  // namespace ludo
