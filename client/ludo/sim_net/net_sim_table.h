// A simulated table whose devices meet in a room of the real room service: each
// SimTable device gets its own RoomClient and NetTableChannel on the table's loop,
// and device 0 creates the room with the shared seed as a room property.
//
// The runner jumps the loop clock to the next deadline only while the table is quiet
// (every message a device sent has reached every device still at the table, and no
// client has anything on its way, a reconnecting one included); otherwise it waits
// for socket activity. Every wait is bounded in real time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "match/net/net_table_channel.h"
#include "match/net/room_client.h"
#include "match/net/room_pump.h"
#include "platform/web_socket.h"

namespace ludo {

// Shared with the other simulators.
using match::net::PumpRoomsUntil;
using match::net::SimIdentity;

class NetSimTable {
 public:
  struct Options {
    std::uint32_t memberTtlMs = 120000;
  };
  // What the devices sent, in send order: event codes in decimal, calls by name.
  struct Sent {
    int device;
    std::string what;
  };

  NetSimTable(const std::string& url, const SimSetup& setup, int game)
      : NetSimTable(url, setup, game, Options{}) {}
  NetSimTable(const std::string& url, const SimSetup& setup, int game, Options options);
  ~NetSimTable();
  NetSimTable(const NetSimTable&) = delete;
  NetSimTable& operator=(const NetSimTable&) = delete;

  // Every device is in the room and sees every other.
  bool Ready() const { return ready_ && !devices_.empty(); }
  SimTable& Table() { return *table_; }
  match::net::RoomClient& Client(int device) { return *devices_[device]->client; }
  // The device's game log (written unless a recorder of the caller's replaces it).
  std::string Log(int device) const { return streams_[device]->str(); }
  platform::IoPump& Pump() { return *pump_; }
  const std::vector<Sent>& Traffic() const { return sent_; }
  // The room's name and, at a paid table, the dice hash the service published (empty at a
  // free table). The devices' own logs name them after their start line.
  std::string RoomName() const;
  std::string DiceHash() const;
  // A paid table whose games have ended: the master ends the table and the service
  // reveals its dice seed, which every device's own log gets as its seed line. The seed,
  // or nothing at a free table or when it did not come within `seconds` of real time.
  std::optional<std::string> RevealDice(double seconds = 10);

  // Plays until `done` (or every game has its result), within `seconds` of real time.
  bool Run(const std::function<bool()>& done = {}, double seconds = 120);
  bool Quiet() const;

  // The device's connection fails as a network would; its client reconnects and the
  // service resends what the device did not read, also on a busy table.
  void Drop(int device) { devices_[device]->client->DropConnection(); }
  // The device's connection is closed for good (no leave): its game stops and the
  // room removes the member after its time-to-live.
  void Vanish(int device);
  // A member that is not one of the devices sends to all: every live device is to get it.
  void ExpectFromOutside();

 private:
  class Counted;
  struct Device {
    std::unique_ptr<match::net::RoomClient> client;
    std::unique_ptr<match::net::NetTableChannel> channel;
    std::unique_ptr<Counted> counted;
    std::uint64_t expected = 0;
    std::uint64_t delivered = 0;
    bool live = true;
  };

  void Expect(int from, match::Receivers to, const std::string& what);
  match::TableChannel& Seat(platform::MainLoop& loop, int device, const std::string& nickname,
                            const std::string& seed);

  std::string url_;
  Options options_;
  int fee_ = 0;  // entry fee: above 0 the room is created paid
  std::unique_ptr<platform::IoPump> pump_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::unique_ptr<SimTable> table_;
  std::vector<std::unique_ptr<std::ostringstream>> streams_;
  std::vector<std::unique_ptr<LudoGameLog>> logs_;
  bool ready_ = false;
  std::vector<Sent> sent_;
};

}  // namespace ludo
