// The table channel: how the engines of one table's devices talk.
//
// Room events carry a one-byte code and a text payload; named calls carry a method
// name and a text payload. Every received message names the member that sent it,
// so a device can check that a seat's roll, move, hand-over or finish comes from
// the member that owns the seat. Messages are delivered on the main loop, in the
// order the table received them, like a server's. The room service plugs into this
// interface later; InProcessTable implements it for devices in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace match {

enum class Receivers { kAll, kOthers, kMaster };

struct TableMessage {
  int sender = -1;      // member number of the sender
  int code = 0;         // room event code; 0 for a named call
  std::string call;     // named call: the method name
  std::string payload;  // fields separated by ";"
};

struct TableMember {
  int number = -1;
  std::string nickname;  // display name "|" player id
};

// Why the room service drew no roll for a RequestRoll.
enum class RollRefusal {
  kRetry,     // perhaps not so a moment later (asking again may help)
  kFinal,     // never at this table for this asker (asking again is refused again)
  kOnItsWay,  // the turn's roll was drawn already and reaches this device next
};

// The game so far at a table, for a device that starts again without its state: the
// room as the game began, then what the room relayed since, in relay order, as a member
// that was sent everything got it (its own messages to others included).
struct TableReplay {
  struct Entry {
    enum class Kind { kMessage, kJoined, kLeft, kMaster };
    Kind kind = Kind::kMessage;
    TableMessage message;    // kMessage
    TableMember member;      // kJoined, kLeft
    int master = -1;         // kMaster
    std::int64_t ageMs = 0;  // how long before the replay arrived it was relayed
  };
  int master = -1;
  std::vector<TableMember> members;
  std::vector<Entry> entries;
};

class TableChannel {
 public:
  struct Handlers {
    std::function<void(const TableMessage&)> onMessage;
    std::function<void(const TableMember&)> onMemberLeft;
    std::function<void(int newMaster)> onMasterSwitched;
    // The member's connection is lost: it keeps its place for `leftMs` more (its
    // time-to-live) unless it comes back (onMemberBack) first; then it has left.
    std::function<void(const TableMember&, std::int64_t leftMs)> onMemberAway;
    std::function<void(const TableMember&)> onMemberBack;
  };

  virtual ~TableChannel() = default;
  virtual int LocalMember() const = 0;
  virtual int MasterClient() const = 0;
  bool IsMasterClient() const { return LocalMember() == MasterClient(); }
  virtual std::vector<TableMember> Members() const = 0;
  virtual std::optional<std::string> RoomProperty(const std::string& key) const = 0;
  virtual void SetRoomProperty(const std::string& key, const std::string& value) = 0;
  virtual void SendEvent(int code, const std::string& payload, Receivers to) = 0;
  // `buffered`: kept by the room for members whose handlers are not yet set.
  virtual void Call(const std::string& method, const std::string& payload, Receivers to,
                    bool buffered = false) = 0;
  // Messages that arrived before the handlers were set are delivered after.
  virtual void SetHandlers(Handlers handlers) = 0;

  // True where the room service draws this table's dice (a table with an entry fee over
  // the network): then no member may send a roll; it asks with RequestRoll, and the
  // value reaches every member, the asker too, as the service's Event 50 "value;seat"
  // (a person's seat, sender the asker) or Call "SyncBotRoll" (a computer seat, sender
  // the master).
  virtual bool ServiceDrawsDice() const { return false; }
  virtual void RequestRoll(int /*seat*/, bool /*computer*/) {}
  // Told, in order with the messages, when the service drew nothing for a RequestRoll of
  // this device. Empty: no one is told.
  using RollRefused = std::function<void(int seat, bool computer, RollRefusal why)>;
  virtual void SetRollRefused(RollRefused /*handler*/) {}

  // A hand-cricket number for game ball `ball` where the service runs the table (a paid
  // table over the network, ServiceDrawsDice): it goes to the service alone, sealed until
  // the service closes the ball with its "RPC_ShowResult" (sender 0). Elsewhere nothing.
  virtual void SendCricketChoice(int /*ball*/, int /*number*/) {}

  // The game so far, once, where this device came back to a game it lost (then the live
  // messages follow it); nothing at a table joined the usual way.
  virtual std::optional<TableReplay> TakeReplay() { return std::nullopt; }
};

// The player id inside a nickname (the part after the first "|"), or empty.
inline std::string IdOfNickname(const std::string& nickname) {
  const auto bar = nickname.find('|');
  return bar == std::string::npos ? std::string() : nickname.substr(bar + 1);
}

}  // namespace match
