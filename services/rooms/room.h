// One room's state as the service keeps it. Plain data: RoomService owns the rules.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cricket/cricket_authority.h"
#include "rooms/dice_authority.h"
#include "rooms/table_referee.h"
#include "rooms/wire.h"

namespace rooms {

using ConnId = std::uint64_t;
using SharedBytes = std::shared_ptr<const Bytes>;

struct Member {
  std::uint16_t number = 0;
  std::string playerId;
  std::string nickname;
  std::string ticket;            // rejoin ticket
  std::optional<ConnId> conn;    // empty while away
  std::int64_t awaySinceMs = 0;  // when the connection was lost
  // Room frames are numbered from 1 after each Joined. The last ones sent stay kept,
  // connected or not: a connection can fail before the service sees it, and on rejoin
  // the device says how many it read.
  std::uint32_t sent = 0;        // the number of the last frame sent
  std::uint32_t sentAtLoss = 0;  // `sent` when the connection was seen lost
  std::deque<SharedBytes> kept;  // frames sent - kept.size() + 1 .. sent, in order
  std::size_t keptBytes = 0;     // their payload, bounded per member
  std::size_t keptMemory = 0;    // their heap as charged to the service's budget
};

struct StoredMessage {
  std::uint16_t sender = 0;
  Receivers to = Receivers::kAll;
  SharedBytes frame;
};

// What a table with an entry fee did, for settlement: one line per roll, move,
// hand-over, finish and the end.
struct RecordEntry {
  std::int64_t atMs = 0;
  std::uint16_t member = 0;  // 0: the service
  std::string what;          // "hash", "roll", "event", "call", "left", "end"
  std::string detail;
};

struct TableRecord {
  std::string room;
  std::int32_t entryFee = 0;
  std::string seedHash;
  std::string seed;                              // empty until the end
  std::map<std::uint16_t, std::string> players;  // member number: player id
  std::vector<RecordEntry> entries;
  bool truncated = false;  // entries beyond the cap were not kept
};

// One room frame of the current game, kept for a restarted device.
struct ReplayEntry {
  std::int64_t atMs = 0;
  SharedBytes frame;
};

// The current game as the room relayed it (from the room's creation, or from the last
// start): what a device that lost its state needs to play it again to the same board.
struct GameReplay {
  std::uint16_t master = 0;          // as it began
  std::vector<MemberInfo> members;   // as it began
  std::vector<ReplayEntry> entries;  // in relay order
  std::size_t bytes = 0;
  std::size_t memory = 0;   // the heap of the entries and their frames, as charged
  bool overflowed = false;  // more than the service keeps: it can no longer be replayed
  // What each member's own events, calls and rolls take of it (entries, bytes): each has
  // only its share, so that no one member can make the game unresumable for the others.
  std::map<std::uint16_t, std::pair<std::size_t, std::size_t>> shares;
};

struct Room {
  std::string name;
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = 0;
  std::int64_t memberTtlMs = 0;
  std::int64_t emptyTtlMs = 0;
  std::vector<Property> properties;  // in the order first set
  std::map<std::uint16_t, Member> members;
  std::uint16_t nextNumber = 1;
  std::uint16_t master = 0;
  std::vector<StoredMessage> cachedEvents;
  std::vector<StoredMessage> bufferedCalls;
  std::int64_t emptySinceMs = -1;  // -1: someone is in
  std::string creatorAddress;
  std::uint16_t creator = 0;    // the member that created the room
  bool namedByService = false;  // created without a name: a room of random matchmaking
  // Tables with an entry fee.
  std::unique_ptr<DiceAuthority> dice;
  // The seats in the engines' order (player ids, "_BOT<slot>" for a computer seat) as the
  // last relayed start fixed them; a roll is asked only for one of them. Empty before.
  std::vector<std::string> seats;
  // Development only (no backend), a table whose devices never sent a start: the first
  // member to roll a seat owns it (0 for a computer seat).
  std::map<int, std::uint16_t> seatOwner;
  std::uint32_t computerRolls = 0;  // computer rolls drawn
  bool ended = false;
  std::unique_ptr<TableRecord> record;
  // The table's game session at the backend: opened before the start is relayed.
  enum class Session { kNone, kOpening, kOpen } session = Session::kNone;
  std::string gs;  // the session id once open
  // Drawn with the paid table: with the start count it makes every open's key unique to
  // this room's life, so a later room of the same name never repeats a key.
  std::string sessionNonce;
  std::string sessionKey;            // the key of the last open
  std::uint32_t sessionAttempt = 0;  // answers of an older open are dropped
  std::int64_t renewedMs = 0;
  bool resultReported = false;
  std::unique_ptr<TableReferee> referee;   // follows the game once the session is open
  std::vector<std::string> sessionSeats;   // the seats of the last open, in its order
  std::set<int> computerSlots;             // opponent slots the master filled (event 180)
  std::optional<StoredMessage> heldStart;  // the start, relayed once the session is open
  std::uint8_t heldCode = 0;
  std::string heldPayload;
  bool heldCache = false;
  GameReplay replay;
  // A paid hand-cricket table once started: the service opens and closes every ball.
  std::unique_ptr<cricket::CricketAuthority> cricket;

  const Property* FindProperty(const std::string& key) const {
    for (const auto& p : properties)
      if (p.key == key) return &p;
    return nullptr;
  }
};

}  // namespace rooms
