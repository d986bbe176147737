/*
 * Alternates short socket waits with loop frames until a condition holds, and makes up identities
 * for simulated players.
 */
#include "match/net/room_pump.h"

#include <chrono>

namespace match::net {

bool PumpRoomsUntil(platform::IoPump& pump, platform::MainLoop& loop,
                    const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  // The condition is tested before the clock, so one that already holds succeeds even with zero
  // seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pump.WaitForActivity(5);
    loop.RunFrame(platform::Duration(0));
  }
  return true;
}

RoomClient::Identity SimIdentity(const std::string& nickname) {
  RoomClient::Identity id;
  id.playerId = IdOfNickname(nickname);
  id.token = "token-" + id.playerId;
  id.nickname = nickname;
  return id;
}

}  // namespace match::net
