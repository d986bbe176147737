// The room service's frames: one WebSocket binary message is one frame, its first
// byte the frame type, then the fields in a fixed order (PROTOCOL.md is the
// reference a peer writes a client from). Decoding never trusts a length: every
// read is checked against what is left, and a frame with bytes left over is
// refused, so a truncated or padded frame cannot be half-read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rooms {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kProtocolVersion = 2;

enum class Receivers : std::uint8_t { kAll = 0, kOthers = 1, kMaster = 2 };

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
  kError = 0xE0,
};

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
};

struct Property {
  std::string key;
  std::string value;
  bool listed = false;  // shown in the lobby's room list
};

// Room option bits (CreateRoom, SetFlags, Joined, RoomList).
inline constexpr std::uint8_t kFlagOpen = 0x01;
inline constexpr std::uint8_t kFlagVisible = 0x02;
inline constexpr std::uint8_t kFlagCleanupOnLeave = 0x04;

// ---- client frames ----
struct Hello {
  std::uint8_t version = kProtocolVersion;
  std::string playerId;
  std::string token;
  std::string nickname;
  std::string rejoinTicket;  // empty: a fresh connection
  // Numbered frames read since the last Joined: on a rejoin, the service resends the rest.
  std::uint32_t received = 0;
};
struct JoinLobby {};
struct ListRooms {};
struct JoinRandom {
  std::vector<Property> expected;  // `listed` ignored
};
struct CreateRoom {
  std::string name;  // empty: the service names the room
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = kFlagOpen | kFlagVisible;
  std::uint32_t memberTtlMs = 0;  // 0: the service default
  std::uint32_t emptyTtlMs = 0;   // 0: the service default
  std::vector<Property> properties;
};
struct JoinRoom {
  std::string name;
};
struct LeaveRoom {};
struct SetProperties {
  std::vector<Property> properties;
};
struct SetFlags {
  std::uint8_t flags = 0;  // open and visible bits only
};
struct SendEvent {
  std::uint8_t code = 0;
  Receivers to = Receivers::kAll;
  bool cache = false;
  std::string payload;
};
struct SendCall {
  std::string method;
  Receivers to = Receivers::kAll;
  bool buffered = false;
  std::string payload;
};
struct Ping {
  std::uint32_t nonce = 0;
};
struct RollRequest {
  RollRequest(std::uint8_t seat_ = 0, bool computer_ = false,
              std::optional<std::uint32_t> computerRolls_ = std::nullopt)
      : seat(seat_), computer(computer_), computerRolls(computerRolls_) {}
  std::uint8_t seat = 0;
  bool computer = false;
  // The computer rolls the device has received at this table (optional on the wire).
  std::optional<std::uint32_t> computerRolls;
};
struct EndTable {};
struct QueryRecord {
  std::string room;
};
struct QueryOnline {};

// A restarted device takes its seat back and gets the game so far.
struct ResumeRoom {
  std::string name;
};

using ClientFrame = std::variant<Hello, JoinLobby, ListRooms, JoinRandom, CreateRoom, JoinRoom,
                                 LeaveRoom, SetProperties, SetFlags, SendEvent, SendCall, Ping,
                                 RollRequest, EndTable, QueryRecord, QueryOnline, ResumeRoom>;

// ---- service frames ----
struct MemberInfo {
  std::uint16_t number = 0;
  bool active = true;  // false while its connection is lost and its time-to-live runs
  std::string nickname;
};
struct RoomListing {
  std::string name;
  std::uint8_t members = 0;
  std::uint8_t maxMembers = 0;
  std::uint8_t flags = 0;
  std::vector<Property> properties;  // the listed ones
};
struct Welcome {
  std::string playerId;
};
struct RoomList {
  std::vector<RoomListing> rooms;
};
struct Joined {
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
struct MemberJoined {
  MemberInfo member;
};
struct MemberLeft {
  std::uint16_t number = 0;
  std::string nickname;
};
struct MasterSwitched {
  std::uint16_t master = 0;
};
struct PropertiesChanged {
  std::uint16_t sender = 0;  // 0: the service itself
  std::vector<Property> properties;
};
struct EventDelivery {
  std::uint16_t sender = 0;
  std::uint8_t code = 0;
  std::string payload;
};
struct CallDelivery {
  std::uint16_t sender = 0;
  std::string method;
  std::string payload;
};
struct Left {};
struct FlagsChanged {
  std::uint16_t sender = 0;
  std::uint8_t flags = 0;
};
struct Pong {
  std::uint32_t nonce = 0;
};
struct Record {
  std::string room;
  std::string json;  // empty when no record is kept under that name
};
struct Online {
  std::uint32_t players = 0;  // distinct players with a welcomed connection
};
// The room as the current game began, then `entries` Replayed frames follow.
struct ReplayBegin {
  std::uint16_t master = 0;
  std::vector<MemberInfo> members;
  std::uint32_t entries = 0;
};
// One room frame of the game so far, as a member that saw everything got it.
struct Replayed {
  std::uint32_t ageMs = 0;  // how long before this replay it was sent
  Bytes frame;              // a MemberJoined, MemberLeft, MasterSwitched, Event or Call frame
};
// A member's connection was lost: its seat is held for `leftMs` unless it comes back
// (MemberJoined) first, else MemberLeft. Not numbered: a member that rejoins reads who
// is away from its Joined.
struct MemberAway {
  std::uint16_t number = 0;
  std::uint32_t leftMs = 0;
};
struct Error {
  std::uint8_t request = 0;  // the frame type it answers; 0: none
  ErrorCode code = ErrorCode::kBadFrame;
  std::string message;
};

using ServerFrame =
    std::variant<Welcome, RoomList, Joined, MemberJoined, MemberLeft, MasterSwitched,
                 PropertiesChanged, EventDelivery, CallDelivery, Left, FlagsChanged, Pong, Record,
                 Online, ReplayBegin, Replayed, MemberAway, Error>;

// Limits every decoded frame is held to (the service checks finer ones itself).
inline constexpr std::size_t kMaxString = 255;     // names, keys, nicknames, tokens
inline constexpr std::size_t kMaxPayload = 16384;  // an event's or call's payload
inline constexpr std::size_t kMaxProperties = 32;
inline constexpr std::size_t kMaxPropertyValue = 4096;
inline constexpr std::size_t kMaxFrame = 65536;

struct DecodeError {
  ErrorCode code = ErrorCode::kBadFrame;
  std::uint8_t type = 0;
};

// Either a frame or why the bytes are not one.
template <class Frame>
struct Decoded {
  std::optional<Frame> frame;
  DecodeError error;
};

Decoded<ClientFrame> DecodeClient(const std::uint8_t* data, std::size_t size);
Decoded<ServerFrame> DecodeServer(const std::uint8_t* data, std::size_t size);
Bytes Encode(const ClientFrame& frame);
Bytes Encode(const ServerFrame& frame);

std::uint8_t TypeOf(const ClientFrame& frame);

}  // namespace rooms
