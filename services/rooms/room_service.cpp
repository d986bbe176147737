// Room rules. Each handler checks its preconditions, answers a refusal with an
// Error frame naming the request, and otherwise changes the room and fans the
// change out, encoding each frame once for every receiver.
#include "rooms/room_service.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>

namespace rooms {
namespace {

// Written by the service only; a client cannot set them.
constexpr const char* kSeedHashKey = "diceHash";
constexpr const char* kSeedKey = "diceSeed";
constexpr const char* kFeeKey = "pc";
constexpr const char* kSessionKey = "gs";
constexpr const char* kFirstPrizeKey = "firstPrize";
// Optional, set by whoever makes a contest, challenge or league table: its kind and id.
constexpr const char* kTableKindKey = "tk";
constexpr const char* kTableRefKey = "tr";
// Set by the members; the game is set up from them.
constexpr const char* kSharedSeedKey = "seed";
constexpr const char* kMatchKey = "m";
constexpr const char* kFirstSeatKey = "fp";
constexpr std::uint8_t kBeginPrivateGameEvent = 171;
constexpr std::uint8_t kStartGameEvent = 174;
constexpr std::uint8_t kAddBotEvent = 180;
constexpr std::uint8_t kDiceRollEvent = 50;
constexpr const char* kBotRollCall = "SyncBotRoll";

SharedBytes Frame(const ServerFrame& f) { return std::make_shared<const Bytes>(Encode(f)); }

std::uint8_t Type(ClientType t) { return static_cast<std::uint8_t>(t); }

// A name or text for the log: printable ASCII kept, everything else as "?", cut short.
std::string Printable(const std::string& s) {
  std::string out;
  for (const char ch : s.substr(0, 64)) out.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
  return out;
}

// A member as the referee matches it to a seat: by the id its token proved, not by the
// nickname it chose.
std::string RefereeNickname(const Member& m) { return "|" + m.playerId; }

bool KnownTableKind(const std::string& kind) {
  return kind == "menu" || kind == "private" || kind == "contest" || kind == "challenge" ||
         kind == "league";
}

// What the devices, the referee and the game session set the table up from.
bool DefinesTable(const std::string& key) {
  return key == kMatchKey || key == kFirstSeatKey || key == kFeeKey || key == kTableKindKey ||
         key == kTableRefKey || key == kSharedSeedKey;
}

std::optional<std::int32_t> ParseInt(const std::string& s) {
  std::int32_t v = 0;
  const auto* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

}  // namespace

RoomService::RoomService(const Clock& clock, TokenChecker& tokens, Outbox& outbox, RoomStore& store,
                         Limits limits)
    : clock_(clock),
      tokens_(tokens),
      outbox_(outbox),
      store_(store),
      limits_(limits),
      alive_(std::make_shared<bool>(true)) {}

RoomService::~RoomService() { *alive_ = false; }

// ---- connections ----

bool RoomService::Open(ConnId id, const std::string& address) {
  if (perAddress_[address] >= limits_.connectionsPerAddress) {
    spdlog::warn("rooms: refused a connection from {}: too many from there", address);
    return false;
  }
  ++perAddress_[address];
  Conn c;
  c.address = address;
  c.openedMs = c.lastHeardMs = c.refillMs = clock_.NowMs();
  c.tokens = limits_.frameBurst;
  conns_.emplace(id, std::move(c));
  return true;
}

void RoomService::Closed(ConnId id) { LoseConnection(id, false); }

void RoomService::LoseConnection(ConnId id, bool closeTransport) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn c = std::move(it->second);
  conns_.erase(it);
  if (--perAddress_[c.address] == 0) perAddress_.erase(c.address);
  if (c.stage == Stage::kReady) {
    auto p = online_.find(c.hello.playerId);
    if (p != online_.end() && --p->second == 0) online_.erase(p);
  }
  if (closeTransport) outbox_.Close(id);
  Room* room = RoomOf(c);
  if (room == nullptr) return;
  auto m = room->members.find(c.member);
  if (m == room->members.end() || m->second.conn != id) return;
  m->second.conn.reset();
  m->second.awaySinceMs = clock_.NowMs();
  m->second.sentAtLoss = m->second.sent;
  if (room->memberTtlMs == 0) {
    RemoveMember(*room, c.member);
    return;
  }
  // The others learn at once that the seat is away and for how long it is held; the
  // notice is not numbered (a rejoiner reads who is away from its Joined).
  const auto away = Frame(
      MemberAway{c.member, static_cast<std::uint32_t>(std::min<std::int64_t>(
                               room->memberTtlMs, std::numeric_limits<std::uint32_t>::max()))});
  for (const auto& [n, other] : room->members)
    if (n != c.member && other.conn) outbox_.Send(*other.conn, away);
}

Room* RoomService::RoomOf(const Conn& c) {
  if (c.room.empty()) return nullptr;
  return store_.Find(c.room);
}

bool RoomService::TakeToken(Conn& c) {
  const std::int64_t now = clock_.NowMs();
  c.tokens = std::min(limits_.frameBurst, c.tokens + static_cast<double>(now - c.refillMs) *
                                                         limits_.framesPerSecond / 1000.0);
  c.refillMs = now;
  if (c.tokens < 1.0) return false;
  c.tokens -= 1.0;
  return true;
}

void RoomService::Receive(ConnId id, const std::uint8_t* data, std::size_t size) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn& c = it->second;
  c.lastHeardMs = clock_.NowMs();
  if (!TakeToken(c)) {
    spdlog::warn("rooms: connection {} from {} floods; dropped", id, c.address);
    Refuse(id, size > 0 ? data[0] : 0, ErrorCode::kRateLimited, "too many frames");
    Room* room = RoomOf(c);
    const std::uint16_t member = c.member;
    LoseConnection(id, true);
    // A flooder gets no time-to-live: its table goes on without it.
    if (room != nullptr && room->members.count(member)) RemoveMember(*room, member);
    return;
  }
  auto decoded = DecodeClient(data, size);
  if (!decoded.frame) {
    // An older client's hello has another layout: say why rather than "bad frame".
    const bool otherVersion =
        size >= 2 && data[0] == Type(ClientType::kHello) && data[1] != kProtocolVersion;
    Refuse(id, decoded.error.type, decoded.error.code,
           otherVersion                                    ? "unsupported protocol version"
           : decoded.error.code == ErrorCode::kUnknownType ? "unknown frame type"
                                                           : "bad frame");
    if (c.stage != Stage::kReady) LoseConnection(id, true);
    return;
  }
  Dispatch(id, c, *decoded.frame);
}

