// Members of a room: enter, rejoin, leave, removal and their time rules.
#include "rooms/membership.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <limits>

#include "rooms/paid_table.h"
#include "rooms/room_relay.h"

namespace rooms {

// Seats connections in rooms and ends those seats. A seat is tied from both ends, by the member's
// conn and by the connection's room and member, and the methods here change the two sides
// together. A lost connection only marks the seat away when the room holds seats; Rejoin ties it
// to a new one, while leaving, expulsion and expiry end in RemoveMember. That method calls into
// PaidTable, whose SessionOpened can call it back. Tick must be called regularly, as expiry is
// noticed nowhere else.
Membership::Membership(ServiceContext& ctx, ConnectionRegistry& conns, RoomRelay& relay,
                       PaidTable& paid)
    : ctx_(ctx), conns_(conns), relay_(relay), paid_(paid) {}

// Null both for a connection in no room and for one whose room the store no longer has, so callers
// check the result.
Room* Membership::RoomOf(const Conn& c) {
  if (c.room.empty()) return nullptr;
  return ctx_.store.Find(c.room);
}

// Away members are listed too, with a false connected mark. Enter puts the newcomer into
// room.members before calling this, so that it finds itself in the list.
Joined Membership::JoinedFrame(const Room& room, const Member& m, bool created,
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

void Membership::Enter(ConnId id, Conn& c, Room& room, bool created) {
  // Numbers are not reused, so the count can run out even in a room with free places; 0xFFFE is
  // the last one given.
  if (room.nextNumber == 0xFFFF)
    return ctx_.Refuse(id, 0, ErrorCode::kRoomFull, "the room has seen too many members");
  Member m;
  m.number = room.nextNumber++;
  m.playerId = c.hello.playerId;
  m.nickname = StampedNickname(c.hello.nickname, c.hello.playerId);
  m.conn = id;
  std::uint8_t raw[16];
  randombytes_buf(raw, sizeof raw);
  m.ticket = DiceAuthority::Hex(raw, sizeof raw);
  tickets_[m.ticket] = {room.name, m.number};
  const std::uint16_t number = m.number;
  const auto joined = Frame(MemberJoined{MemberInfo{number, true, m.nickname}});
  // Sent while the newcomer is not yet in room.members: it learns of itself from Joined instead.
  relay_.Fan(room, 0, Receivers::kAll, joined);
  relay_.Replay(room, joined);
  room.members.emplace(number, std::move(m));
  room.emptySinceMs = -1;
  // 0 means no master. Numbers only rise, so a newcomer takes the role in an empty room and not
  // from a member already there.
  if (room.master == 0 || number < room.master) room.master = number;
  c.room = room.name;
  c.member = number;
  if (room.record) room.record->players[number] = c.hello.playerId;
  Member& me = room.members.at(number);
  paid_.Referee(room, [&](TableReferee& r) { r.OnMemberJoined(number, RefereeNickname(me)); });
  ctx_.Answer(id, JoinedFrame(room, me, created, false));
  // A late joiner sees what the room kept, in the order it was sent.
  for (const auto& e : room.cachedEvents)
    if (e.to != Receivers::kMaster || room.master == number) relay_.Deliver(room, me, e.frame);
  for (const auto& b : room.bufferedCalls)
    if (b.to != Receivers::kMaster) relay_.Deliver(room, me, b.frame);
}

// Both ties are cut before Lose, so a loss reported for the old connection finds no room in
// ConnectionLost and cannot mark the reseated member away.
void Membership::DropStaleConnection(Member& m) {
  if (!m.conn) return;
  const ConnId old = *m.conn;
  m.conn.reset();
  if (Conn* oc = conns_.Find(old)) oc->room.clear();
  conns_.Lose(old, true);
}

void Membership::Reseat(ConnId id, Conn& c, Room& room, Member& m) {
  DropStaleConnection(m);
  m.conn = id;
  // A hello without a nickname keeps the one the seat already had.
  if (!c.hello.nickname.empty()) m.nickname = StampedNickname(c.hello.nickname, m.playerId);
  c.room = room.name;
  c.member = m.number;
}

void Membership::Rejoin(ConnId id, Conn& c, Room& room, Member& m,
                        std::optional<std::uint32_t> received) {
  // Worked out before the stale connection is dropped, because that clears m.conn. With 50 sent,
  // 42 of them before the loss, and no count from the device, 42 count as read and 8 are owed.
  const std::uint32_t read = received.value_or(m.conn ? m.sent : m.sentAtLoss);
  DropStaleConnection(m);
  // The device read more than was sent (not this seat's count), or missed frames no
  // longer kept: resuming would lose or repeat frames, so the seat goes.
  if (read > m.sent || m.sent - read > m.kept.size()) {
    spdlog::info("rooms: member {} of {} read {} of {} frames, {} kept; rejoin refused", m.number,
                 Printable(room.name), read, m.sent, m.kept.size());
    ctx_.Refuse(id, Type(received ? ClientType::kHello : ClientType::kJoinRoom),
                ErrorCode::kRejoinRefused, "too much was missed; join again");
    // Destroys the member that m refers to, so nothing may use m afterwards.
    RemoveMember(room, m.number);
    return;
  }
  Reseat(id, c, room, m);
  ctx_.Answer(id, JoinedFrame(room, m, false, true));
  // Numbering starts again after this Joined: the unread frames are the first ones.
  const std::deque<SharedBytes> unread(m.kept.end() - static_cast<std::ptrdiff_t>(m.sent - read),
                                       m.kept.end());
  relay_.Renumber(m);
  for (const auto& f : unread) relay_.Deliver(room, m, f);
  const auto back = Frame(MemberJoined{MemberInfo{m.number, true, m.nickname}});
  relay_.Fan(room, m.number, Receivers::kOthers, back);
  relay_.Replay(room, back);
  paid_.Referee(room, [&](TableReferee& r) { r.OnMemberJoined(m.number, RefereeNickname(m)); });
}

void Membership::RejoinByTicket(ConnId id, Conn& c) {
  auto t = tickets_.find(c.hello.rejoinTicket);
  Room* room = t == tickets_.end() ? nullptr : ctx_.store.Find(t->second.first);
  Member* m = nullptr;
  if (room != nullptr) {
    auto it = room->members.find(t->second.second);
    // The ticket alone does not give the seat back: the hello must also name the player who holds
    // it.
    if (it != room->members.end() && it->second.playerId == c.hello.playerId) m = &it->second;
  }
  if (m == nullptr) {
    ctx_.Refuse(id, Type(ClientType::kHello), ErrorCode::kRejoinRefused,
                "the seat is gone; join again");
    return;
  }
  Rejoin(id, c, *room, *m, c.hello.received);
}

void Membership::OnLeave(ConnId id, Conn& c) {
  Room* room = RoomOf(c);
  if (room == nullptr)
    return ctx_.Refuse(id, Type(ClientType::kLeaveRoom), ErrorCode::kNotInRoom, "");
  const std::uint16_t member = c.member;
  // Cleared here because RemoveMember does so only through the member's conn, which is reset
  // below.
  c.room.clear();
  c.member = 0;
  room->members.at(member).conn.reset();  // the leaver hears no more of this room
  RemoveMember(*room, member);
  ctx_.Answer(id, Left{});
}

void Membership::RemoveMember(Room& room, std::uint16_t number) {
  auto it = room.members.find(number);
  if (it == room.members.end()) return;
  // Taken out of the map before anything is sent, so MemberLeft goes to those who stay, while the
  // ticket, nickname and player id remain usable below.
  Member gone = std::move(it->second);
  room.members.erase(it);
  relay_.ForgetKept(gone);
  tickets_.erase(gone.ticket);
  if (gone.conn) {
    if (Conn* c = conns_.Find(*gone.conn)) {
      c->room.clear();
      c->member = 0;
    }
  }
  if (room.flags & kFlagCleanupOnLeave) {
    auto bySender = [number](const StoredMessage& s) { return s.sender == number; };
    std::erase_if(room.cachedEvents, bySender);
    std::erase_if(room.bufferedCalls, bySender);
  }
  paid_.Note(room, number, "left", gone.playerId);
  const auto left = Frame(MemberLeft{number, gone.nickname});
  relay_.Fan(room, 0, Receivers::kAll, left);
  relay_.Replay(room, left);
  const std::int64_t now = ctx_.Now();
  paid_.Referee(room, [&](TableReferee& r) { r.OnMemberLeft(now, number); });
  // The lowest number present; a removal above may already have switched it.
  const std::uint16_t lowest = room.members.empty() ? 0 : room.members.begin()->first;
  if (room.master != lowest) {
    room.master = lowest;
    if (lowest != 0) {
      const auto switched = Frame(MasterSwitched{lowest});
      relay_.Fan(room, 0, Receivers::kAll, switched);
      relay_.Replay(room, switched);
      paid_.Referee(room, [&](TableReferee& r) { r.OnMasterSwitched(now, lowest); });
    }
  }
  if (room.members.empty()) {
    room.emptySinceMs = ctx_.Now();
    paid_.Emptied(room);
  }
}

void Membership::ConnectionLost(ConnId id, const Conn& c) {
  Room* room = RoomOf(c);
  if (room == nullptr) return;
  auto m = room->members.find(c.member);
  // A loss of a connection the seat no longer uses changes nothing.
  if (m == room->members.end() || m->second.conn != id) return;
  m->second.conn.reset();
  m->second.awaySinceMs = ctx_.Now();
  // Rejoin takes this as the read count when the device gives none; sent itself may move on while
  // the member is away.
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
    if (n != c.member && other.conn) ctx_.outbox.Send(*other.conn, away);
}

void Membership::Expel(ConnId id, const Conn& c) {
  Room* room = RoomOf(c);
  // Room and number are taken before Lose, since c describes the connection being closed. The seat
  // goes at once, whatever the room's memberTtlMs.
  const std::uint16_t member = c.member;
  conns_.Lose(id, true);
  if (room != nullptr && room->members.count(member)) RemoveMember(*room, member);
}

std::vector<std::string> Membership::Tick() {
  const std::int64_t now = ctx_.Now();
  std::vector<std::string> empty;
  ctx_.store.ForEach([&](Room& room) {
    // Collected first, because RemoveMember erases from the map being walked.
    std::vector<std::uint16_t> expired;
    for (const auto& [n, m] : room.members)
      if (!m.conn && now - m.awaySinceMs >= room.memberTtlMs) expired.push_back(n);
    for (const std::uint16_t n : expired) RemoveMember(room, n);
    if (room.members.empty() && now - room.emptySinceMs >= room.emptyTtlMs)
      empty.push_back(room.name);
    return true;
  });
  return empty;
}

}  // namespace rooms
