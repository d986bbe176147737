// What a kept frame and a replay entry really cost on the heap, against what the service
// charges to its memory budget for them. Runs the room service in-process (no sockets, a
// manual clock), fills rooms of four with events and reads glibc's heap figures
// (mallinfo2) before and after. Three runs separate the parts: events to the master
// alone without a replay (one window each), to all without a replay (four windows), and
// to all with the replay.
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "rooms/room_service.h"

namespace {

class NoOutbox final : public rooms::Outbox {
 public:
  void Send(rooms::ConnId, rooms::SharedBytes) override {}
  void Close(rooms::ConnId) override {}
};

std::size_t HeapInUse() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

struct Figures {
  double heapPerEvent = 0;     // real heap growth per relayed event
  double chargedPerEvent = 0;  // the budget's charge per relayed event
};

Figures Run(int roomCount, int events, std::size_t payload, rooms::Receivers to, bool replay) {
  rooms::ManualClock clock;
  rooms::AcceptAnyToken tokens;
  NoOutbox out;
  rooms::MemoryRoomStore store;
  rooms::Limits limits;
  limits.framesPerSecond = 1e9;
  limits.frameBurst = 1e9;
  limits.connectionsPerAddress = 1'000'000;
  limits.roomsPerAddress = 1'000'000;
  if (!replay) limits.maxReplayEntries = 0;  // the replay overflows at once and keeps nothing
  rooms::RoomService service(clock, tokens, out, store, limits);
  auto send = [&](rooms::ConnId id, const rooms::ClientFrame& f) {
    const rooms::Bytes b = rooms::Encode(f);
    service.Receive(id, b.data(), b.size());
  };
  rooms::ConnId next = 1;
  std::vector<rooms::ConnId> conns;
  for (int r = 0; r < roomCount; ++r)
    for (int seat = 0; seat < 4; ++seat) {
      const rooms::ConnId id = next++;
      const std::string player = std::to_string(id);
      service.Open(id, "127.0.0.1");
      send(id, rooms::Hello{rooms::kProtocolVersion, player, "t", "p|" + player, "", 0});
      if (seat == 0) {
        rooms::CreateRoom c;
        c.name = "r" + std::to_string(r);
        c.maxMembers = 4;
        send(id, c);
      } else {
        send(id, rooms::JoinRoom{"r" + std::to_string(r)});
      }
      conns.push_back(id);
    }
  const std::size_t heap0 = HeapInUse();
  const std::size_t charged0 = service.KeptMemory();
  for (int e = 0; e < events; ++e)
    for (int r = 0; r < roomCount; ++r) {
      // The members take turns; to the master alone, the master itself does not send.
      const int seat = to == rooms::Receivers::kMaster ? 1 + e % 3 : e % 4;
      send(conns[static_cast<std::size_t>(r * 4 + seat)],
           rooms::SendEvent{51, to, false, std::string(payload, 'x')});
    }
  const double n = static_cast<double>(roomCount) * events;
  Figures f;
  f.heapPerEvent = static_cast<double>(HeapInUse() - heap0) / n;
  f.chargedPerEvent = static_cast<double>(service.KeptMemory() - charged0) / n;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rooms_frame_memory: heap per kept frame and replay entry"};
  int roomCount = 1000;
  int events = 200;
  std::size_t payload = 16;
  app.add_option("--rooms", roomCount, "rooms of four")->capture_default_str();
  app.add_option("--events", events, "events relayed per room")->capture_default_str();
  app.add_option("--payload", payload, "bytes of each event's payload")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  const Figures one = Run(roomCount, events, payload, rooms::Receivers::kMaster, false);
  const Figures four = Run(roomCount, events, payload, rooms::Receivers::kAll, false);
  const Figures all = Run(roomCount, events, payload, rooms::Receivers::kAll, true);
  const double slot = (four.heapPerEvent - one.heapPerEvent) / 3;
  const double frame = one.heapPerEvent - slot;
  std::printf("payload %zu bytes (frame %zu), %d rooms of four, %d events each\n", payload,
              payload + 6, roomCount, events);
  std::printf("  one frame, shared by its holders:    %6.1f bytes\n", frame);
  std::printf("  a window's reference to it:          %6.1f bytes\n", slot);
  std::printf("  a replay entry (reference, growth):  %6.1f bytes\n",
              all.heapPerEvent - four.heapPerEvent);
  std::printf("  per event to all four, with replay:  %6.1f bytes real, %6.1f charged\n",
              all.heapPerEvent, all.chargedPerEvent);
  std::printf("  per event to all four, no replay:    %6.1f bytes real, %6.1f charged\n",
              four.heapPerEvent, four.chargedPerEvent);
  std::printf("  per event to one window, no replay:  %6.1f bytes real, %6.1f charged\n",
              one.heapPerEvent, one.chargedPerEvent);
  return 0;
}