void RoomService::Dispatch(ConnId id, Conn& c, ClientFrame& frame) {
  const std::uint8_t type = TypeOf(frame);
  if (auto* hello = std::get_if<Hello>(&frame)) {
    if (c.stage != Stage::kNew) {
      Refuse(id, type, ErrorCode::kOutOfOrder, "hello already said");
      return;
    }
    OnHello(id, c, *hello);
    return;
  }
  if (c.stage != Stage::kReady) {
    // Before a welcome only a hello makes sense; the peer is not speaking this protocol.
    Refuse(id, type, ErrorCode::kNotAuthenticated, "say hello first");
    LoseConnection(id, true);
    return;
  }
  std::visit(
      [&](auto& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, JoinLobby> || std::is_same_v<T, ListRooms>) {
          OnRoomList(id);
        } else if constexpr (std::is_same_v<T, JoinRandom>) {
          OnJoinRandom(id, c, f);
        } else if constexpr (std::is_same_v<T, CreateRoom>) {
          OnCreate(id, c, f);
        } else if constexpr (std::is_same_v<T, JoinRoom>) {
          OnJoin(id, c, f);
        } else if constexpr (std::is_same_v<T, LeaveRoom>) {
          OnLeave(id, c);
        } else if constexpr (std::is_same_v<T, SetProperties>) {
          OnSetProperties(id, c, f);
        } else if constexpr (std::is_same_v<T, SetFlags>) {
          OnSetFlags(id, c, f);
        } else if constexpr (std::is_same_v<T, SendEvent>) {
          OnEvent(id, c, f);
        } else if constexpr (std::is_same_v<T, SendCall>) {
          OnCall(id, c, f);
        } else if constexpr (std::is_same_v<T, Ping>) {
          Answer(id, Pong{f.nonce});
        } else if constexpr (std::is_same_v<T, RollRequest>) {
          OnRoll(id, c, f);
        } else if constexpr (std::is_same_v<T, rooms::EndTable>) {
          OnEndTable(id, c);
        } else if constexpr (std::is_same_v<T, QueryRecord>) {
          OnQueryRecord(id, c, f);
        } else if constexpr (std::is_same_v<T, QueryOnline>) {
          Answer(id, Online{static_cast<std::uint32_t>(online_.size())});
        } else if constexpr (std::is_same_v<T, ResumeRoom>) {
          OnResume(id, c, f);
        }
      },
      frame);
}

void RoomService::OnHello(ConnId id, Conn& c, Hello& hello) {
  const std::uint8_t type = Type(ClientType::kHello);
  if (hello.version != kProtocolVersion) {
    Refuse(id, type, ErrorCode::kBadFrame, "unsupported protocol version");
    LoseConnection(id, true);
    return;
  }
  if (hello.playerId.empty() || hello.token.empty() ||
      hello.nickname.size() > limits_.maxNicknameBytes) {
    Refuse(id, type, ErrorCode::kAuthFailed, "player id, token and a short nickname are needed");
    LoseConnection(id, true);
    return;
  }
  c.stage = Stage::kChecking;
  c.attempt = ++attempts_;
  const std::string player = hello.playerId;
  const std::string token = std::move(hello.token);
  hello.token.clear();
  c.hello = std::move(hello);
  const std::uint64_t attempt = c.attempt;
  tokens_.Check(player, token, [this, alive = alive_, id, attempt](bool valid) {
    if (*alive) TokenChecked(id, attempt, valid);
  });
}

void RoomService::TokenChecked(ConnId id, std::uint64_t attempt, bool valid) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.attempt != attempt || it->second.stage != Stage::kChecking)
    return;
  Conn& c = it->second;
  if (!valid) {
    spdlog::info("rooms: connection {} from {}: token refused for player {}", id, c.address,
                 Printable(c.hello.playerId));
    Refuse(id, Type(ClientType::kHello), ErrorCode::kAuthFailed, "token not valid");
    LoseConnection(id, true);
    return;
  }
  c.stage = Stage::kReady;
  ++online_[c.hello.playerId];
  Welcomed(id, c);
}

void RoomService::Welcomed(ConnId id, Conn& c) {
  Answer(id, Welcome{c.hello.playerId});
  if (c.hello.rejoinTicket.empty()) return;
  auto t = tickets_.find(c.hello.rejoinTicket);
  Room* room = t == tickets_.end() ? nullptr : store_.Find(t->second.first);
  Member* m = nullptr;
  if (room != nullptr) {
    auto it = room->members.find(t->second.second);
    if (it != room->members.end() && it->second.playerId == c.hello.playerId) m = &it->second;
  }
  if (m == nullptr) {
    Refuse(id, Type(ClientType::kHello), ErrorCode::kRejoinRefused, "the seat is gone; join again");
    return;
  }
  Rejoin(id, c, *room, *m, c.hello.received);
}

// ---- lobby ----

void RoomService::OnRoomList(ConnId id) {
  RoomList list;
  store_.ForEach([&](Room& room) {
    if (!(room.flags & kFlagVisible) || room.members.empty()) return true;
    RoomListing l;
    l.name = room.name;
    l.members = static_cast<std::uint8_t>(room.members.size());
    l.maxMembers = room.maxMembers;
    l.flags = room.flags;
    for (const auto& p : room.properties)
      if (p.listed) l.properties.push_back(p);
    list.rooms.push_back(std::move(l));
    return list.rooms.size() < limits_.maxListed;
  });
  Answer(id, list);
}

void RoomService::OnJoinRandom(ConnId id, Conn& c, const JoinRandom& f) {
  const std::uint8_t type = Type(ClientType::kJoinRandom);
  if (!c.room.empty()) return Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* found = nullptr;
  store_.ForEach([&](Room& room) {
    if (!(room.flags & kFlagOpen) || !(room.flags & kFlagVisible) || room.members.empty() ||
        room.members.size() >= room.maxMembers)
      return true;
    for (const auto& [n, m] : room.members)
      if (m.playerId == c.hello.playerId) return true;  // never a second seat at one table
    for (const auto& want : f.expected) {
      const Property* have = room.FindProperty(want.key);
      if (have == nullptr || have->value != want.value) return true;
    }
    found = &room;
    return false;
  });
  if (found == nullptr) return Refuse(id, type, ErrorCode::kNoRoom, "no room");
  Enter(id, c, *found, false);
}

