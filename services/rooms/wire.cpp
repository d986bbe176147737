// Frame codec: a checked reader and a plain writer, then one encode and one decode
// per frame type. Short strings carry a one-byte length, payloads and property
// values a two-byte little-endian one.
#include "rooms/wire.h"

#include <type_traits>

namespace rooms {
namespace {

// Cursor over the bytes after the type byte. The first failed read clears ok_, and from then on a
// read returns zero or empty and leaves p_ where it is. That lets a decoder read all its fields in
// a straight line and check ok() and AtEnd() once, at the end. The bytes are not copied, so they
// must outlive the Reader.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  bool ok() const { return ok_; }
  // A successful decode needs this as well as ok(): bytes left over after the last field mean the
  // frame is refused.
  bool AtEnd() const { return p_ == end_; }

  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return *p_++;
  }
  // Low byte first: the bytes 34 12 give 0x1234.
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    // Each byte is widened before its shift. Otherwise it would be promoted to a signed int, and a
    // top byte of 0x80 or more would not fit after moving 24 places.
    const std::uint32_t v =
        static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
        (static_cast<std::uint32_t>(p_[2]) << 16) | (static_cast<std::uint32_t>(p_[3]) << 24);
    p_ += 4;
    return v;
  }
  // Only 0 and 1 are accepted. A byte of 2 returns false and also fails the whole frame, so each
  // flag has one encoding.
  bool Flag() {
    const std::uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v == 1;
  }
  // No limit check is needed here: a one-byte length cannot exceed kMaxString, which is 255.
  std::string Str() { return Take(U8()); }
  // For fields whose length was read separately, such as the four-byte lengths of Record and
  // Replayed.
  std::string Raw(std::size_t n) { return Take(n); }
  // The stated length is checked against max before any bytes are taken. With max 16384, a length
  // of 20000 fails the frame even if 20000 bytes follow.
  std::string Long(std::size_t max) {
    const std::size_t n = U16();
    if (n > max) {
      ok_ = false;
      return {};
    }
    return Take(n);
  }
  // Reads a one-byte count, then key, value and listed flag for each property, in the order
  // Writer::Props writes them. A count of 33 is refused before any property is read, since
  // kMaxProperties is 32.
  std::vector<Property> Props() {
    std::vector<Property> out;
    const std::size_t n = U8();
    if (n > kMaxProperties) {
      ok_ = false;
      return out;
    }
    // Testing ok_ in the loop stops it at the first failure. The entry being read may still be
    // pushed half-filled, but the decoder then drops the whole frame.
    for (std::size_t i = 0; i < n && ok_; ++i) {
      Property p;
      p.key = Str();
      p.value = Long(kMaxPropertyValue);
      p.listed = Flag();
      out.push_back(std::move(p));
    }
    return out;
  }
  // A value above 2 names no Receivers entry. It is still cast and returned, so the caller must
  // look at ok() before it uses the result.
  Receivers To() {
    const std::uint8_t v = U8();
    if (v > 2) ok_ = false;
    return static_cast<Receivers>(v);
  }

 private:
  // Guards each read and makes failure sticky: once ok_ is false, even a request for zero bytes is
  // refused.
  bool Need(std::size_t n) {
    // Compares n with the count of bytes left instead of forming p_ + n. A large length from the
    // wire could push that pointer past the buffer, which is undefined behaviour.
    if (!ok_ || static_cast<std::size_t>(end_ - p_) < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  // Need runs before the string is built, so a length larger than what is left allocates nothing.
  // A length of zero gives an empty string and is no failure.
  std::string Take(std::size_t n) {
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

// Builds one frame in out_, starting with its type byte. Each method appends in the layout the
// Reader method of the same name expects, so a change to one side needs the same change to the
// other.
class Writer {
 public:
  // Most frames are short: one allocation, not a growth step per field.
  explicit Writer(std::uint8_t type) {
    out_.reserve(64);
    out_.push_back(type);
  }

  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    // Low byte first, as Reader::U32 expects: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Flag(bool v) { U8(v ? 1 : 0); }
  // Writers clip rather than fail: the service never builds an over-long field, and
  // a clipped field still decodes.
  void Str(const std::string& s) {
    // The length byte and the copied range both use the clipped n, so they agree. A string of 300
    // bytes is sent as 255 and its first 255 bytes.
    const std::size_t n = s.size() < kMaxString ? s.size() : kMaxString;
    U8(static_cast<std::uint8_t>(n));
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Writes no length of its own. The caller must write one first, or the reader cannot tell where
  // the field ends.
  void Raw(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void Long(const std::string& s) {
    // 0xFFFF is the largest length the two-byte prefix can state. Casting a longer size without
    // the clip would wrap it: 65537 would be written as 1 and the rest read as later fields.
    const std::size_t n = s.size() < 0xFFFF ? s.size() : 0xFFFF;
    U16(static_cast<std::uint16_t>(n));
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  void Props(const std::vector<Property>& props) {
    // The count is clipped to what its single byte can hold, and the loop uses the same n, so the
    // count always matches the entries that follow.
    const std::size_t n = props.size() < 255 ? props.size() : 255;
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      Str(props[i].key);
      Long(props[i].value);
      Flag(props[i].listed);
    }
  }
  // Shared by Joined, MemberJoined and ReplayBegin. The member lambda in DecodeServer reads the
  // same three fields in the same order.
  void Member(const MemberInfo& m) {
    U16(m.number);
    Flag(m.active);
    Str(m.nickname);
  }
  // Moves the buffer out, so this must be the last call on a Writer.
  Bytes Take() { return std::move(out_); }

 private:
  Bytes out_;
};

// Turns an enum value into its wire byte. It is meant for the enums with a one-byte underlying
// type; ErrorCode has two bytes and is written with U16 instead.
template <class T>
constexpr std::uint8_t Code(T t) {
  return static_cast<std::uint8_t>(t);
}

}  // namespace

std::uint8_t TypeOf(const ClientFrame& frame) {
  // Indexed by the variant's alternative number, so the entries must stand in the order of
  // ClientFrame's list. A new alternative put in the middle there needs its type at the same place
  // here, or later frames go out under the wrong type.
  static constexpr ClientType kTypes[] = {
      ClientType::kHello,       ClientType::kJoinLobby,     ClientType::kListRooms,
      ClientType::kJoinRandom,  ClientType::kCreateRoom,    ClientType::kJoinRoom,
      ClientType::kLeaveRoom,   ClientType::kSetProperties, ClientType::kSetFlags,
      ClientType::kEvent,       ClientType::kCall,          ClientType::kPing,
      ClientType::kRollRequest, ClientType::kEndTable,      ClientType::kQueryRecord,
      ClientType::kQueryOnline, ClientType::kResumeRoom};
  return Code(kTypes[frame.index()]);
}

Bytes Encode(const ClientFrame& frame) {
  Writer w(TypeOf(frame));
  // The branches are picked at compile time by the frame's type. A type without a branch, such as
  // JoinLobby or LeaveRoom, is sent as its type byte alone, so a new frame with fields needs its
  // own branch or they are silently left out.
  std::visit(
      [&w](const auto& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Hello>) {
          w.U8(f.version);
          w.Str(f.playerId);
          w.Str(f.token);
          w.Str(f.nickname);
          w.Str(f.rejoinTicket);
          w.U32(f.received);
        } else if constexpr (std::is_same_v<T, JoinRandom>) {
          w.Props(f.expected);
        } else if constexpr (std::is_same_v<T, CreateRoom>) {
          w.Str(f.name);
          w.U8(f.maxMembers);
          w.U8(f.flags);
          w.U32(f.memberTtlMs);
          w.U32(f.emptyTtlMs);
          w.Props(f.properties);
        } else if constexpr (std::is_same_v<T, JoinRoom>) {
          w.Str(f.name);
        } else if constexpr (std::is_same_v<T, SetProperties>) {
          w.Props(f.properties);
        } else if constexpr (std::is_same_v<T, SetFlags>) {
          w.U8(f.flags);
        } else if constexpr (std::is_same_v<T, SendEvent>) {
          w.U8(f.code);
          w.U8(Code(f.to));
          w.Flag(f.cache);
          w.Long(f.payload);
        } else if constexpr (std::is_same_v<T, SendCall>) {
          w.Str(f.method);
          w.U8(Code(f.to));
          w.Flag(f.buffered);
          w.Long(f.payload);
        } else if constexpr (std::is_same_v<T, Ping>) {
          w.U32(f.nonce);
        } else if constexpr (std::is_same_v<T, RollRequest>) {
          w.U8(f.seat);
          w.Flag(f.computer);
          // The count is last in the frame and is left out entirely when unset. The decoder tells
          // the two forms apart by whether bytes remain.
          if (f.computerRolls) w.U32(*f.computerRolls);
        } else if constexpr (std::is_same_v<T, QueryRecord>) {
          w.Str(f.room);
        } else if constexpr (std::is_same_v<T, ResumeRoom>) {
          w.Str(f.name);
        }
      },
      frame);
  return w.Take();
}

Decoded<ClientFrame> DecodeClient(const std::uint8_t* data, std::size_t size) {
  Decoded<ClientFrame> out;
  // An empty message has no type byte to read. It returns the default error: kBadFrame with type
  // 0.
  if (size == 0) return out;
  // Set before any check, so that each later refusal also carries the type of the frame it
  // concerns.
  out.error.type = data[0];
  // The size includes the type byte: 65536 bytes are accepted, 65537 refused.
  if (size > kMaxFrame) {
    out.error.code = ErrorCode::kFrameTooLarge;
    return out;
  }
  // A frame of one byte gives an empty Reader, which is right for the types without fields.
  Reader r(data + 1, size - 1);
  ClientFrame frame;
  switch (static_cast<ClientType>(data[0])) {
    case ClientType::kHello: {
      Hello f;
      // The version is only read here, not compared with kProtocolVersion; that is left to the
      // caller.
      f.version = r.U8();
      f.playerId = r.Str();
      f.token = r.Str();
      f.nickname = r.Str();
      f.rejoinTicket = r.Str();
      f.received = r.U32();
      frame = std::move(f);
      break;
    }
    case ClientType::kJoinLobby:
      frame = JoinLobby{};
      break;
    case ClientType::kListRooms:
      frame = ListRooms{};
      break;
    case ClientType::kJoinRandom:
      frame = JoinRandom{r.Props()};
      break;
    case ClientType::kCreateRoom: {
      CreateRoom f;
      f.name = r.Str();
      f.maxMembers = r.U8();
      f.flags = r.U8();
      f.memberTtlMs = r.U32();
      f.emptyTtlMs = r.U32();
      f.properties = r.Props();
      frame = std::move(f);
      break;
    }
    case ClientType::kJoinRoom:
      frame = JoinRoom{r.Str()};
      break;
    case ClientType::kLeaveRoom:
      frame = LeaveRoom{};
      break;
    case ClientType::kSetProperties:
      frame = SetProperties{r.Props()};
      break;
    case ClientType::kSetFlags:
      frame = SetFlags{r.U8()};
      break;
    case ClientType::kEvent: {
      SendEvent f;
      f.code = r.U8();
      f.to = r.To();
      f.cache = r.Flag();
      f.payload = r.Long(kMaxPayload);
      frame = std::move(f);
      break;
    }
    case ClientType::kCall: {
      SendCall f;
      f.method = r.Str();
      f.to = r.To();
      f.buffered = r.Flag();
      f.payload = r.Long(kMaxPayload);
      frame = std::move(f);
      break;
    }
    case ClientType::kPing:
      frame = Ping{r.U32()};
      break;
    case ClientType::kRollRequest: {
      RollRequest f;
      f.seat = r.U8();
      f.computer = r.Flag();
      // Nothing left means the count was not sent, and computerRolls stays unset. One to three
      // bytes left make U32 fail, so a cut-off count refuses the frame.
      if (!r.AtEnd()) f.computerRolls = r.U32();
      frame = std::move(f);
      break;
    }
    case ClientType::kEndTable:
      frame = EndTable{};
      break;
    case ClientType::kQueryRecord:
      frame = QueryRecord{r.Str()};
      break;
    case ClientType::kQueryOnline:
      frame = QueryOnline{};
      break;
    case ClientType::kResumeRoom:
      frame = ResumeRoom{r.Str()};
      break;
    default:
      // Returns before the common check below, so an unknown type is reported as kUnknownType and
      // not as kBadFrame.
      out.error.code = ErrorCode::kUnknownType;
      return out;
  }
  // The one place where field failures are noticed. A short field, a bad flag, an over-long value
  // or bytes left over all return without a frame, and the error keeps its default kBadFrame.
  if (!r.ok() || !r.AtEnd()) return out;
  out.frame = std::move(frame);
  return out;
}

Bytes Encode(const ServerFrame& frame) {
  // The same rule as for client frames: the entries follow the order of ServerFrame's
  // alternatives, since index() picks the type.
  static constexpr ServerType kTypes[] = {ServerType::kWelcome,
                                          ServerType::kRoomList,
                                          ServerType::kJoined,
                                          ServerType::kMemberJoined,
                                          ServerType::kMemberLeft,
                                          ServerType::kMasterSwitched,
                                          ServerType::kPropertiesChanged,
                                          ServerType::kEvent,
                                          ServerType::kCall,
                                          ServerType::kLeft,
                                          ServerType::kFlagsChanged,
                                          ServerType::kPong,
                                          ServerType::kRecord,
                                          ServerType::kOnline,
                                          ServerType::kReplayBegin,
                                          ServerType::kReplayed,
                                          ServerType::kMemberAway,
                                          ServerType::kError};
  Writer w(Code(kTypes[frame.index()]));
  std::visit(
      [&w](const auto& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Welcome>) {
          // The version comes from the constant, not from a field of Welcome. DecodeServer checks
          // it and drops it.
          w.U8(kProtocolVersion);
          w.Str(f.playerId);
        } else if constexpr (std::is_same_v<T, RoomList>) {
          // The room count has two bytes, so a longer list is cut to its first 65535 rooms and the
          // count agrees with what is written.
          const std::size_t n = f.rooms.size() < 0xFFFF ? f.rooms.size() : 0xFFFF;
          w.U16(static_cast<std::uint16_t>(n));
          for (std::size_t i = 0; i < n; ++i) {
            const RoomListing& room = f.rooms[i];
            w.Str(room.name);
            w.U8(room.members);
            w.U8(room.maxMembers);
            w.U8(room.flags);
            w.Props(room.properties);
          }
        } else if constexpr (std::is_same_v<T, Joined>) {
          w.Str(f.room);
          w.U16(f.localMember);
          w.U16(f.master);
          w.U8(f.maxMembers);
          w.U8(f.flags);
          w.Flag(f.created);
          w.Flag(f.rejoined);
          w.Str(f.rejoinTicket);
          w.U8(static_cast<std::uint8_t>(f.members.size()));
          for (const auto& m : f.members) w.Member(m);
          w.Props(f.properties);
        } else if constexpr (std::is_same_v<T, MemberJoined>) {
          w.Member(f.member);
        } else if constexpr (std::is_same_v<T, MemberLeft>) {
          w.U16(f.number);
          w.Str(f.nickname);
        } else if constexpr (std::is_same_v<T, MasterSwitched>) {
          w.U16(f.master);
        } else if constexpr (std::is_same_v<T, PropertiesChanged>) {
          w.U16(f.sender);
          w.Props(f.properties);
        } else if constexpr (std::is_same_v<T, EventDelivery>) {
          w.U16(f.sender);
          w.U8(f.code);
          w.Long(f.payload);
        } else if constexpr (std::is_same_v<T, CallDelivery>) {
          w.U16(f.sender);
          w.Str(f.method);
          w.Long(f.payload);
        } else if constexpr (std::is_same_v<T, FlagsChanged>) {
          w.U16(f.sender);
          w.U8(f.flags);
        } else if constexpr (std::is_same_v<T, Pong>) {
          w.U32(f.nonce);
        } else if constexpr (std::is_same_v<T, Record>) {
          w.Str(f.room);
          // A four-byte length, because a record may be longer than the 65535 bytes Long can
          // carry.
          w.U32(static_cast<std::uint32_t>(f.json.size()));
          w.Raw(f.json);
        } else if constexpr (std::is_same_v<T, Online>) {
          w.U32(f.players);
        } else if constexpr (std::is_same_v<T, ReplayBegin>) {
          w.U16(f.master);
          w.U8(static_cast<std::uint8_t>(f.members.size()));
          for (const auto& m : f.members) w.Member(m);
          w.U32(f.entries);
        } else if constexpr (std::is_same_v<T, Replayed>) {
          w.U32(f.ageMs);
          w.U32(static_cast<std::uint32_t>(f.frame.size()));
          // The nested frame goes in whole, with its own type byte. The copy is only there because
          // Raw takes a string.
          w.Raw(std::string(f.frame.begin(), f.frame.end()));
        } else if constexpr (std::is_same_v<T, MemberAway>) {
          w.U16(f.number);
          w.U32(f.leftMs);
        } else if constexpr (std::is_same_v<T, Error>) {
          w.U8(f.request);
          w.U16(static_cast<std::uint16_t>(f.code));
          w.Str(f.message);
        }
      },
      frame);
  return w.Take();
}

Decoded<ServerFrame> DecodeServer(const std::uint8_t* data, std::size_t size) {
  Decoded<ServerFrame> out;
  if (size == 0) return out;
  out.error.type = data[0];
  Reader r(data + 1, size - 1);
  // Reads one member for Joined, MemberJoined and ReplayBegin. It shares r with the switch by
  // reference, so it moves the same cursor.
  auto member = [&r] {
    MemberInfo m;
    m.number = r.U16();
    m.active = r.Flag();
    m.nickname = r.Str();
    return m;
  };
  ServerFrame frame;
  switch (static_cast<ServerType>(data[0])) {
    case ServerType::kWelcome: {
      // Another version may lay out its fields differently, so nothing more is read. The caller
      // sees kBadFrame with the Welcome type.
      if (r.U8() != kProtocolVersion) return out;
      frame = Welcome{r.Str()};
      break;
    }
    case ServerType::kRoomList: {
      RoomList f;
      const std::size_t n = r.U16();
      // The count comes from the peer, so the loop also stops on the first failed read. A count of
      // 65535 with two rooms behind it ends at the third pass instead of running through them all.
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        RoomListing room;
        room.name = r.Str();
        room.members = r.U8();
        room.maxMembers = r.U8();
        room.flags = r.U8();
        room.properties = r.Props();
        f.rooms.push_back(std::move(room));
      }
      frame = std::move(f);
      break;
    }
    case ServerType::kJoined: {
      Joined f;
      f.room = r.Str();
      f.localMember = r.U16();
      f.master = r.U16();
      f.maxMembers = r.U8();
      f.flags = r.U8();
      f.created = r.Flag();
      f.rejoined = r.Flag();
      f.rejoinTicket = r.Str();
      const std::size_t n = r.U8();
      for (std::size_t i = 0; i < n && r.ok(); ++i) f.members.push_back(member());
      f.properties = r.Props();
      frame = std::move(f);
      break;
    }
    case ServerType::kMemberJoined:
      frame = MemberJoined{member()};
      break;
    case ServerType::kMemberLeft: {
      MemberLeft f;
      f.number = r.U16();
      f.nickname = r.Str();
      frame = std::move(f);
      break;
    }
    case ServerType::kMasterSwitched:
      frame = MasterSwitched{r.U16()};
      break;
    case ServerType::kPropertiesChanged: {
      PropertiesChanged f;
      f.sender = r.U16();
      f.properties = r.Props();
      frame = std::move(f);
      break;
    }
    case ServerType::kEvent: {
      EventDelivery f;
      f.sender = r.U16();
      f.code = r.U8();
      // No two-byte length can exceed 0xFFFF, so only the bytes left limit a delivered payload;
      // kMaxPayload is applied to the client's frames.
      f.payload = r.Long(0xFFFF);
      frame = std::move(f);
      break;
    }
    case ServerType::kCall: {
      CallDelivery f;
      f.sender = r.U16();
      f.method = r.Str();
      f.payload = r.Long(0xFFFF);
      frame = std::move(f);
      break;
    }
    case ServerType::kLeft:
      frame = Left{};
      break;
    case ServerType::kFlagsChanged: {
      FlagsChanged f;
      f.sender = r.U16();
      f.flags = r.U8();
      frame = std::move(f);
      break;
    }
    case ServerType::kPong:
      frame = Pong{r.U32()};
      break;
    case ServerType::kRecord: {
      Record f;
      f.room = r.Str();
      // The length is read first and handed to Raw, which refuses it if fewer bytes are left.
      f.json = r.Raw(r.U32());
      frame = std::move(f);
      break;
    }
    case ServerType::kOnline:
      frame = Online{r.U32()};
      break;
    case ServerType::kReplayBegin: {
      ReplayBegin f;
      f.master = r.U16();
      const std::size_t n = r.U8();
      for (std::size_t i = 0; i < n && r.ok(); ++i) f.members.push_back(member());
      f.entries = r.U32();
      frame = std::move(f);
      break;
    }
    case ServerType::kReplayed: {
      Replayed f;
      f.ageMs = r.U32();
      const std::string bytes = r.Raw(r.U32());
      // The nested frame is kept as bytes and not looked into here; a caller passes it to
      // DecodeServer in turn.
      f.frame.assign(bytes.begin(), bytes.end());
      frame = std::move(f);
      break;
    }
    case ServerType::kMemberAway: {
      MemberAway f;
      f.number = r.U16();
      f.leftMs = r.U32();
      frame = f;
      break;
    }
    case ServerType::kError: {
      Error f;
      f.request = r.U8();
      // Codes are not checked against the enum, so a number this build does not list still decodes
      // and the message can be shown.
      f.code = static_cast<ErrorCode>(r.U16());
      f.message = r.Str();
      frame = std::move(f);
      break;
    }
    default:
      out.error.code = ErrorCode::kUnknownType;
      return out;
  }
  // As in DecodeClient, one check covers all the field reads above, and bytes left over refuse the
  // frame.
  if (!r.ok() || !r.AtEnd()) return out;
  out.frame = std::move(frame);
  return out;
}

}  // namespace rooms
