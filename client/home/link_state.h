// Whether the services that move money answer, as Home and the menu show it: the backend
// (did the last details request come back?) and the room service (connected, allowing a
// few seconds for the reconnect every opening of Home makes). While either is down the
// screen shows "Reconnecting…" and the last balance as not current, and holds paid tables
// and money actions with a message; nothing of this is sent anywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/money.h"

namespace ui {
class Node;
}

namespace home {

inline constexpr const char* kReconnecting = "Reconnecting\xE2\x80\xA6";
inline constexpr const char* kBalanceNotCurrent = "not current";
inline constexpr const char* kHeldForBackend =
    "The server cannot be reached. Paid tables and wallet actions wait until it is back.";
inline constexpr const char* kHeldForRooms =
    "The game server cannot be reached. Paid tables wait until it is back; play the "
    "computer meanwhile.";

class LinkState {
 public:
  // Seconds the room service may stay unconnected before it counts as down.
  static constexpr int kRoomGraceSeconds = 5;

  void BackendAnswered(bool answered) { backendDown_ = !answered; }
  void DeviceReachable(bool reachable) { deviceOffline_ = !reachable; }
  // Once a second: whether the room service is connected; nullopt when this app uses none.
  void SampleRooms(std::optional<bool> connected);

  bool BackendDown() const { return backendDown_ || deviceOffline_; }
  bool RoomsDown() const { return roomsDown_; }
  bool Down() const { return BackendDown() || RoomsDown(); }
  // Why a paid table waits (empty: it does not).
  std::string HeldReason() const;

  // Shows the state: "LinkNotice" (with "LinkNoticeText") up while down, "CoinsStale" next to
  // the balance. `find` looks a node up by name.
  void Show(const std::function<ui::Node*(std::string_view)>& find) const;

 private:
  bool backendDown_ = false;
  bool deviceOffline_ = false;
  bool roomsDown_ = false;
  int roomsUnconnected_ = 0;  // seconds in a row without the room service
};

}  // namespace home