std::string RoomService::NewName(std::size_t bytes) {
  for (;;) {
    std::vector<std::uint8_t> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string name = DiceAuthority::Hex(raw.data(), raw.size());
    if (store_.Find(name) == nullptr) return name;
  }
}

std::optional<std::string> RoomService::CheckProperties(const Room* room,
                                                        const std::vector<Property>& props,
                                                        bool creating) const {
  std::size_t bytes = 0;
  std::size_t count = room == nullptr ? 0 : room->properties.size();
  if (room != nullptr)
    for (const auto& p : room->properties) bytes += p.key.size() + p.value.size();
  for (const auto& p : props) {
    if (p.key.empty() || p.key.size() > limits_.maxNameBytes) return "property key length";
    if (p.key == kSeedHashKey || p.key == kSeedKey || p.key == kSessionKey ||
        p.key == kFirstPrizeKey)
      return "property set by the service only";
    if (p.key == kTableKindKey && !KnownTableKind(p.value)) return "unknown table kind";
    if (p.key == kFeeKey) {
      if (!ParseInt(p.value)) return "entry fee must be an integer";
      // Fixed with the room: a table cannot turn paid (or free) once play may have begun.
      if (!creating) return "the entry fee is set when the room is created";
    }
    const Property* old = room == nullptr ? nullptr : room->FindProperty(p.key);
    if (old == nullptr) {
      ++count;
    } else {
      bytes -= std::min(bytes, old->key.size() + old->value.size());
    }
    bytes += p.key.size() + p.value.size();
  }
  if (count > kMaxProperties) return "too many properties";
  if (bytes > limits_.maxPropertyBytes) return "properties too large";
  return std::nullopt;
}

void RoomService::ApplyProperties(Room& room, const std::vector<Property>& props) {
  for (const auto& p : props) {
    auto it = std::find_if(room.properties.begin(), room.properties.end(),
                           [&](const Property& q) { return q.key == p.key; });
    if (it == room.properties.end()) {
      room.properties.push_back(p);
    } else {
      *it = p;
    }
  }
}

void RoomService::OnCreate(ConnId id, Conn& c, const CreateRoom& f) {
  const std::uint8_t type = Type(ClientType::kCreateRoom);
  if (!c.room.empty()) return Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  if (f.name.size() > limits_.maxNameBytes)
    return Refuse(id, type, ErrorCode::kBadName, "room name too long");
  if (!f.name.empty() && store_.Find(f.name) != nullptr)
    return Refuse(id, type, ErrorCode::kNameTaken, "a room has that name");
  if (roomsByAddress_[c.address] >= limits_.roomsPerAddress || store_.Count() >= limits_.maxRooms)
    return Refuse(id, type, ErrorCode::kTooManyRooms, "too many rooms");
  if (auto bad = CheckProperties(nullptr, f.properties, true))
    return Refuse(id, type, ErrorCode::kBadProperty, *bad);
  auto room = std::make_unique<Room>();
  room->name = f.name.empty() ? NewName(8) : f.name;
  room->maxMembers =
      f.maxMembers == 0 ? limits_.maxMembers : std::min(f.maxMembers, limits_.maxMembers);
  room->flags = f.flags & (kFlagOpen | kFlagVisible | kFlagCleanupOnLeave);
  auto ttl = [this](std::uint32_t asked, std::int64_t fallback) {
    return asked == 0 ? fallback : std::min<std::int64_t>(asked, limits_.maxTtlMs);
  };
  room->memberTtlMs = ttl(f.memberTtlMs, limits_.defaultMemberTtlMs);
  room->emptyTtlMs = ttl(f.emptyTtlMs, limits_.defaultEmptyTtlMs);
  room->creatorAddress = c.address;
  room->creator = room->nextNumber;  // the first member to enter
  room->namedByService = f.name.empty();
  ApplyProperties(*room, f.properties);
  Room& r = store_.Add(std::move(room));
  ++roomsByAddress_[c.address];
  const Property* fee = r.FindProperty(kFeeKey);
  if (fee != nullptr && ParseInt(fee->value).value_or(0) > 0) MakePaid(r);
  Enter(id, c, r, true);
}

void RoomService::OnJoin(ConnId id, Conn& c, const JoinRoom& f) {
  const std::uint8_t type = Type(ClientType::kJoinRoom);
  if (!c.room.empty()) return Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* room = store_.Find(f.name);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kRoomNotFound, "Game does not exist");
  // A player holds one seat: joining a room it is still a member of (a restarted app
  // that lost its ticket) takes that seat back, even in a closed or full room.
  for (auto& [n, m] : room->members)
    if (m.playerId == c.hello.playerId) return Rejoin(id, c, *room, m, std::nullopt);
  if (!(room->flags & kFlagOpen)) return Refuse(id, type, ErrorCode::kRoomClosed, "Game closed");
  if (room->members.size() >= room->maxMembers)
    return Refuse(id, type, ErrorCode::kRoomFull, "Game full");
  Enter(id, c, *room, false);
}

Joined RoomService::JoinedFrame(const Room& room, const Member& m, bool created,
                                bool rejoined) const {
  Joined j;
  j.room = room.name;
  j.localMember = m.number;
  j.master = room.master;
  j.maxMembers = room.maxMembers;
  j.flags = room.flags;
  j.created = created;
  j.rejoined = rejoined;
  j.rejoinTicket = m.ticket;
  for (const auto& [n, other] : room.members)
    j.members.push_back(MemberInfo{n, other.conn.has_value(), other.nickname});
  j.properties = room.properties;
  return j;
}

