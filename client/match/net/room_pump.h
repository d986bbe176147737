// Driving room clients without a frame loop (tools and tests): pump the sockets and run
// what is due on the loop, without moving its clock, until something holds; and the
// stand-in identity of a simulated player (accepted only by a service without a backend).
#pragma once

#include <functional>
#include <string>

#include "match/net/room_client.h"
#include "platform/main_loop.h"
#include "platform/web_socket.h"

namespace match::net {

// Pumps sockets and the loop (without moving its clock) until `done` or `seconds`
// of real time.
bool PumpRoomsUntil(platform::IoPump& pump, platform::MainLoop& loop,
                    const std::function<bool()>& done, double seconds = 10);

// A simulated player's identity: the id from the nickname, a stand-in token.
RoomClient::Identity SimIdentity(const std::string& nickname);

}  // namespace match::net
