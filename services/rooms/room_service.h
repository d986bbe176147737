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
  void SetGameBackend(GameBackend* games) { games_ = games; }
  // Each paid table whose session opens gets a referee from `make`, fed every relayed
  // message; its result is reported as by ReportResult. Without one (or when `make` gives
  // none) only ReportResult reports.
  void SetRefereeFactory(RefereeFactory make) { makeReferee_ = std::move(make); }
  // The backend's answer to a session open, which may arrive later.
  void SessionOpened(const std::string& room, std::uint32_t attempt, SessionOpenAnswer answer);

  // The referee's result of a paid table whose session is open: ends the table (revealing
  // the seed) and sends the record, again after 1, 2, 4 ... 30 s until the backend
  // acknowledges or refuses it; the record outlives the room. False when the room has no
  // open session or already reported.
  bool ReportResult(const std::string& room, std::vector<int> places,
                    std::vector<std::int64_t> points);
  std::size_t PendingRecords() const { return records_.size(); }

  // For the token checker's answer, which may arrive later.
  void TokenChecked(ConnId conn, std::uint64_t attempt, const std::string& owner);

  std::size_t Connections() const { return conns_.size(); }
  // Distinct players with a welcomed connection (the figure QueryOnline answers).
  std::size_t PlayersOnline() const { return online_.size(); }
  const Room* FindRoom(const std::string& name) { return store_.Find(name); }
  // A paid table's record, live or kept after the room closed.
  const TableRecord* FindRecord(const std::string& room);
  static std::string RecordJson(const TableRecord& record);

 private:
  enum class Stage { kNew, kChecking, kReady };
  struct Conn {
    std::string address;
    Stage stage = Stage::kNew;
    std::int64_t openedMs = 0;
    std::int64_t lastHeardMs = 0;
    double tokens = 0;  // rate-limit bucket
    std::int64_t refillMs = 0;
    std::uint64_t attempt = 0;
    Hello hello;       // while checking; then the identity
    std::string room;  // empty: not in a room
    std::uint16_t member = 0;
  };

  void Dispatch(ConnId id, Conn& c, ClientFrame& frame);
  void OnHello(ConnId id, Conn& c, Hello& hello);
  void Welcomed(ConnId id, Conn& c);
  void OnRoomList(ConnId id);
  void OnJoinRandom(ConnId id, Conn& c, const JoinRandom& f);
  void OnCreate(ConnId id, Conn& c, const CreateRoom& f);
  void OnJoin(ConnId id, Conn& c, const JoinRoom& f);
  void OnLeave(ConnId id, Conn& c);
  void OnSetProperties(ConnId id, Conn& c, const SetProperties& f);
  void OnSetFlags(ConnId id, Conn& c, const SetFlags& f);
  void OnEvent(ConnId id, Conn& c, const SendEvent& f);
  void OnCall(ConnId id, Conn& c, const SendCall& f);
  void OnRoll(ConnId id, Conn& c, const RollRequest& f);
  std::optional<std::string> NotItsSeat(Room& room, const Conn& c, const RollRequest& f) const;
  void OnEndTable(ConnId id, Conn& c);
  void OnQueryRecord(ConnId id, Conn& c, const QueryRecord& f);
  void OnResume(ConnId id, Conn& c, const ResumeRoom& f);
  // Keeps `frame` as part of the room's current game, on the share of member `by` (0: the
  // service's own frame).
  void Replay(Room& room, const SharedBytes& frame, std::uint16_t by = 0);
  void RestartReplay(Room& room);
  // Whether `member` may add a frame of `bytes` to the replay within its share.
  bool WithinReplayShare(const Room& room, std::uint16_t member, std::size_t bytes) const;
  void DropOverShare(ConnId id, Conn& c, std::uint8_t request);

  void Enter(ConnId id, Conn& c, Room& room, bool created);
  // `received`: numbered frames the device read (from its hello); none: it cannot
  // know (a restarted app), so what was sent before the loss counts as read.
  void DropStaleConnection(Member& m);
  void Rejoin(ConnId id, Conn& c, Room& room, Member& m, std::optional<std::uint32_t> received);
  // Takes the member out for good: leave, time-to-live, flood, or missed more than is kept.
  void RemoveMember(Room& room, std::uint16_t number);
  void LoseConnection(ConnId id, bool closeTransport);
  void EndTable(Room& room);
  void MakePaid(Room& room);
  static std::vector<std::string> TableSeats(const Room& room);
  void LogUndecided(const Room& room) const;
  void OpenSession(Room& room, std::uint16_t sender, const SendEvent& start);
  void RelayHeldStart(Room& room);
  void StartReferee(Room& room);
  // Hands `feed` to the room's referee, then reports its result if it has one. A referee
  // that throws is dropped: the table is then left to the backend's sweep.
  void Referee(Room& room, const std::function<void(TableReferee&)>& feed);
  void SendRecord(const std::string& gs);
  void RecordAnswered(const std::string& gs, bool acknowledged, bool refused);
  void Note(Room& room, std::uint16_t member, std::string what, std::string detail);
  Joined JoinedFrame(const Room& room, const Member& m, bool created, bool rejoined) const;

  void Answer(ConnId id, const ServerFrame& frame);
  void Refuse(ConnId id, std::uint8_t request, ErrorCode code, std::string message);
  void Deliver(Room& room, Member& m, const SharedBytes& frame);
  // Sends to the receivers of `to` as seen from `sender` (0: the service, "others" = all).
  void Fan(Room& room, std::uint16_t sender, Receivers to, const SharedBytes& frame);
  bool TakeToken(Conn& c);
  Room* RoomOf(const Conn& c);
  std::string NewName(std::size_t bytes);
  std::optional<std::string> CheckProperties(const Room* room, const std::vector<Property>& props,
                                             bool creating) const;
  void ApplyProperties(Room& room, const std::vector<Property>& props);

  const Clock& clock_;
  TokenChecker& tokens_;
  Outbox& outbox_;
  RoomStore& store_;
  Limits limits_;
  std::unordered_map<ConnId, Conn> conns_;
  std::map<std::string, std::size_t> perAddress_;      // open connections
  std::unordered_map<std::string, int> online_;        // player id: its welcomed connections
  std::map<std::string, std::size_t> roomsByAddress_;  // live rooms created there
  std::map<std::string, std::pair<std::string, std::uint16_t>> tickets_;  // ticket: room, member
  std::uint64_t attempts_ = 0;
  GameBackend* games_ = nullptr;
  RefereeFactory makeReferee_;
  struct PendingRecord {
    SessionRecordRequest request;
    std::int64_t nextMs = 0;  // when to send again; -1 while a send is in flight
    std::int64_t delayMs = 1000;
  };
  std::map<std::string, PendingRecord> records_;  // by session id
  std::shared_ptr<bool> alive_;  // token answers that come after destruction are dropped
};

}  // namespace rooms