void RoomService::Enter(ConnId id, Conn& c, Room& room, bool created) {
  if (room.nextNumber == 0xFFFF)
    return Refuse(id, 0, ErrorCode::kRoomFull, "the room has seen too many members");
  Member m;
  m.number = room.nextNumber++;
  m.playerId = c.hello.playerId;
  m.nickname = c.hello.nickname;
  m.conn = id;
  std::uint8_t raw[16];
  randombytes_buf(raw, sizeof raw);
  m.ticket = DiceAuthority::Hex(raw, sizeof raw);
  tickets_[m.ticket] = {room.name, m.number};
  const std::uint16_t number = m.number;
  const auto joined = Frame(MemberJoined{MemberInfo{number, true, m.nickname}});
  Fan(room, 0, Receivers::kAll, joined);
  Replay(room, joined);
  room.members.emplace(number, std::move(m));
  room.emptySinceMs = -1;
  if (room.master == 0 || number < room.master) room.master = number;
  c.room = room.name;
  c.member = number;
  if (room.record) room.record->players[number] = c.hello.playerId;
  Member& me = room.members.at(number);
  Referee(room, [&](TableReferee& r) { r.OnMemberJoined(number, RefereeNickname(me)); });
  Answer(id, JoinedFrame(room, me, created, false));
  // A late joiner sees what the room kept, in the order it was sent.
  for (const auto& e : room.cachedEvents)
    if (e.to != Receivers::kMaster || room.master == number) Deliver(room, me, e.frame);
  for (const auto& b : room.bufferedCalls)
    if (b.to != Receivers::kMaster) Deliver(room, me, b.frame);
}

// The same seat from a new connection: the old one is stale.
void RoomService::DropStaleConnection(Member& m) {
  if (!m.conn) return;
  const ConnId old = *m.conn;
  m.conn.reset();
  auto oc = conns_.find(old);
  if (oc != conns_.end()) oc->second.room.clear();
  LoseConnection(old, true);
}

void RoomService::Rejoin(ConnId id, Conn& c, Room& room, Member& m,
                         std::optional<std::uint32_t> received) {
  const std::uint32_t read = received.value_or(m.conn ? m.sent : m.sentAtLoss);
  DropStaleConnection(m);
  // The device read more than was sent (not this seat's count), or missed frames no
  // longer kept: resuming would lose or repeat frames, so the seat goes.
  if (read > m.sent || m.sent - read > m.kept.size()) {
    spdlog::info("rooms: member {} of {} read {} of {} frames, {} kept; rejoin refused", m.number,
                 Printable(room.name), read, m.sent, m.kept.size());
    Refuse(id, Type(received ? ClientType::kHello : ClientType::kJoinRoom),
           ErrorCode::kRejoinRefused, "too much was missed; join again");
    RemoveMember(room, m.number);
    return;
  }
  m.conn = id;
  m.nickname = c.hello.nickname.empty() ? m.nickname : c.hello.nickname;
  c.room = room.name;
  c.member = m.number;
  Answer(id, JoinedFrame(room, m, false, true));
  // Numbering starts again after this Joined: the unread frames are the first ones.
  const std::deque<SharedBytes> unread(m.kept.end() - static_cast<std::ptrdiff_t>(m.sent - read),
                                       m.kept.end());
  m.sent = 0;
  m.kept.clear();
  m.keptBytes = 0;
  for (const auto& f : unread) Deliver(room, m, f);
  const auto back = Frame(MemberJoined{MemberInfo{m.number, true, m.nickname}});
  Fan(room, m.number, Receivers::kOthers, back);
  Replay(room, back);
  Referee(room, [&](TableReferee& r) { r.OnMemberJoined(m.number, RefereeNickname(m)); });
}

void RoomService::OnResume(ConnId id, Conn& c, const ResumeRoom& f) {
  const std::uint8_t type = Type(ClientType::kResumeRoom);
  if (!c.room.empty()) return Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* room = store_.Find(f.name);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kRoomNotFound, "Game does not exist");
  auto it = std::find_if(room->members.begin(), room->members.end(),
                         [&](const auto& e) { return e.second.playerId == c.hello.playerId; });
  if (it == room->members.end())
    return Refuse(id, type, ErrorCode::kNotInRoom, "no seat of yours in that room");
  if (room->replay.overflowed)
    return Refuse(id, type, ErrorCode::kReplayUnavailable, "the game is too long to replay");
  Member& m = it->second;
  DropStaleConnection(m);
  m.conn = id;
  m.nickname = c.hello.nickname.empty() ? m.nickname : c.hello.nickname;
  c.room = room->name;
  c.member = m.number;
  Answer(id, JoinedFrame(*room, m, false, true));
  // The replay stands for everything this member was sent before: nothing kept is resent.
  m.sent = 0;
  m.kept.clear();
  m.keptBytes = 0;
  const GameReplay& replay = room->replay;
  Answer(id, ReplayBegin{replay.master, replay.members,
                         static_cast<std::uint32_t>(replay.entries.size())});
  const std::int64_t now = clock_.NowMs();
  for (const auto& e : replay.entries) {
    const auto age = std::clamp<std::int64_t>(now - e.atMs, 0, 0xFFFFFFFF);
    Answer(id, Replayed{static_cast<std::uint32_t>(age), *e.frame});
  }
  const auto back = Frame(MemberJoined{MemberInfo{m.number, true, m.nickname}});
  Fan(*room, m.number, Receivers::kOthers, back);
  Replay(*room, back);
  Referee(*room, [&](TableReferee& r) { r.OnMemberJoined(m.number, RefereeNickname(m)); });
}

void RoomService::Replay(Room& room, const SharedBytes& frame) {
  GameReplay& replay = room.replay;
  if (replay.overflowed) return;
  if (replay.entries.size() >= limits_.maxReplayEntries ||
      replay.bytes + frame->size() > limits_.maxReplayBytes) {
    spdlog::info("rooms: the game of {} is past what is kept for a replay", Printable(room.name));
    replay = GameReplay{};
    replay.overflowed = true;
    return;
  }
  replay.bytes += frame->size();
  replay.entries.push_back(ReplayEntry{clock_.NowMs(), frame});
}

void RoomService::RestartReplay(Room& room) {
  room.replay = GameReplay{};
  room.replay.master = room.master;
  for (const auto& [n, m] : room.members)
    room.replay.members.push_back(MemberInfo{n, m.conn.has_value(), m.nickname});
}

void RoomService::OnLeave(ConnId id, Conn& c) {
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, Type(ClientType::kLeaveRoom), ErrorCode::kNotInRoom, "");
  const std::uint16_t member = c.member;
  c.room.clear();
  c.member = 0;
  room->members.at(member).conn.reset();  // the leaver hears no more of this room
  RemoveMember(*room, member);
  Answer(id, Left{});
}

