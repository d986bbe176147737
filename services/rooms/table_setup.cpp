// Properties, flags and the table set-up rules.
#include "rooms/table_setup.h"

#include <algorithm>

#include "rooms/membership.h"
#include "rooms/paid_table.h"
#include "rooms/room_relay.h"
#include "rooms/table_keys.h"

namespace rooms {
namespace {

bool KnownTableKind(const std::string& kind) {
  return kind == "menu" || kind == "private" || kind == "contest" || kind == "challenge" ||
         kind == "league" || kind == "tournament";
}

}  // namespace

void ApplyProperties(Room& room, const std::vector<Property>& props) {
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

TableSetup::TableSetup(ServiceContext& ctx, Membership& members, RoomRelay& relay, PaidTable& paid)
    : ctx_(ctx), members_(members), relay_(relay), paid_(paid) {}

std::optional<std::string> TableSetup::CheckProperties(const Room* room,
                                                       const std::vector<Property>& props,
                                                       bool creating) const {
  std::size_t bytes = 0;
  std::size_t count = 0;  // the members' own: the service's keys always fit beside them
  if (room != nullptr)
    for (const auto& p : room->properties) {
      bytes += p.key.size() + p.value.size();
      if (!ServiceProperty(p.key)) ++count;
    }
  for (const auto& p : props) {
    if (p.key.empty() || p.key.size() > ctx_.limits.maxNameBytes) return "property key length";
    if (ServiceProperty(p.key)) return "property set by the service only";
    if (p.key == kTableKindKey && !KnownTableKind(p.value)) return "unknown table kind";
    // A tournament table is refereed from its start: it is one when the room is made.
    if (p.key == kTableKindKey && !creating &&
        (p.value == "tournament" ||
         (room != nullptr && room->FindProperty(kTableKindKey) != nullptr &&
          room->FindProperty(kTableKindKey)->value == "tournament")))
      return "a tournament table is one from its creation";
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
  if (count + kServiceProperties > kMaxProperties) return "too many properties";
  if (bytes > ctx_.limits.maxPropertyBytes) return "properties too large";
  return std::nullopt;
}

void TableSetup::OnSetProperties(ConnId id, Conn& c, const SetProperties& f) {
  const std::uint8_t type = Type(ClientType::kSetProperties);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (auto bad = CheckProperties(room, f.properties, false))
    return ctx_.Refuse(id, type, ErrorCode::kBadProperty, *bad);
  // What the devices, the referee and the session set the table up from is the master's
  // (or the creator's) to set; another member could otherwise feed the referee and the
  // session another table than the devices play.
  for (const auto& p : f.properties)
    if (DefinesTable(p.key) && c.member != room->master && c.member != room->creator)
      return ctx_.Refuse(id, type, ErrorCode::kNotMaster, "only the master sets up the table");
  if (room->dice) {
    // Nor can it move under them: the shared seed is set once (a room made without one gets
    // it from the master as the game starts); the rest stays once the session is opening
    // or open.
    for (const auto& p : f.properties) {
      if (p.key == kSharedSeedKey) {
        if (room->FindProperty(p.key))
          return ctx_.Refuse(id, type, ErrorCode::kBadProperty, "the seed is set once");
      } else if ((DefinesTable(p.key) || p.key == kSecondPrizeKey) &&
                 room->session != Room::Session::kNone) {
        return ctx_.Refuse(id, type, ErrorCode::kBadProperty, "fixed once the table starts");
      }
    }
  }
  ApplyProperties(*room, f.properties);
  relay_.Fan(*room, 0, Receivers::kAll, Frame(PropertiesChanged{c.member, f.properties}));
  paid_.Referee(*room, [&](TableReferee& r) {
    for (const auto& p : f.properties) r.OnProperty(p.key, p.value);
  });
}

void TableSetup::OnSetFlags(ConnId id, Conn& c, const SetFlags& f) {
  Room* room = members_.RoomOf(c);
  if (room == nullptr)
    return ctx_.Refuse(id, Type(ClientType::kSetFlags), ErrorCode::kNotInRoom, "join a room first");
  room->flags = static_cast<std::uint8_t>((room->flags & kFlagCleanupOnLeave) |
                                          (f.flags & (kFlagOpen | kFlagVisible)));
  relay_.Fan(*room, 0, Receivers::kAll, Frame(FlagsChanged{c.member, room->flags}));
}

}  // namespace rooms
