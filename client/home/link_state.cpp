/*
 * Combines the room samples with the backend flags into one hold message and the state of three
 * screen nodes; a backend outage is reported ahead of a room outage.
 */
#include "home/link_state.h"

#include "platform/ui/node.h"

namespace home {

void LinkState::SampleRooms(std::optional<bool> connected) {
  if (!connected || *connected) {
    roomsUnconnected_ = 0;
    roomsDown_ = false;
    return;
  }
  // Samples one to four leave the state up and the fifth turns it down; the count stops there, so
  // it cannot overflow.
  if (roomsUnconnected_ < kRoomGraceSeconds) ++roomsUnconnected_;
  roomsDown_ = roomsUnconnected_ >= kRoomGraceSeconds;
}

std::string LinkState::HeldReason() const {
  if (BackendDown()) return kHeldForBackend;
  if (RoomsDown()) return kHeldForRooms;
  return {};
}

void LinkState::Show(const std::function<ui::Node*(std::string_view)>& find) const {
  if (ui::Node* n = find("LinkNotice")) n->visible = Down();
  if (ui::Node* n = find("LinkNoticeText")) n->text = kReconnecting;
  if (ui::Node* n = find("CoinsStale")) {
    n->visible = BackendDown();
    n->text = kBalanceNotCurrent;
  }
}

}  // namespace home