void RoomService::RemoveMember(Room& room, std::uint16_t number) {
  auto it = room.members.find(number);
  if (it == room.members.end()) return;
  Member gone = std::move(it->second);
  room.members.erase(it);
  tickets_.erase(gone.ticket);
  if (gone.conn) {
    auto c = conns_.find(*gone.conn);
    if (c != conns_.end()) {
      c->second.room.clear();
      c->second.member = 0;
    }
  }
  if (room.flags & kFlagCleanupOnLeave) {
    auto bySender = [number](const StoredMessage& s) { return s.sender == number; };
    std::erase_if(room.cachedEvents, bySender);
    std::erase_if(room.bufferedCalls, bySender);
  }
  Note(room, number, "left", gone.playerId);
  const auto left = Frame(MemberLeft{number, gone.nickname});
  Fan(room, 0, Receivers::kAll, left);
  Replay(room, left);
  const std::int64_t now = clock_.NowMs();
  Referee(room, [&](TableReferee& r) { r.OnMemberLeft(now, number); });
  // The lowest number present; a removal above may already have switched it.
  const std::uint16_t lowest = room.members.empty() ? 0 : room.members.begin()->first;
  if (room.master != lowest) {
    room.master = lowest;
    if (lowest != 0) {
      const auto switched = Frame(MasterSwitched{lowest});
      Fan(room, 0, Receivers::kAll, switched);
      Replay(room, switched);
      Referee(room, [&](TableReferee& r) { r.OnMasterSwitched(now, lowest); });
    }
  }
  if (room.members.empty()) {
    room.emptySinceMs = clock_.NowMs();
    if (room.dice && !room.ended) EndTable(room);
  }
}

// ---- room changes ----

void RoomService::OnSetProperties(ConnId id, Conn& c, const SetProperties& f) {
  const std::uint8_t type = Type(ClientType::kSetProperties);
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (auto bad = CheckProperties(room, f.properties, false))
    return Refuse(id, type, ErrorCode::kBadProperty, *bad);
  // What the devices, the referee and the session set the table up from is the master's
  // (or the creator's) to set; another member could otherwise feed the referee and the
  // session another table than the devices play.
  for (const auto& p : f.properties)
    if (DefinesTable(p.key) && c.member != room->master && c.member != room->creator)
      return Refuse(id, type, ErrorCode::kNotMaster, "only the master sets up the table");
  if (room->dice) {
    // Nor can it move under them: the shared seed is set once (a room made without one gets
    // it from the master as the game starts); the rest stays once the session is opening
    // or open.
    for (const auto& p : f.properties) {
      if (p.key == kSharedSeedKey) {
        if (room->FindProperty(p.key))
          return Refuse(id, type, ErrorCode::kBadProperty, "the seed is set once");
      } else if (DefinesTable(p.key) && room->session != Room::Session::kNone) {
        return Refuse(id, type, ErrorCode::kBadProperty, "fixed once the table starts");
      }
    }
  }
  ApplyProperties(*room, f.properties);
  Fan(*room, 0, Receivers::kAll, Frame(PropertiesChanged{c.member, f.properties}));
  Referee(*room, [&](TableReferee& r) {
    for (const auto& p : f.properties) r.OnProperty(p.key, p.value);
  });
}

void RoomService::OnSetFlags(ConnId id, Conn& c, const SetFlags& f) {
  Room* room = RoomOf(c);
  if (room == nullptr)
    return Refuse(id, Type(ClientType::kSetFlags), ErrorCode::kNotInRoom, "join a room first");
  room->flags = static_cast<std::uint8_t>((room->flags & kFlagCleanupOnLeave) |
                                          (f.flags & (kFlagOpen | kFlagVisible)));
  Fan(*room, 0, Receivers::kAll, Frame(FlagsChanged{c.member, room->flags}));
}

void RoomService::Deliver(Room& room, Member& m, const SharedBytes& frame) {
  ++m.sent;
  m.kept.push_back(frame);
  m.keptBytes += frame->size();
  while (m.keptBytes > limits_.keptBytes) {
    m.keptBytes -= m.kept.front()->size();
    m.kept.pop_front();
  }
  if (m.conn) {
    outbox_.Send(*m.conn, frame);
    return;
  }
  // Even a device that read all it was sent before the loss could not resume now.
  if (m.sent - m.kept.size() > m.sentAtLoss) {
    spdlog::info("rooms: member {} of {} missed too much while away; removed", m.number,
                 Printable(room.name));
    // Removal fans out to the others; this member is no longer among them.
    RemoveMember(room, m.number);
  }
}

void RoomService::Fan(Room& room, std::uint16_t sender, Receivers to, const SharedBytes& frame) {
  // Delivery may remove an away member whose queue overflowed: walk a copy of the numbers
  // (on the stack: a room has at most 255 members at once).
  std::array<std::uint16_t, 256> numbers;
  std::size_t count = 0;
  for (const auto& [n, m] : room.members) {
    if (to == Receivers::kOthers && n == sender) continue;
    if (to == Receivers::kMaster && n != room.master) continue;
    if (count < numbers.size()) numbers[count++] = n;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t n = numbers[i];
    auto it = room.members.find(n);
    if (it != room.members.end()) Deliver(room, it->second, frame);
  }
}

