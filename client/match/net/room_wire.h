// The client's names for the room service's frames. The frames, their layout and their
// codec are the one definition the service uses too (match/wire); this header only
// names its codes the way the client's code reads them, and holds the room view's types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match/wire/room_codec.h"
#include "match/wire/room_frames.h"

namespace match::net {

using RoomProp = rooms::Property;  // `listed`: shown in the lobby's room list
using RoomProps = std::vector<RoomProp>;

// One member as the listener's join, leave and away callbacks and RoomClient's Members() hand it
// out. A default one counts as active.
struct RoomMemberInfo {
  int number = 0;
  bool active = true;
  std::string nickname;
};

// One row of the list given to OnRoomList. `flags` combines bits of wire::Flags, so test single
// bits with & rather than comparing the whole value.
struct RoomListing {
  std::string name;
  int members = 0;
  int maxMembers = 0;
  std::uint8_t flags = 0;
  RoomProps props;  // the listed ones
};

namespace wire {

// Taken from the shared definition, so a version change is made there and not here.
inline constexpr std::uint8_t kVersion = rooms::kProtocolVersion;

// Scoped enums do not convert to integers by themselves; being constexpr, these casts can set the
// enumerators below. The result no longer tells client from server types, so the caller must know
// a frame's direction.
constexpr std::uint8_t Code(rooms::ClientType t) { return static_cast<std::uint8_t>(t); }
constexpr std::uint8_t Code(rooms::ServerType t) { return static_cast<std::uint8_t>(t); }

// Unscoped on purpose of use: the names compare with a frame's type byte without a cast. They also
// land directly in namespace wire, so a name may appear once across all the enums here.
enum Client : std::uint8_t {
  kHello = Code(rooms::ClientType::kHello),
  kJoinLobby = Code(rooms::ClientType::kJoinLobby),
  kListRooms = Code(rooms::ClientType::kListRooms),
  kJoinRandom = Code(rooms::ClientType::kJoinRandom),
  kCreateRoom = Code(rooms::ClientType::kCreateRoom),
  kJoinRoom = Code(rooms::ClientType::kJoinRoom),
  kLeaveRoom = Code(rooms::ClientType::kLeaveRoom),
  kSetProperties = Code(rooms::ClientType::kSetProperties),
  kSetFlags = Code(rooms::ClientType::kSetFlags),
  kEvent = Code(rooms::ClientType::kEvent),
  kCall = Code(rooms::ClientType::kCall),
  kPing = Code(rooms::ClientType::kPing),
  kRollRequest = Code(rooms::ClientType::kRollRequest),
  kEndTable = Code(rooms::ClientType::kEndTable),
  kQueryRecord = Code(rooms::ClientType::kQueryRecord),
  kQueryOnline = Code(rooms::ClientType::kQueryOnline),
  kResumeRoom = Code(rooms::ClientType::kResumeRoom),
  kCricketChoice = Code(rooms::ClientType::kCricketChoice),
  kEnterWithTicket = Code(rooms::ClientType::kEnterWithTicket),
};

enum Server : std::uint8_t {
  kWelcome = Code(rooms::ServerType::kWelcome),
  kRoomList = Code(rooms::ServerType::kRoomList),
  kJoined = Code(rooms::ServerType::kJoined),
  kMemberJoined = Code(rooms::ServerType::kMemberJoined),
  kMemberLeft = Code(rooms::ServerType::kMemberLeft),
  kMasterSwitched = Code(rooms::ServerType::kMasterSwitched),
  kPropertiesChanged = Code(rooms::ServerType::kPropertiesChanged),
  // This and the next name differ from the shared ones because kEvent and kCall are already taken
  // by the Client enum.
  kEventDelivery = Code(rooms::ServerType::kEvent),
  kCallDelivery = Code(rooms::ServerType::kCall),
  kLeft = Code(rooms::ServerType::kLeft),
  kFlagsChanged = Code(rooms::ServerType::kFlagsChanged),
  kPong = Code(rooms::ServerType::kPong),
  kRecord = Code(rooms::ServerType::kRecord),
  kOnline = Code(rooms::ServerType::kOnline),
  kReplayBegin = Code(rooms::ServerType::kReplayBegin),
  kReplayed = Code(rooms::ServerType::kReplayed),
  kMemberAway = Code(rooms::ServerType::kMemberAway),
  kRedirect = Code(rooms::ServerType::kRedirect),
  kError = Code(rooms::ServerType::kError),
};

// The room frames the service numbers after each Joined (a rejoin says how many were read).
inline bool IsNumbered(std::uint8_t type) {
  // The range test relies on the order of the shared ServerType values: whatever lies between
  // kMemberJoined and kCallDelivery counts as numbered, a newly inserted type included.
  // kFlagsChanged is tested on its own. The service must number the same set, or the count sent
  // with a rejoin would be off and room frames would be skipped or delivered twice.
  return (type >= kMemberJoined && type <= kCallDelivery) || type == kFlagsChanged;
}

// Bits to be joined with |. CreateOptions starts with kOpen and kVisible set and kCleanup clear.
enum Flags : std::uint8_t {
  kOpen = rooms::kFlagOpen,
  kVisible = rooms::kFlagVisible,
  kCleanup = rooms::kFlagCleanupOnLeave,
};

// Based on int, like the code OnRefused passes, so the two compare directly. A random join that
// finds nothing is told through OnNoRoom instead.
enum ErrorCode : int {
  kNotAuthenticated = static_cast<int>(rooms::ErrorCode::kNotAuthenticated),
  kAuthFailed = static_cast<int>(rooms::ErrorCode::kAuthFailed),
  kNoRoom = static_cast<int>(rooms::ErrorCode::kNoRoom),
  kRateLimited = static_cast<int>(rooms::ErrorCode::kRateLimited),
  kRejoinRefused = static_cast<int>(rooms::ErrorCode::kRejoinRefused),
  kTicketRefused = static_cast<int>(rooms::ErrorCode::kTicketRefused),
  kTimedOut = static_cast<int>(rooms::ErrorCode::kTimedOut),
  kNotMaster = static_cast<int>(rooms::ErrorCode::kNotMaster),
  kTableEnded = static_cast<int>(rooms::ErrorCode::kTableEnded),
  kSeatTaken = static_cast<int>(rooms::ErrorCode::kSeatTaken),
  kNotPaidTable = static_cast<int>(rooms::ErrorCode::kNotPaidTable),
  kRollOnItsWay = static_cast<int>(rooms::ErrorCode::kRollOnItsWay),
  kReplayUnavailable = static_cast<int>(rooms::ErrorCode::kReplayUnavailable),
};

}  // namespace wire
}  // namespace match::net
