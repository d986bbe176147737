// Every frame of the room service, defined once for the service and its client. A
// frame is a struct with its type code (kType), described with BOOST_DESCRIBE_STRUCT:
// the description's order is the order of the fields on the wire, after the type byte,
// and each field's form comes from its type or from a ROOMS_WIRE_FORM line beside it
// (see wire_form.h). Nothing else says how a frame is laid out: the one codec
// (room_codec.h) reads these descriptions. PROTOCOL.md (services/rooms) is the
// contract: the rules, bounds and refusals around these frames.
//
// Changing a description changes the bytes: raise kProtocolVersion with it.
#pragma once

#include <boost/describe.hpp>
#include <boost/describe/operators.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "match/wire/wire_form.h"

namespace rooms {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kProtocolVersion = 4;

// Limits every decoded frame is held to (the service checks finer ones itself).
inline constexpr std::size_t kMaxString = 255;     // names, keys, nicknames, tokens
inline constexpr std::size_t kMaxPayload = 16384;  // a client's event or call payload
inline constexpr std::size_t kMaxProperties = 32;
inline constexpr std::size_t kMaxPropertyValue = 4096;
inline constexpr std::size_t kMaxFrame = 65536;
inline constexpr std::size_t kMaxTicket = 1024;  // a seat ticket (Redirect, EnterWithTicket)

// Closed: a frame naming any other receivers is refused.
enum class Receivers : std::uint8_t { kAll = 0, kOthers = 1, kMaster = 2 };
BOOST_DESCRIBE_ENUM(Receivers, kAll, kOthers, kMaster)

// Client to service.
enum class ClientType : std::uint8_t {
  kHello = 0x01,
  kJoinLobby = 0x02,
  kListRooms = 0x03,
  kJoinRandom = 0x04,
  kCreateRoom = 0x05,
  kJoinRoom = 0x06,
  kLeaveRoom = 0x07,
  kSetProperties = 0x08,
  kSetFlags = 0x09,
  kEvent = 0x0A,
  kCall = 0x0B,
  kPing = 0x0C,
  kRollRequest = 0x0D,
  kEndTable = 0x0E,
  kQueryRecord = 0x0F,
  kQueryOnline = 0x10,
  kResumeRoom = 0x11,
  kCricketChoice = 0x12,
  kEnterWithTicket = 0x13,
};

// Service to client.
enum class ServerType : std::uint8_t {
  kWelcome = 0x81,
  kRoomList = 0x82,
  kJoined = 0x83,
  kMemberJoined = 0x84,
  kMemberLeft = 0x85,
  kMasterSwitched = 0x86,
  kPropertiesChanged = 0x87,
  kEvent = 0x88,
  kCall = 0x89,
  kLeft = 0x8A,
  kFlagsChanged = 0x8B,
  kPong = 0x8C,
  kRecord = 0x8F,
  kOnline = 0x90,
  kReplayBegin = 0x91,
  kReplayed = 0x92,
  kMemberAway = 0x93,
  kRedirect = 0x94,
  kError = 0xE0,
};

// Open: a client reads a code it does not know as a refusal all the same.
enum class ErrorCode : std::uint16_t {
  kBadFrame = 1,
  kUnknownType = 2,
  kNotAuthenticated = 3,
  kAuthFailed = 4,
  kAlreadyInRoom = 5,
  kNotInRoom = 6,
  kNoRoom = 7,
  kRoomNotFound = 8,
  kRoomFull = 9,
  kRoomClosed = 10,
  kNameTaken = 11,
  kBadName = 12,
  kTooManyRooms = 13,
  kTooManyConnections = 14,
  kRateLimited = 15,
  kForbiddenAtPaidTable = 16,
  kNotMaster = 17,
  kBadProperty = 18,
  kTableEnded = 19,
  kRejoinRefused = 20,
  kTimedOut = 21,
  kFrameTooLarge = 22,
  kSeatTaken = 23,
  kOutOfOrder = 24,
  kSendQueueFull = 25,
  kNotPaidTable = 26,
  kBadEventCode = 27,
  kInsufficientBalance = 28,  // a paid table's stake could not be charged: the seat is removed
  kSessionUnavailable = 29,   // the backend did not open the game; the start may be sent again
  kRollOnItsWay = 30,         // a computer roll asked before the last one drawn reached the asker
  kReplayUnavailable = 31,    // the game so far was longer than the service keeps
  kReplayShareUsed = 32,      // a member sent more of this game than its share of the replay
  kChoiceRefused = 33,        // a hand-cricket number the rules or the ball do not allow
  kClusterUnavailable = 40,   // the other nodes cannot be reached now: only this node's rooms
  kTicketRefused = 41,        // a seat ticket forged, used, expired, another's or another node's
};

// Room option bits (CreateRoom, SetFlags, Joined, RoomList).
inline constexpr std::uint8_t kFlagOpen = 0x01;
inline constexpr std::uint8_t kFlagVisible = 0x02;
inline constexpr std::uint8_t kFlagCleanupOnLeave = 0x04;

// ---- parts of frames ----

// props: a u8 count, at most kMaxProperties.
struct Property {
  std::string key;
  std::string value;
  bool listed = false;  // shown in the lobby's room list
};
BOOST_DESCRIBE_STRUCT(Property, (), (key, value, listed))
ROOMS_WIRE_FORM(Property, value, wire::Long{kMaxPropertyValue});
template <>
inline constexpr std::size_t wire::kMaxCount<Property> = kMaxProperties;

struct MemberInfo {
  std::uint16_t number = 0;
  bool active = true;  // false while its connection is lost and its time-to-live runs
  std::string nickname;
};
BOOST_DESCRIBE_STRUCT(MemberInfo, (), (number, active, nickname))

struct RoomListing {
  std::string name;
  std::uint8_t members = 0;
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = 0;
  std::vector<Property> properties;  // the listed ones
};
BOOST_DESCRIBE_STRUCT(RoomListing, (), (name, members, maxMembers, flags, properties))

// ---- client frames ----

struct Hello {
  static constexpr ClientType kType = ClientType::kHello;
  std::uint8_t version = kProtocolVersion;
  std::string playerId;
  std::string token;
  std::string nickname;
  std::string rejoinTicket;  // empty: a fresh connection
  // Numbered frames read since the last Joined: on a rejoin, the service resends the rest.
  std::uint32_t received = 0;
};
BOOST_DESCRIBE_STRUCT(Hello, (), (version, playerId, token, nickname, rejoinTicket, received))

struct JoinLobby {
  static constexpr ClientType kType = ClientType::kJoinLobby;
};
BOOST_DESCRIBE_STRUCT(JoinLobby, (), ())

struct ListRooms {
  static constexpr ClientType kType = ClientType::kListRooms;
};
BOOST_DESCRIBE_STRUCT(ListRooms, (), ())

struct JoinRandom {
  static constexpr ClientType kType = ClientType::kJoinRandom;
  std::vector<Property> expected;  // `listed` ignored
};
BOOST_DESCRIBE_STRUCT(JoinRandom, (), (expected))

struct CreateRoom {
  static constexpr ClientType kType = ClientType::kCreateRoom;
  std::string name;  // empty: the service names the room
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = kFlagOpen | kFlagVisible;
  std::uint32_t memberTtlMs = 0;  // 0: the service default
  std::uint32_t emptyTtlMs = 0;   // 0: the service default
  std::vector<Property> properties;
};
BOOST_DESCRIBE_STRUCT(CreateRoom, (),
                      (name, maxMembers, flags, memberTtlMs, emptyTtlMs, properties))

struct JoinRoom {
  static constexpr ClientType kType = ClientType::kJoinRoom;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(JoinRoom, (), (name))

struct LeaveRoom {
  static constexpr ClientType kType = ClientType::kLeaveRoom;
};
BOOST_DESCRIBE_STRUCT(LeaveRoom, (), ())

struct SetProperties {
  static constexpr ClientType kType = ClientType::kSetProperties;
  std::vector<Property> properties;
};
BOOST_DESCRIBE_STRUCT(SetProperties, (), (properties))

struct SetFlags {
  static constexpr ClientType kType = ClientType::kSetFlags;
  std::uint8_t flags = 0;  // open and visible bits only
};
BOOST_DESCRIBE_STRUCT(SetFlags, (), (flags))

struct SendEvent {
  static constexpr ClientType kType = ClientType::kEvent;
  std::uint8_t code = 0;
  Receivers to = Receivers::kAll;
  bool cache = false;
  std::string payload;
};
BOOST_DESCRIBE_STRUCT(SendEvent, (), (code, to, cache, payload))
ROOMS_WIRE_FORM(SendEvent, payload, wire::Long{kMaxPayload});

struct SendCall {
  static constexpr ClientType kType = ClientType::kCall;
  std::string method;
  Receivers to = Receivers::kAll;
  bool buffered = false;
  std::string payload;
};
BOOST_DESCRIBE_STRUCT(SendCall, (), (method, to, buffered, payload))
ROOMS_WIRE_FORM(SendCall, payload, wire::Long{kMaxPayload});

struct Ping {
  static constexpr ClientType kType = ClientType::kPing;
  std::uint32_t nonce = 0;
};
BOOST_DESCRIBE_STRUCT(Ping, (), (nonce))

struct RollRequest {
  static constexpr ClientType kType = ClientType::kRollRequest;
  RollRequest(std::uint8_t seat_ = 0, bool computer_ = false,
              std::optional<std::uint32_t> computerRolls_ = std::nullopt)
      : seat(seat_), computer(computer_), computerRolls(computerRolls_) {}
  std::uint8_t seat = 0;
  bool computer = false;
  // The computer rolls the device has received at this table (optional on the wire).
  std::optional<std::uint32_t> computerRolls;
};
BOOST_DESCRIBE_STRUCT(RollRequest, (), (seat, computer, computerRolls))

struct EndTable {
  static constexpr ClientType kType = ClientType::kEndTable;
};
BOOST_DESCRIBE_STRUCT(EndTable, (), ())

struct QueryRecord {
  static constexpr ClientType kType = ClientType::kQueryRecord;
  std::string room;
};
BOOST_DESCRIBE_STRUCT(QueryRecord, (), (room))

struct QueryOnline {
  static constexpr ClientType kType = ClientType::kQueryOnline;
};
BOOST_DESCRIBE_STRUCT(QueryOnline, (), ())

// A restarted device takes its seat back and gets the game so far.
struct ResumeRoom {
  static constexpr ClientType kType = ClientType::kResumeRoom;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(ResumeRoom, (), (name))

// A seat's number for a ball at a paid hand-cricket table: sealed, it goes to the service
// alone, which shows both numbers only when it closes the ball.
struct CricketChoice {
  static constexpr ClientType kType = ClientType::kCricketChoice;
  std::uint8_t ball = 0;  // the game ball the service opened (1, 2, ...)
  std::uint8_t number = 0;
};
BOOST_DESCRIBE_STRUCT(CricketChoice, (), (ball, number))

// The seat a Redirect promised, on the node it named: enters the room without a second
// matchmaking.
struct EnterWithTicket {
  static constexpr ClientType kType = ClientType::kEnterWithTicket;
  std::string ticket;
};
BOOST_DESCRIBE_STRUCT(EnterWithTicket, (), (ticket))
ROOMS_WIRE_FORM(EnterWithTicket, ticket, wire::Long{kMaxTicket});

using ClientFrame =
    std::variant<Hello, JoinLobby, ListRooms, JoinRandom, CreateRoom, JoinRoom, LeaveRoom,
                 SetProperties, SetFlags, SendEvent, SendCall, Ping, RollRequest, EndTable,
                 QueryRecord, QueryOnline, ResumeRoom, CricketChoice, EnterWithTicket>;

// ---- service frames ----

struct Welcome {
  static constexpr ServerType kType = ServerType::kWelcome;
  std::string playerId;
  std::uint8_t version = kProtocolVersion;  // first on the wire; a client refuses another
};
BOOST_DESCRIBE_STRUCT(Welcome, (), (version, playerId))
ROOMS_WIRE_FORM(Welcome, version, wire::Exactly{kProtocolVersion});

struct RoomList {
  static constexpr ServerType kType = ServerType::kRoomList;
  std::vector<RoomListing> rooms;
};
BOOST_DESCRIBE_STRUCT(RoomList, (), (rooms))
ROOMS_WIRE_FORM(RoomList, rooms, wire::Count16{});

struct Joined {
  static constexpr ServerType kType = ServerType::kJoined;
  std::string room;
  std::uint16_t localMember = 0;
  std::uint16_t master = 0;
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = 0;
  bool created = false;
  bool rejoined = false;
  std::string rejoinTicket;
  std::vector<MemberInfo> members;
  std::vector<Property> properties;
};
BOOST_DESCRIBE_STRUCT(Joined, (),
                      (room, localMember, master, maxMembers, flags, created, rejoined,
                       rejoinTicket, members, properties))

struct MemberJoined {
  static constexpr ServerType kType = ServerType::kMemberJoined;
  MemberInfo member;
};
BOOST_DESCRIBE_STRUCT(MemberJoined, (), (member))

struct MemberLeft {
  static constexpr ServerType kType = ServerType::kMemberLeft;
  std::uint16_t number = 0;
  std::string nickname;
};
BOOST_DESCRIBE_STRUCT(MemberLeft, (), (number, nickname))

struct MasterSwitched {
  static constexpr ServerType kType = ServerType::kMasterSwitched;
  std::uint16_t master = 0;
};
BOOST_DESCRIBE_STRUCT(MasterSwitched, (), (master))

struct PropertiesChanged {
  static constexpr ServerType kType = ServerType::kPropertiesChanged;
  std::uint16_t sender = 0;  // 0: the service itself
  std::vector<Property> properties;
};
BOOST_DESCRIBE_STRUCT(PropertiesChanged, (), (sender, properties))

struct EventDelivery {
  static constexpr ServerType kType = ServerType::kEvent;
  std::uint16_t sender = 0;
  std::uint8_t code = 0;
  std::string payload;
};
BOOST_DESCRIBE_STRUCT(EventDelivery, (), (sender, code, payload))
ROOMS_WIRE_FORM(EventDelivery, payload, wire::Long{});

struct CallDelivery {
  static constexpr ServerType kType = ServerType::kCall;
  std::uint16_t sender = 0;
  std::string method;
  std::string payload;
};
BOOST_DESCRIBE_STRUCT(CallDelivery, (), (sender, method, payload))
ROOMS_WIRE_FORM(CallDelivery, payload, wire::Long{});

struct Left {
  static constexpr ServerType kType = ServerType::kLeft;
};
BOOST_DESCRIBE_STRUCT(Left, (), ())

struct FlagsChanged {
  static constexpr ServerType kType = ServerType::kFlagsChanged;
  std::uint16_t sender = 0;
  std::uint8_t flags = 0;
};
BOOST_DESCRIBE_STRUCT(FlagsChanged, (), (sender, flags))

struct Pong {
  static constexpr ServerType kType = ServerType::kPong;
  std::uint32_t nonce = 0;
};
BOOST_DESCRIBE_STRUCT(Pong, (), (nonce))

struct Record {
  static constexpr ServerType kType = ServerType::kRecord;
  std::string room;
  std::string json;  // empty when no record is kept under that name
};
BOOST_DESCRIBE_STRUCT(Record, (), (room, json))
ROOMS_WIRE_FORM(Record, json, wire::Sized32{});

struct Online {
  static constexpr ServerType kType = ServerType::kOnline;
  std::uint32_t players = 0;  // distinct players with a welcomed connection
};
BOOST_DESCRIBE_STRUCT(Online, (), (players))

// The room as the current game began, then `entries` Replayed frames follow.
struct ReplayBegin {
  static constexpr ServerType kType = ServerType::kReplayBegin;
  std::uint16_t master = 0;
  std::vector<MemberInfo> members;
  std::uint32_t entries = 0;
};
BOOST_DESCRIBE_STRUCT(ReplayBegin, (), (master, members, entries))

// One room frame of the game so far, as a member that saw everything got it.
struct Replayed {
  static constexpr ServerType kType = ServerType::kReplayed;
  std::uint32_t ageMs = 0;  // how long before this replay it was sent
  Bytes frame;              // a MemberJoined, MemberLeft, MasterSwitched, Event or Call frame
};
BOOST_DESCRIBE_STRUCT(Replayed, (), (ageMs, frame))
ROOMS_WIRE_FORM(Replayed, frame, wire::Sized32{});

// A member's connection was lost: its seat is held for `leftMs` unless it comes back
// (MemberJoined) first, else MemberLeft. Not numbered: a member that rejoins reads who
// is away from its Joined.
struct MemberAway {
  static constexpr ServerType kType = ServerType::kMemberAway;
  std::uint16_t number = 0;
  std::uint32_t leftMs = 0;
};
BOOST_DESCRIBE_STRUCT(MemberAway, (), (number, leftMs))

// The room asked for lives on another node: connect to `node` (a path on the address the
// client already uses, or a whole ws:// address), say hello, then EnterWithTicket.
struct Redirect {
  static constexpr ServerType kType = ServerType::kRedirect;
  std::uint8_t request = 0;  // the frame it answers: JoinRandom, JoinRoom or ResumeRoom
  std::string node;
  std::string ticket;
};
BOOST_DESCRIBE_STRUCT(Redirect, (), (request, node, ticket))
ROOMS_WIRE_FORM(Redirect, ticket, wire::Long{kMaxTicket});

struct Error {
  static constexpr ServerType kType = ServerType::kError;
  std::uint8_t request = 0;  // the frame type it answers; 0: none
  ErrorCode code = ErrorCode::kBadFrame;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(Error, (), (request, code, message))

using ServerFrame =
    std::variant<Welcome, RoomList, Joined, MemberJoined, MemberLeft, MasterSwitched,
                 PropertiesChanged, EventDelivery, CallDelivery, Left, FlagsChanged, Pong, Record,
                 Online, ReplayBegin, Replayed, MemberAway, Redirect, Error>;

// Frames compare field by field (as described).
using boost::describe::operators::operator==;
using boost::describe::operators::operator!=;

}  // namespace rooms