void RoomService::OnEvent(ConnId id, Conn& c, const SendEvent& f) {
  const std::uint8_t type = Type(ClientType::kEvent);
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (f.code == 0 || f.code >= 200)
    return Refuse(id, type, ErrorCode::kBadEventCode, "event codes are 1 to 199");
  if (room->dice && f.code == kDiceRollEvent)
    return Refuse(id, type, ErrorCode::kForbiddenAtPaidTable, "the service rolls at this table");
  if (room->dice && f.code == kAddBotEvent && c.member == room->master) {
    int slot = 0;
    for (const char ch : f.payload)
      if (ch >= '0' && ch <= '9') slot = slot * 10 + (ch - '0');
    if (slot < 4) room->computerSlots.insert(slot);
  }
  const bool start = f.code == kStartGameEvent || f.code == kBeginPrivateGameEvent;
  if (room->dice && games_ != nullptr && start && room->session != Room::Session::kOpen) {
    // Nothing starts before every stake is charged; a start sent again meanwhile waits on
    // the same open.
    if (room->session == Room::Session::kNone) OpenSession(*room, c.member, f);
    return;
  }
  const auto frame = Frame(EventDelivery{c.member, f.code, f.payload});
  if (f.cache) {
    if (room->cachedEvents.size() + room->bufferedCalls.size() >= limits_.maxCached)
      return Refuse(id, type, ErrorCode::kBadProperty, "the room keeps no more events");
    room->cachedEvents.push_back(StoredMessage{c.member, f.to, frame});
  }
  if (room->dice) Note(*room, c.member, "event", std::to_string(f.code) + ":" + f.payload);
  Fan(*room, c.member, f.to, frame);
  // A start begins the game a restarted device plays again; the start itself is not in it.
  if (start)
    RestartReplay(*room);
  else if (f.to != Receivers::kMaster)
    Replay(*room, frame);
  // The referee sees what a member other than the sender sees; nothing for the master alone.
  if (f.to != Receivers::kMaster)
    Referee(*room,
            [&](TableReferee& r) { r.OnMessage(clock_.NowMs(), c.member, f.code, "", f.payload); });
}

void RoomService::OnCall(ConnId id, Conn& c, const SendCall& f) {
  const std::uint8_t type = Type(ClientType::kCall);
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (f.method.empty()) return Refuse(id, type, ErrorCode::kBadFrame, "a call needs a name");
  if (room->dice && f.method == kBotRollCall)
    return Refuse(id, type, ErrorCode::kForbiddenAtPaidTable, "the service rolls at this table");
  const auto frame = Frame(CallDelivery{c.member, f.method, f.payload});
  if (f.buffered) {
    if (room->cachedEvents.size() + room->bufferedCalls.size() >= limits_.maxCached)
      return Refuse(id, type, ErrorCode::kBadProperty, "the room keeps no more calls");
    room->bufferedCalls.push_back(StoredMessage{c.member, f.to, frame});
  }
  if (room->dice) Note(*room, c.member, "call", f.method + ":" + f.payload);
  Fan(*room, c.member, f.to, frame);
  if (f.to != Receivers::kMaster) Replay(*room, frame);
  if (f.to != Receivers::kMaster)
    Referee(*room, [&](TableReferee& r) {
      r.OnMessage(clock_.NowMs(), c.member, 0, f.method, f.payload);
    });
}

// ---- dice authority ----

void RoomService::MakePaid(Room& room) {
  room.dice = std::make_unique<DiceAuthority>(DiceAuthority::FreshSeed());
  room.record = std::make_unique<TableRecord>();
  room.record->room = room.name;
  room.record->entryFee = ParseInt(room.FindProperty(kFeeKey)->value).value_or(0);
  room.record->seedHash = room.dice->SeedHashHex();
  for (const auto& [n, m] : room.members) room.record->players[n] = m.playerId;
  Property hash{kSeedHashKey, room.record->seedHash, false};
  ApplyProperties(room, {hash});
  Note(room, 0, "hash", hash.value);
  if (!room.members.empty()) Fan(room, 0, Receivers::kAll, Frame(PropertiesChanged{0, {hash}}));
}

void RoomService::OpenSession(Room& room, std::uint16_t sender, const SendEvent& start) {
  SessionOpenRequest request;
  request.room = room.name;
  request.key = room.name + ":" + std::to_string(room.sessionAttempt + 1);
  request.stake = room.record->entryFee;
  // Seats in the engine's order: every seat's id sorted as plain text, the computer seats
  // being "_BOT<slot>" (after any digit id).
  std::vector<std::string> ids;
  for (const auto& [n, m] : room.members) ids.push_back(m.playerId);
  for (const int slot : room.computerSlots) ids.push_back("_BOT" + std::to_string(slot));
  std::sort(ids.begin(), ids.end());
  for (const auto& seatId : ids)
    request.seats.push_back(seatId.rfind("_BOT", 0) == 0 ? "" : seatId);
  const Property* kind = room.FindProperty(kTableKindKey);
  const Property* ref = room.FindProperty(kTableRefKey);
  if (kind != nullptr) {
    request.kind = kind->value;
  } else {
    // A device that did not say: a room of random matchmaking is a menu table, a named one
    // a private table.
    request.kind = room.namedByService ? "menu" : "private";
    spdlog::warn("rooms: paid table {} has no table kind; opening it as {}", Printable(room.name),
                 request.kind);
  }
  request.ref = ref != nullptr ? ref->value : "";
  room.sessionSeats = ids;
  room.session = Room::Session::kOpening;
  room.heldStart =
      StoredMessage{sender, start.to, Frame(EventDelivery{sender, start.code, start.payload})};
  room.heldCode = start.code;
  room.heldPayload = start.payload;
  room.heldCache = start.cache;
  const std::uint32_t attempt = ++room.sessionAttempt;
  Note(room, sender, "open", request.key);
  games_->Open(request, [this, alive = alive_, name = room.name, attempt](SessionOpenAnswer a) {
    if (*alive) SessionOpened(name, attempt, std::move(a));
  });
}

