// A table with an entry fee: the service's dice and their seed, the seats a roll is asked
// for, the game session at the backend (held start, renewal, result and its record sent
// until acknowledged), the table's record for settlement and the referee that follows it.
//
// A reader must know: with a backend nothing of a paid table starts before its session
// is open (every stake charged); the referee is fed in relay order, and one that throws
// is dropped, leaving the session to the backend's sweep, never to a device's word.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class Membership;
class RoomRelay;

// A member as the referee matches it to a seat: by the id its token proved, not by the
// nickname it chose.
inline std::string RefereeNickname(const Member& m) { return "|" + m.playerId; }

class PaidTable {
 public:
  PaidTable(ServiceContext& ctx, Membership& members, RoomRelay& relay);

  // A room created with an entry fee above 0: draws its seed and publishes the hash.
  void MakePaid(Room& room);
  void OnRoll(ConnId id, Conn& c, const RollRequest& f);
  void OnEndTable(ConnId id, Conn& c);
  void OnQueryRecord(ConnId id, Conn& c, const QueryRecord& f);

  // What the relay tells a paid table (each does nothing at a free one). The master's
  // Event 180 filled an opponent slot with a computer seat.
  void ComputerSlotFilled(Room& room, std::uint16_t sender, const std::string& payload);
  // A start from `sender`: true when it is held until the session opens (opening it).
  bool HoldStart(Room& room, std::uint16_t sender, const SendEvent& start);
  // A start was relayed.
  void Started(Room& room);
  // The room has no member left.
  void Emptied(Room& room);
  // One line of the table's record (nothing at a free table).
  void Note(Room& room, std::uint16_t member, std::string what, std::string detail);
  // Hands `feed` to the room's referee, then reports its result if it has one. A referee
  // that throws is dropped: the table is then left to the backend's sweep.
  void Referee(Room& room, const std::function<void(TableReferee&)>& feed);

  void SessionOpened(const std::string& room, std::uint32_t attempt, SessionOpenAnswer answer);
  bool ReportResult(const std::string& room, std::vector<int> places,
                    std::vector<std::int64_t> points, bool tie = false);
  std::size_t PendingRecords() const { return records_.size(); }
  const TableRecord* FindRecord(const std::string& room);
  static std::string RecordJson(const TableRecord& record);

  // Records due again and sessions due a renewal.
  void Tick();
  // The service's clock moved on: every referee hears it.
  void AdvanceReferees();
  // Once per table, as its room goes: a session whose referee has not decided is left to
  // the backend, which voids it and refunds every stake; says why.
  void LogUndecided(const Room& room) const;

 private:
  std::optional<std::string> NotItsSeat(Room& room, const Conn& c, const RollRequest& f) const;
  void EndTable(Room& room);
  static std::vector<std::string> TableSeats(const Room& room);
  void OpenSession(Room& room, std::uint16_t sender, const SendEvent& start);
  void RelayHeldStart(Room& room);
  void StartReferee(Room& room);
  void SendRecord(const std::string& gs);
  void RecordAnswered(const std::string& gs, bool acknowledged, bool refused);

  ServiceContext& ctx_;
  Membership& members_;
  RoomRelay& relay_;
  struct PendingRecord {
    SessionRecordRequest request;
    std::int64_t nextMs = 0;  // when to send again; -1 while a send is in flight
    std::int64_t delayMs = 1000;
  };
  std::map<std::string, PendingRecord> records_;  // by session id
};

}  // namespace rooms
