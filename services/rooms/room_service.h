// The room service's rules, apart from any socket: connections say hello, rooms
// are found, created, joined and left, and events and calls are relayed with the
// sender's member number stamped by the service. The transport hands in frames and
// closes; the service answers through the Outbox. Not thread-safe: the server runs
// every call on one strand. Time comes only from the injected Clock, and Tick()
// applies the time rules (member and empty-room time-to-live, silent connections),
// so a test can drive them without waiting.
//
// What a reader must know before changing it: a member keeps its number for life;
// the master is always the lowest number present (away members included), and every
// room frame to a member is numbered and kept (bounded), away or not, so a rejoin
// resends exactly what the device did not read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "rooms/clock.h"
#include "rooms/game_backend.h"
#include "rooms/room.h"
#include "rooms/room_store.h"
#include "rooms/token_checker.h"
#include "rooms/wire.h"

namespace rooms {

struct Conn;
class ClusterDirectory;
class SeatTickets;

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Send(ConnId conn, SharedBytes frame) = 0;
  // Ends the connection after what was sent before it.
  virtual void Close(ConnId conn) = 0;
};

struct Limits {
  std::int64_t helloTimeoutMs = 10'000;  // connected, no hello
  std::int64_t idleTimeoutMs = 30'000;   // no frame at all (clients ping every few seconds)
  std::int64_t defaultMemberTtlMs = 60'000;
  std::int64_t defaultEmptyTtlMs = 10'000;
  std::int64_t maxTtlMs = 300'000;       // any asked time-to-live is cut to this
  std::int64_t sessionRenewMs = 60'000;  // how often an open game session is renewed
  std::size_t connectionsPerAddress = 64;
  std::size_t roomsPerAddress = 16;  // live rooms created from one address
  std::size_t maxRooms = 100'000;
  std::uint8_t maxMembers = 16;
  std::size_t maxNameBytes = 64;
  std::size_t maxNicknameBytes = 128;
  std::size_t maxPropertyBytes = 16384;  // all of a room's properties together
  std::size_t maxCached = 256;           // cached events plus buffered calls per room
  std::size_t keptBytes = 512 * 1024;    // last frames kept per member; past it the oldest go
  double framesPerSecond = 40.0;         // per connection, after a burst
  double frameBurst = 120.0;
  std::size_t maxRecordEntries = 20'000;
  // The game so far, kept per room for a restarted device; past either bound it is dropped.
  std::size_t maxReplayEntries = 8192;
  std::size_t maxReplayBytes = 256 * 1024;
  std::size_t maxListed = 500;  // rooms in one room list
  // Paid hand-cricket tables run their delays this many times faster (tests and tools; 1
  // is the game's own pace).
  int cricketPace = 1;
  // The heap of every member's window and every room's replay together. Past it the
  // windows of away members go first (the one away longest first), then the older half of
  // each connected member's window, then the largest replays, until 7/8 of it is in use.
  // The charge is an upper bound (a frame shared by its receivers is charged to each), so
  // the heap really used stays below it. 1.5 GiB: with 10,000 rooms of four (40,000
  // connections) the rest of the service takes about 150 MiB, so the whole stays within
  // 2 GiB; those rooms at mid-game are charged about 950 MiB of it (bench/rooms/README.md).
  std::size_t keptMemoryBytes = std::size_t{1536} << 20;
};

class RoomService {
 public:
  RoomService(const Clock& clock, TokenChecker& tokens, Outbox& outbox, RoomStore& store,
              Limits limits = {});
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // A transport connected from `address`. False: refused (too many from there);
  // the transport closes it and calls nothing else for it.
  bool Open(ConnId conn, const std::string& address);
  void Receive(ConnId conn, const std::uint8_t* data, std::size_t size);
  // The transport is gone (dropped, not a leave): a member's time-to-live starts.
  // Unknown or already closed connections are ignored.
  void Closed(ConnId conn);
  void Tick();

  // Paid tables open a game session at `games` before their start is relayed; without one
  // (development) they start as before. Not owned; set before any frame.
  void SetGameBackend(GameBackend* games);
  // Each paid table whose session opens gets a referee from `make`, fed every relayed
  // message; its result is reported as by ReportResult. Without one (or when `make` gives
  // none) only ReportResult reports.
  void SetRefereeFactory(RefereeFactory make);
  // A node of a cluster: rooms this node lacks are looked up through `cluster` and the
  // client is sent there with a ticket from `tickets`. Without (the default) it is a lone
  // node. Not owned; set before any frame.
  void SetCluster(ClusterDirectory* cluster, SeatTickets* tickets);
  // The backend's answer to a session open, which may arrive later.
  void SessionOpened(const std::string& room, std::uint32_t attempt, SessionOpenAnswer answer);

  // The referee's result of a paid table whose session is open: ends the table (revealing
  // the seed) and sends the record, again after 1, 2, 4 ... 30 s until the backend
  // acknowledges or refuses it; the record outlives the room. False when the room has no
  // open session or already reported.
  // `tie`: the first places are equal (a hand-cricket tie), recorded as such.
  bool ReportResult(const std::string& room, std::vector<int> places,
                    std::vector<std::int64_t> points, bool tie = false);
  std::size_t PendingRecords() const;

  // For the token checker's answer, which may arrive later.
  void TokenChecked(ConnId conn, std::uint64_t attempt, const std::string& owner);

  std::size_t Connections() const;
  // The heap of the kept windows and replays, as charged to Limits::keptMemoryBytes.
  std::size_t KeptMemory() const;
  // Distinct players with a welcomed connection (the figure QueryOnline answers).
  std::size_t PlayersOnline() const;
  const Room* FindRoom(const std::string& name);
  // A paid table's record, live or kept after the room closed.
  const TableRecord* FindRecord(const std::string& room);
  static std::string RecordJson(const TableRecord& record);

 private:
  // The pieces, one job each (connections, lobby, membership, table set-up, relay, paid
  // table), wired to one another; see room_service.cpp.
  struct Parts;
  void Dispatch(ConnId id, Conn& c, ClientFrame& frame);

  std::unique_ptr<Parts> parts_;
};

}  // namespace rooms