void RoomService::SessionOpened(const std::string& name, std::uint32_t attempt,
                                SessionOpenAnswer answer) {
  Room* room = store_.Find(name);
  if (room == nullptr || room->sessionAttempt != attempt ||
      room->session != Room::Session::kOpening) {
    if (answer.outcome == SessionOpenAnswer::Outcome::kOpened)
      spdlog::warn("rooms: session {} opened for a room that is gone; it will be void", answer.gs);
    return;
  }
  switch (answer.outcome) {
    case SessionOpenAnswer::Outcome::kOpened: {
      room->session = Room::Session::kOpen;
      room->gs = answer.gs;
      room->renewedMs = clock_.NowMs();
      const std::vector<Property> props = {
          Property{kSessionKey, answer.gs, false},
          Property{kFirstPrizeKey, std::to_string(answer.firstPrize), false}};
      ApplyProperties(*room, props);
      Note(*room, 0, "session", answer.gs);
      Fan(*room, 0, Receivers::kAll, Frame(PropertiesChanged{0, props}));
      RelayHeldStart(*room);
      StartReferee(*room);
      return;
    }
    case SessionOpenAnswer::Outcome::kCannotPay: {
      room->session = Room::Session::kNone;
      room->heldStart.reset();
      // The seat as the open named it: the member with that player id, if still here.
      if (answer.seat < 0 || static_cast<std::size_t>(answer.seat) >= room->sessionSeats.size())
        return;
      const std::string& player = room->sessionSeats[answer.seat];
      auto poor = std::find_if(room->members.begin(), room->members.end(),
                               [&](const auto& e) { return e.second.playerId == player; });
      if (poor == room->members.end()) return;
      const std::uint16_t number = poor->first;
      Member& m = room->members.at(number);
      if (m.conn)
        Refuse(*m.conn, Type(ClientType::kEvent), ErrorCode::kInsufficientBalance,
               "Insufficient Balance");
      RemoveMember(*room, number);
      return;
    }
    case SessionOpenAnswer::Outcome::kFailed: {
      room->session = Room::Session::kNone;
      const std::uint16_t sender = room->heldStart ? room->heldStart->sender : 0;
      room->heldStart.reset();
      auto m = room->members.find(sender);
      if (m != room->members.end() && m->second.conn)
        Refuse(*m->second.conn, Type(ClientType::kEvent), ErrorCode::kSessionUnavailable,
               "the game could not be started; try again");
      return;
    }
  }
}

void RoomService::RelayHeldStart(Room& room) {
  if (!room.heldStart) return;
  StoredMessage start = std::move(*room.heldStart);
  room.heldStart.reset();
  if (room.heldCache && room.cachedEvents.size() + room.bufferedCalls.size() < limits_.maxCached)
    room.cachedEvents.push_back(start);
  Note(room, start.sender, "event", std::to_string(room.heldCode) + ":" + room.heldPayload);
  Fan(room, start.sender, start.to, start.frame);
  RestartReplay(room);
}

void RoomService::StartReferee(Room& room) {
  if (!makeReferee_ || room.referee || room.resultReported || room.session != Room::Session::kOpen)
    return;
  RefereeTable table;
  table.room = room.name;
  table.seats = room.sessionSeats;
  for (const auto& p : room.properties) table.properties[p.key] = p.value;
  for (const auto& [n, m] : room.members) table.members[n] = RefereeNickname(m);
  table.master = room.master;
  table.nowMs = clock_.NowMs();
  try {
    room.referee = makeReferee_(table);
  } catch (const std::exception& e) {
    spdlog::error("rooms: no referee for {}: {}", Printable(room.name), e.what());
  }
}

void RoomService::Referee(Room& room, const std::function<void(TableReferee&)>& feed) {
  if (!room.referee) return;
  std::optional<TableReferee::Outcome> outcome;
  try {
    feed(*room.referee);
    outcome = room.referee->Result();
  } catch (const std::exception& e) {
    spdlog::error("rooms: the referee of {} failed ({}); its session is left to the backend",
                  Printable(room.name), e.what());
    room.referee.reset();
    return;
  }
  if (!outcome) return;
  room.referee.reset();
  // Places must name every seat of the session once; anything else is the referee's fault.
  std::vector<int> sorted = outcome->places;
  std::sort(sorted.begin(), sorted.end());
  bool permutation = sorted.size() == room.sessionSeats.size();
  for (std::size_t i = 0; permutation && i < sorted.size(); ++i)
    permutation = sorted[i] == static_cast<int>(i);
  if (!permutation) {
    spdlog::error("rooms: the referee of {} gave places that are no permutation of its seats",
                  Printable(room.name));
    return;
  }
  Note(room, 0, "referee", "");
  ReportResult(room.name, std::move(outcome->places), std::move(outcome->points));
}

bool RoomService::ReportResult(const std::string& name, std::vector<int> places,
                               std::vector<std::int64_t> points) {
  Room* room = store_.Find(name);
  if (room == nullptr || games_ == nullptr || room->session != Room::Session::kOpen ||
      room->resultReported)
    return false;
  room->resultReported = true;
  room->referee.reset();
  if (!room->ended) EndTable(*room);
  SessionRecordRequest request{room->gs, std::move(places), std::move(points), room->record->seed};
  Note(*room, 0, "result", room->gs);
  records_[room->gs] = PendingRecord{std::move(request), clock_.NowMs(), 1000};
  SendRecord(room->gs);
  return true;
}

void RoomService::SendRecord(const std::string& gs) {
  auto it = records_.find(gs);
  if (it == records_.end() || it->second.nextMs < 0) return;
  it->second.nextMs = -1;
  games_->Record(it->second.request, [this, alive = alive_, gs](bool ack, bool refused) {
    if (*alive) RecordAnswered(gs, ack, refused);
  });
}

