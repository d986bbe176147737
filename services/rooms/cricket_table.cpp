// The service's toss, balls and sealed numbers at a paid hand-cricket table.
#include "rooms/cricket_table.h"

#include <algorithm>

#include "cricket/cricket_messages.h"
#include "rooms/membership.h"
#include "rooms/paid_table.h"
#include "rooms/room_relay.h"
#include "rooms/table_keys.h"

namespace rooms {
namespace {

bool IsComputerSeat(const std::string& id) { return id.rfind("_BOT", 0) == 0; }

}  // namespace

CricketTable::CricketTable(ServiceContext& ctx, Membership& members, RoomRelay& relay,
                           PaidTable& paid)
    : ctx_(ctx), members_(members), relay_(relay), paid_(paid) {}

bool CricketTable::IsCricket(const Room& room) {
  if (!room.dice) return false;
  const Property* m = room.FindProperty(kMatchKey);
  return m != nullptr && m->value.rfind("HandCricket", 0) == 0;
}

bool CricketTable::IsTableCall(const std::string& method) {
  using cricket::CricketCall;
  for (const CricketCall call : {CricketCall::kStartGameForAll, CricketCall::kNextBall,
                                 CricketCall::kReceiveData, CricketCall::kShowResult})
    if (method == cricket::CallName(call)) return true;
  return false;
}

void CricketTable::OnChoice(ConnId id, Conn& c, const CricketChoice& f) {
  const std::uint8_t type = Type(ClientType::kCricketChoice);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (!IsCricket(*room))
    return ctx_.Refuse(id, type, ErrorCode::kNotPaidTable, "devices share numbers at this table");
  cricket::CricketAuthority* t = room->cricket.get();
  if (t == nullptr || room->ended || t->OpenBall() == 0 || f.ball != t->OpenBall())
    return ctx_.Refuse(id, type, ErrorCode::kChoiceRefused, "that ball is not open");
  auto seat = std::find(room->seats.begin(), room->seats.end(), c.hello.playerId);
  if (seat == room->seats.end())
    return ctx_.Refuse(id, type, ErrorCode::kSeatTaken, "no seat of yours at this table");
  // Sealed until the close; a later number for the same ball replaces it. Not in the record
  // yet either: a player may read the record while the ball is open.
  cricket::Refusal why = cricket::Refusal::kNone;
  const int index = static_cast<int>(seat - room->seats.begin());
  switch (t->Choose(index, f.ball, f.number, &why)) {
    case cricket::CricketAuthority::Choice::kKept:
      return;
    case cricket::CricketAuthority::Choice::kNotOpen:
      return ctx_.Refuse(id, type, ErrorCode::kChoiceRefused, "that ball is not open");
    case cricket::CricketAuthority::Choice::kRefused:
      return ctx_.Refuse(id, type, ErrorCode::kChoiceRefused,
                         std::string(cricket::RefusalText(why)));
  }
}

void CricketTable::Tick() {
  std::vector<std::string> tables;
  ctx_.store.ForEach([&](Room& room) {
    if (IsCricket(room)) tables.push_back(room.name);
    return true;
  });
  for (const auto& name : tables)
    if (Room* room = ctx_.store.Find(name)) Step(*room);
}

void CricketTable::Step(Room& room) {
  const std::int64_t now = ctx_.Now();
  if (!room.cricket) {
    // The relayed start fixed the seats (with a backend: once every stake was charged).
    if (room.ended || room.seats.size() != 2) return;
    room.cricket = std::make_unique<cricket::CricketAuthority>(
        room.dice->SeedWord(),
        std::array<bool, 2>{IsComputerSeat(room.seats[0]), IsComputerSeat(room.seats[1])}, now,
        cricket::CricketAuthority::Timing::Paced(ctx_.limits.cricketPace));
    const auto& toss = room.cricket->Toss();
    Send(room, toss.method, toss.payload);
    return;
  }
  cricket::CricketAuthority& t = *room.cricket;
  if (room.ended || !t.Match().Running()) return;
  // A person's seat whose member is gone for good forfeits: no ball opens without it. One
  // that is only away keeps its seat and chooses none meanwhile.
  for (int seat = 0; seat < 2; ++seat) {
    const std::string& holder = room.seats[static_cast<std::size_t>(seat)];
    if (IsComputerSeat(holder)) continue;
    const bool here = std::any_of(room.members.begin(), room.members.end(),
                                  [&](const auto& e) { return e.second.playerId == holder; });
    if (!here) {
      t.Forfeit(seat);
      return;
    }
  }
  if (auto send = t.Step(now)) Send(room, send->method, send->payload);
}

void CricketTable::Send(Room& room, const std::string& method, const std::string& payload) {
  const auto frame = Frame(CallDelivery{0, method, payload});
  paid_.Note(room, 0, "call", method + ":" + payload);
  relay_.Fan(room, 0, Receivers::kAll, frame);
  relay_.Replay(room, frame);
  const std::int64_t now = ctx_.Now();
  paid_.Referee(room, [&](TableReferee& r) { r.OnMessage(now, 0, 0, method, payload); });
}

}  // namespace rooms
