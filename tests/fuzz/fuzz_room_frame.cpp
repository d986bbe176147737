// Fuzz target for the room frames' one decoder (the service's and the client's) and for
// the rules behind it: any bytes are decoded, as a client's frame and as the service's,
// without reading past the end; a decoded frame encodes back to the same bytes; no bytes
// pass as a seat ticket; and a
// service fed the bytes as frames from two connections never crashes, at a paid Ludo table
// and, the same frames again from two more connections, at a paid hand-cricket table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rooms/room_service.h"
#include "rooms/seat_ticket.h"
#include "rooms/wire.h"

namespace {

class NullOutbox final : public rooms::Outbox {
 public:
  void Send(rooms::ConnId, rooms::SharedBytes) override {}
  void Close(rooms::ConnId) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = rooms::DecodeClient(data, size);
  if (decoded.frame) {
    const rooms::Bytes again = rooms::Encode(*decoded.frame);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  // The same bytes as a seat ticket: only the cluster's secret makes one, so none is taken.
  static rooms::SeatTickets tickets("the fuzz target's cluster secret, 32+ bytes");
  if (tickets.Take(std::string(reinterpret_cast<const char*>(data), size), "a", "p", 0).grant)
    std::abort();
  auto served = rooms::DecodeServer(data, size);
  if (served.frame) {
    const rooms::Bytes again = rooms::Encode(*served.frame);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }

  // The same bytes, cut at every 0xFF, as a conversation of two authenticated clients.
  rooms::ManualClock clock;
  rooms::AcceptAnyToken tokens;
  NullOutbox out;
  rooms::MemoryRoomStore store;
  rooms::RoomService service(clock, tokens, out, store);
  for (rooms::ConnId id : {1, 2, 3, 4}) {
    service.Open(id, "127.0.0.1");
    const rooms::Bytes hello =
        rooms::Encode(rooms::Hello{rooms::kProtocolVersion, std::to_string(id), "t", "n", "", 0});
    service.Receive(id, hello.data(), hello.size());
  }
  const rooms::Bytes create =
      rooms::Encode(rooms::CreateRoom{"r", 4, 3, 0, 0, {{"pc", "5", true}}});
  service.Receive(1, create.data(), create.size());
  const rooms::Bytes cricket = rooms::Encode(
      rooms::CreateRoom{"c", 2, 3, 0, 0, {{"pc", "5", true}, {"m", "HandCricket5", true}}});
  service.Receive(3, cricket.data(), cricket.size());
  const rooms::Bytes join = rooms::Encode(rooms::JoinRoom{"c"});
  service.Receive(4, join.data(), join.size());
  std::size_t start = 0;
  rooms::ConnId who = 1;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0xFF) {
      service.Receive(who, data + start, i - start);
      service.Receive(who + 2, data + start, i - start);
      who = who == 1 ? 2 : 1;
      start = i + 1;
      clock.Advance(700);
      service.Tick();
    }
  }
  return 0;
}