void RoomService::RecordAnswered(const std::string& gs, bool acknowledged, bool refused) {
  auto it = records_.find(gs);
  if (it == records_.end()) return;
  if (acknowledged || refused) {
    // A refusal is logged at the backend too; the session is then left to be voided.
    if (refused) spdlog::error("rooms: the backend refused the record of session {}", gs);
    records_.erase(it);
    return;
  }
  it->second.nextMs = clock_.NowMs() + it->second.delayMs;
  it->second.delayMs = std::min<std::int64_t>(it->second.delayMs * 2, 30'000);
}

void RoomService::Note(Room& room, std::uint16_t member, std::string what, std::string detail) {
  if (!room.record) return;
  if (room.record->entries.size() >= limits_.maxRecordEntries) {
    room.record->truncated = true;
    return;
  }
  room.record->entries.push_back(
      RecordEntry{clock_.NowMs(), member, std::move(what), std::move(detail)});
}

void RoomService::OnRoll(ConnId id, Conn& c, const RollRequest& f) {
  const std::uint8_t type = Type(ClientType::kRollRequest);
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (!room->dice) return Refuse(id, type, ErrorCode::kNotPaidTable, "devices roll at this table");
  if (room->ended) return Refuse(id, type, ErrorCode::kTableEnded, "the table has ended");
  if (f.computer && c.member != room->master)
    return Refuse(id, type, ErrorCode::kNotMaster, "only the master rolls for a computer seat");
  // The asker has not yet received the computer roll drawn last (a new master asking
  // while the old master's roll is on its way): that roll is the turn's; none is drawn.
  if (f.computer && f.computerRolls && *f.computerRolls + 1 == room->computerRolls)
    return Refuse(id, type, ErrorCode::kRollOnItsWay, "the last computer roll is on its way");
  const std::uint16_t owner = f.computer ? 0 : c.member;
  auto [seat, fresh] = room->seatOwner.emplace(f.seat, owner);
  if (!fresh && seat->second != owner)
    return Refuse(id, type, ErrorCode::kSeatTaken, "another member rolls for that seat");
  const int value = f.computer ? room->dice->RollComputer() : room->dice->RollPerson(f.seat);
  if (f.computer) ++room->computerRolls;
  const std::string payload = std::to_string(value) + ";" + std::to_string(f.seat);
  Note(*room, c.member, "roll", std::string(f.computer ? "computer:" : "person:") + payload);
  const auto rolled = f.computer ? Frame(CallDelivery{c.member, kBotRollCall, payload})
                                 : Frame(EventDelivery{c.member, kDiceRollEvent, payload});
  Fan(*room, c.member, Receivers::kAll, rolled);
  Replay(*room, rolled);
  const std::uint16_t sender = c.member;
  Referee(*room, [&](TableReferee& r) {
    if (f.computer)
      r.OnMessage(clock_.NowMs(), sender, 0, kBotRollCall, payload);
    else
      r.OnMessage(clock_.NowMs(), sender, kDiceRollEvent, "", payload);
  });
}

void RoomService::OnEndTable(ConnId id, Conn& c) {
  const std::uint8_t type = Type(ClientType::kEndTable);
  Room* room = RoomOf(c);
  if (room == nullptr) return Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (!room->dice) return Refuse(id, type, ErrorCode::kNotPaidTable, "nothing to reveal");
  if (c.member != room->master) return Refuse(id, type, ErrorCode::kNotMaster, "master only");
  if (room->ended) return Refuse(id, type, ErrorCode::kTableEnded, "the table has ended");
  EndTable(*room);
}

void RoomService::EndTable(Room& room) {
  room.ended = true;
  room.record->seed = room.dice->SeedHex();
  Note(room, 0, "end", room.record->seed);
  Property seed{kSeedKey, room.record->seed, false};
  ApplyProperties(room, {seed});
  Fan(room, 0, Receivers::kAll, Frame(PropertiesChanged{0, {seed}}));
}

const TableRecord* RoomService::FindRecord(const std::string& name) {
  Room* room = store_.Find(name);
  if (room != nullptr && room->record) return room->record.get();
  return store_.FindRecord(name);
}

void RoomService::OnQueryRecord(ConnId id, Conn& c, const QueryRecord& f) {
  const TableRecord* record = FindRecord(f.room);
  bool took = false;
  if (record != nullptr)
    for (const auto& [n, player] : record->players) took = took || player == c.hello.playerId;
  // Only a player of that table may read it.
  if (!took)
    return Refuse(id, Type(ClientType::kQueryRecord), ErrorCode::kRoomNotFound, "no record");
  Answer(id, rooms::Record{f.room, RecordJson(*record)});
}

std::string RoomService::RecordJson(const TableRecord& record) {
  nlohmann::json j;
  j["room"] = record.room;
  j["entryFee"] = record.entryFee;
  j["seedHash"] = record.seedHash;
  j["seed"] = record.seed;
  j["truncated"] = record.truncated;
  j["players"] = nlohmann::json::object();
  for (const auto& [n, player] : record.players) j["players"][std::to_string(n)] = player;
  j["entries"] = nlohmann::json::array();
  for (const auto& e : record.entries)
    j["entries"].push_back(
        {{"at", e.atMs}, {"member", e.member}, {"what", e.what}, {"detail", e.detail}});
  // Payloads are any bytes: never fail on text that is not UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- time ----

void RoomService::Tick() {
  const std::int64_t now = clock_.NowMs();
  std::vector<ConnId> silent;
  for (const auto& [id, c] : conns_) {
    const bool helloLate = c.stage != Stage::kReady && now - c.openedMs >= limits_.helloTimeoutMs;
    if (helloLate || now - c.lastHeardMs >= limits_.idleTimeoutMs) silent.push_back(id);
  }
  for (const ConnId id : silent) {
    Refuse(id, 0, ErrorCode::kTimedOut, "silent too long");
    LoseConnection(id, true);
  }
  std::vector<std::string> due;
  for (const auto& [gs, r] : records_)
    if (r.nextMs >= 0 && r.nextMs <= now) due.push_back(gs);
  for (const auto& gs : due) SendRecord(gs);
  std::vector<std::string> refereed;
  std::vector<std::string> empty;
  store_.ForEach([&](Room& room) {
    if (room.referee) refereed.push_back(room.name);
    // Renewed while the room lives; once it is gone the backend voids and refunds it.
    if (games_ != nullptr && room.session == Room::Session::kOpen &&
        (!room.resultReported || records_.count(room.gs)) &&
        now - room.renewedMs >= limits_.sessionRenewMs) {
      room.renewedMs = now;
      games_->Renew(room.gs);
    }
    std::vector<std::uint16_t> expired;
    for (const auto& [n, m] : room.members)
      if (!m.conn && now - m.awaySinceMs >= room.memberTtlMs) expired.push_back(n);
    for (const std::uint16_t n : expired) RemoveMember(room, n);
    if (room.members.empty() && now - room.emptySinceMs >= room.emptyTtlMs)
      empty.push_back(room.name);
    return true;
  });
  for (const auto& name : refereed)
    if (Room* room = store_.Find(name)) Referee(*room, [now](TableReferee& r) { r.Advance(now); });
  for (const auto& name : empty) {
    Room* room = store_.Find(name);
    if (room->record) store_.KeepRecord(std::move(room->record));
    if (--roomsByAddress_[room->creatorAddress] == 0) roomsByAddress_.erase(room->creatorAddress);
    store_.Remove(name);
  }
}

// ---- answers ----

void RoomService::Answer(ConnId id, const ServerFrame& frame) { outbox_.Send(id, Frame(frame)); }

void RoomService::Refuse(ConnId id, std::uint8_t request, ErrorCode code, std::string message) {
  Answer(id, Error{request, code, std::move(message)});
}

}  // namespace rooms
