// The room service's binary frames from the client's side: little-endian integers,
// u8-length strings, u16-length long values, property lists. The reader never trusts
// a length: a read past the end marks the frame bad, and a frame must be read to its
// last byte to count as well formed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace match::net {

struct RoomProp {
  std::string key;
  std::string value;
  bool listed = false;  // shown in the lobby's room list
};
using RoomProps = std::vector<RoomProp>;

struct RoomMemberInfo {
  int number = 0;
  bool active = true;
  std::string nickname;
};

struct RoomListing {
  std::string name;
  int members = 0;
  int maxMembers = 0;
  std::uint8_t flags = 0;
  RoomProps props;  // the listed ones
};

namespace wire {

inline constexpr std::uint8_t kVersion = 2;

enum Client : std::uint8_t {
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

enum Server : std::uint8_t {
  kWelcome = 0x81,
  kRoomList = 0x82,
  kJoined = 0x83,
  kMemberJoined = 0x84,
  kMemberLeft = 0x85,
  kMasterSwitched = 0x86,
  kPropertiesChanged = 0x87,
  kEventDelivery = 0x88,
  kCallDelivery = 0x89,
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

// The room frames the service numbers after each Joined (a rejoin says how many were read).
inline bool IsNumbered(std::uint8_t type) {
  return (type >= kMemberJoined && type <= kCallDelivery) || type == kFlagsChanged;
}

enum Flags : std::uint8_t { kOpen = 0x01, kVisible = 0x02, kCleanup = 0x04 };

enum ErrorCode : int {
  kNotAuthenticated = 3,
  kAuthFailed = 4,
  kNoRoom = 7,
  kRateLimited = 15,
  kRejoinRefused = 20,
  kTimedOut = 21,
  kNotMaster = 17,
  kTableEnded = 19,
  kSeatTaken = 23,
  kNotPaidTable = 26,
  kRollOnItsWay = 30,
  kReplayUnavailable = 31,
};

class Writer {
 public:
  explicit Writer(std::uint8_t type) { out_.push_back(static_cast<char>(type)); }
  Writer& U8(std::uint8_t v) {
    out_.push_back(static_cast<char>(v));
    return *this;
  }
  Writer& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Writer& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Writer& Flag(bool v) { return U8(v ? 1 : 0); }
  // Longer texts are cut to what the field can say; the service refuses what is too long.
  Writer& Str(const std::string& s) {
    const std::size_t n = s.size() > 255 ? 255 : s.size();
    U8(static_cast<std::uint8_t>(n));
    out_.append(s, 0, n);
    return *this;
  }
  Writer& Long(const std::string& s) {
    const std::size_t n = s.size() > 65535 ? 65535 : s.size();
    U16(static_cast<std::uint16_t>(n));
    out_.append(s, 0, n);
    return *this;
  }
  Writer& Props(const RoomProps& props) {
    const std::size_t n = props.size() > 255 ? 255 : props.size();
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
      Str(props[i].key).Long(props[i].value).Flag(props[i].listed);
    return *this;
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(const std::string& in) : in_(&in) {}
  std::uint8_t U8() {
    if (at_ + 1 > in_->size()) return Bad();
    return static_cast<std::uint8_t>((*in_)[at_++]);
  }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  bool Flag() {
    const std::uint8_t v = U8();
    if (v > 1) Bad();
    return v == 1;
  }
  std::string Bytes(std::size_t n) {
    if (at_ + n > in_->size()) {
      Bad();
      return {};
    }
    std::string s = in_->substr(at_, n);
    at_ += n;
    return s;
  }
  std::string Str() { return Bytes(U8()); }
  std::string Long() { return Bytes(U16()); }
  RoomProps Props() {
    RoomProps props;
    const int n = U8();
    for (int i = 0; i < n && ok_; ++i) {
      RoomProp p;
      p.key = Str();
      p.value = Long();
      p.listed = Flag();
      props.push_back(std::move(p));
    }
    return props;
  }
  RoomMemberInfo Member() {
    RoomMemberInfo m;
    m.number = U16();
    m.active = Flag();
    m.nickname = Str();
    return m;
  }
  // Read well, to the last byte.
  bool Done() const { return ok_ && at_ == in_->size(); }

 private:
  std::uint8_t Bad() {
    ok_ = false;
    at_ = in_->size();
    return 0;
  }
  const std::string* in_;
  std::size_t at_ = 1;  // past the type byte
  bool ok_ = true;
};

}  // namespace wire
}  // namespace match::net
