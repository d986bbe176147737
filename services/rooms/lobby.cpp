// The lobby: room lists, random join, create and join by name.
#include "rooms/lobby.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "rooms/membership.h"
#include "rooms/paid_table.h"
#include "rooms/remote_lobby.h"
#include "rooms/table_keys.h"
#include "rooms/table_setup.h"

namespace rooms {

// Lets connections list, enter and create rooms, and keeps the count of live rooms per creator
// address. Joins and creation are checked against the local store, then handed to Membership for
// the seating. When a remote lobby is set, what this node lacks is asked of the others, and a name
// the client chose is claimed before Make builds the room. Make raises the address count and
// RoomGone lowers it, so each room made needs exactly one RoomGone. ListingOf copies what a list
// shows of one room.
RoomListing ListingOf(const Room& room, bool listedOnly) {
  RoomListing l;
  l.name = room.name;
  l.members = static_cast<std::uint8_t>(room.members.size());
  l.maxMembers = room.maxMembers;
  l.flags = room.flags;
  for (const auto& p : room.properties)
    if (!listedOnly || p.listed) l.properties.push_back(p);
  return l;
}

Lobby::Lobby(ServiceContext& ctx, Membership& members, TableSetup& setup, PaidTable& paid)
    : ctx_(ctx), members_(members), setup_(setup), paid_(paid) {}

void Lobby::OnRoomList(ConnId id) {
  RoomList list;
  ctx_.store.ForEach([&](Room& room) {
    // Returning true moves on to the next room. Only the visible flag and the members are tested,
    // so a closed room is still listed.
    if (!(room.flags & kFlagVisible) || room.members.empty()) return true;
    list.rooms.push_back(ListingOf(room, true));
    // Tested after the push: with a limit of 3, the third room makes 3 < 3 false and the walk
    // ends.
    return list.rooms.size() < ctx_.limits.maxListed;
  });
  // This node's rooms come first; those of the other nodes only fill the space left under the same
  // limit.
  if (remote_ != nullptr)
    for (const auto& l : remote_->OthersListed()) {
      if (list.rooms.size() >= ctx_.limits.maxListed) break;
      list.rooms.push_back(l);
    }
  ctx_.Answer(id, list);
}

void Lobby::OnJoinRandom(ConnId id, Conn& c, const JoinRandom& f) {
  const std::uint8_t type = Type(ClientType::kJoinRandom);
  if (!c.room.empty()) return ctx_.Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* found = nullptr;
  ctx_.store.ForEach([&](Room& room) {
    if (!(room.flags & kFlagOpen) || !(room.flags & kFlagVisible) || room.members.empty() ||
        room.members.size() >= room.maxMembers)
      return true;
    for (const auto& [n, m] : room.members)
      if (m.playerId == c.hello.playerId) return true;  // never a second seat at one table
    // Every expected property must be present with exactly the same value. A request that expects
    // nothing matches any room that got this far.
    for (const auto& want : f.expected) {
      const Property* have = room.FindProperty(want.key);
      if (have == nullptr || have->value != want.value) return true;
    }
    // The first room that passes is taken; there is no ranking by how full it is.
    found = &room;
    return false;
  });
  if (found == nullptr && remote_ != nullptr) return remote_->JoinRandomElsewhere(id, f);
  if (found == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNoRoom, "no room");
  members_.Enter(id, c, *found, false);
}

// Draws random bytes until their hex form is free in the local store. The 8 bytes Make asks for
// give 16 characters.
std::string Lobby::NewName(std::size_t bytes) {
  for (;;) {
    std::vector<std::uint8_t> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string name = DiceAuthority::Hex(raw.data(), raw.size());
    if (ctx_.store.Find(name) == nullptr) return name;
  }
}

void Lobby::OnCreate(ConnId id, Conn& c, const CreateRoom& f) {
  const std::uint8_t type = Type(ClientType::kCreateRoom);
  const Limits& limits = ctx_.limits;
  if (!c.room.empty()) return ctx_.Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  if (f.name.size() > limits.maxNameBytes)
    return ctx_.Refuse(id, type, ErrorCode::kBadName, "room name too long");
  // An empty name skips this test: it asks the service to choose one, which Make does.
  if (!f.name.empty() && ctx_.store.Find(f.name) != nullptr)
    return ctx_.Refuse(id, type, ErrorCode::kNameTaken, "a room has that name");
  if (roomsByAddress_[c.address] >= limits.roomsPerAddress || ctx_.store.Count() >= limits.maxRooms)
    return ctx_.Refuse(id, type, ErrorCode::kTooManyRooms, "too many rooms");
  if (auto bad = setup_.CheckProperties(nullptr, f.properties, true))
    return ctx_.Refuse(id, type, ErrorCode::kBadProperty, *bad);
  // A name the client chose must be free on every node; the service's own names are
  // random enough not to ask.
  if (remote_ != nullptr && !f.name.empty())
    return remote_->ClaimThenCreate(id, f.name, [this, id, f](Conn& again) {
      // The claim's answer arrives later, so a room of that name may have appeared here meanwhile.
      // The request is captured by value and the connection comes in again as a parameter, because
      // the references OnCreate was given may no longer hold by then.
      if (ctx_.store.Find(f.name) != nullptr)
        return ctx_.Refuse(id, Type(ClientType::kCreateRoom), ErrorCode::kNameTaken,
                           "a room has that name");
      Make(id, again, f);
    });
  Make(id, c, f);
}

void Lobby::Make(ConnId id, Conn& c, const CreateRoom& f) {
  const Limits& limits = ctx_.limits;
  const std::uint8_t type = Type(ClientType::kCreateRoom);
  // Checked again: a claim's answer comes later.
  if (roomsByAddress_[c.address] >= limits.roomsPerAddress ||
      ctx_.store.Count() >= limits.maxRooms) {
    // The name was claimed for a room that will not be made, so the claim is given back.
    if (remote_ != nullptr && !f.name.empty()) remote_->Release(f.name);
    return ctx_.Refuse(id, type, ErrorCode::kTooManyRooms, "too many rooms");
  }
  auto room = std::make_unique<Room>();
  room->name = f.name.empty() ? NewName(8) : f.name;
  // Zero asks for the service's maximum. With a limit of 4, a request for 0 gives 4, 2 gives 2 and
  // 9 gives 4.
  room->maxMembers =
      f.maxMembers == 0 ? limits.maxMembers : std::min(f.maxMembers, limits.maxMembers);
  // Keeps the three flags a client may set and drops any other bit it sent.
  room->flags = f.flags & (kFlagOpen | kFlagVisible | kFlagCleanupOnLeave);
  // Zero takes the default, which is not capped here; anything else is cut to maxTtlMs. With a
  // maximum of 60000, a request for 90000 gives 60000.
  auto ttl = [&limits](std::uint32_t asked, std::int64_t fallback) {
    return asked == 0 ? fallback : std::min<std::int64_t>(asked, limits.maxTtlMs);
  };
  room->memberTtlMs = ttl(f.memberTtlMs, limits.defaultMemberTtlMs);
  room->emptyTtlMs = ttl(f.emptyTtlMs, limits.defaultEmptyTtlMs);
  room->creatorAddress = c.address;
  room->creator = room->nextNumber;  // the first member to enter
  room->namedByService = f.name.empty();
  ApplyProperties(*room, f.properties);
  // The store owns the room from here and `room` is null after the move, so the rest works through
  // `r`.
  Room& r = ctx_.store.Add(std::move(room));
  ++roomsByAddress_[c.address];
  // A positive fee or the tournament kind makes a paid table; a fee that does not parse counts as
  // 0. This is settled before Enter, so the first member already enters a paid room.
  const Property* fee = r.FindProperty(kFeeKey);
  const Property* kind = r.FindProperty(kTableKindKey);
  if ((fee != nullptr && ParseInt(fee->value).value_or(0) > 0) ||
      (kind != nullptr && kind->value == kTournamentKind))
    paid_.MakePaid(r);
  members_.Enter(id, c, r, true);
}

void Lobby::OnJoin(ConnId id, Conn& c, const JoinRoom& f) {
  const std::uint8_t type = Type(ClientType::kJoinRoom);
  // A connection that is still in a room is not sent to the other nodes: it falls through to
  // EnterNamed, which refuses it.
  if (remote_ != nullptr && c.room.empty() && ctx_.store.Find(f.name) == nullptr)
    return remote_->JoinElsewhere(id, f.name, type);
  EnterNamed(id, c, f.name, type);
}

void Lobby::EnterNamed(ConnId id, Conn& c, const std::string& name, std::uint8_t type) {
  if (!c.room.empty()) return ctx_.Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* room = ctx_.store.Find(name);
  if (room == nullptr)
    return ctx_.Refuse(id, type, ErrorCode::kRoomNotFound, "Game does not exist");
  // A player holds one seat: joining a room it is still a member of (a restarted app
  // that lost its ticket) takes that seat back, even in a closed or full room.
  for (auto& [n, m] : room->members)
    if (m.playerId == c.hello.playerId) return members_.Rejoin(id, c, *room, m, std::nullopt);
  if (!(room->flags & kFlagOpen))
    return ctx_.Refuse(id, type, ErrorCode::kRoomClosed, "Game closed");
  if (room->members.size() >= room->maxMembers)
    return ctx_.Refuse(id, type, ErrorCode::kRoomFull, "Game full");
  members_.Enter(id, c, *room, false);
}

void Lobby::RoomGone(const Room& room) {
  // The entry goes at zero, so the map does not keep addresses without rooms. A second call for
  // the same room would break the count: the size is unsigned, and taking 1 from 0 wraps to the
  // largest value.
  if (--roomsByAddress_[room.creatorAddress] == 0) roomsByAddress_.erase(room.creatorAddress);
}

}  // namespace rooms
