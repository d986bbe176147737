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

std::string Payload(cricket::CricketMessage m) { return cricket::FormatPayload(m); }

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
  Room::Cricket* t = room->cricket.get();
  if (t == nullptr || room->ended || !t->match.Running() || t->ball == 0 || f.ball != t->ball)
    return ctx_.Refuse(id, type, ErrorCode::kChoiceRefused, "that ball is not open");
  auto seat = std::find(room->seats.begin(), room->seats.end(), c.hello.playerId);
  if (seat == room->seats.end())
    return ctx_.Refuse(id, type, ErrorCode::kSeatTaken, "no seat of yours at this table");
  const int index = static_cast<int>(seat - room->seats.begin());
  const cricket::Refusal why = t->match.CheckChoice(index, f.number);
  if (why != cricket::Refusal::kNone)
    return ctx_.Refuse(id, type, ErrorCode::kChoiceRefused, std::string(cricket::RefusalText(why)));
  // Sealed until the close; a later number for the same ball replaces it. Not in the record
  // yet either: a player may read the record while the ball is open.
  t->chosen[static_cast<std::size_t>(index)] = f.number;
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
    room.cricket = std::make_unique<Room::Cricket>();
    Room::Cricket& t = *room.cricket;
    t.seed = room.dice->SeedWord();
    const int toss = cricket::TossSeat(t.seed);
    t.match.Toss(toss);
    t.nextAtMs = now + kTossToBall;
    cricket::CricketMessage m;
    m.call = cricket::CricketCall::kStartGameForAll;
    m.seat = toss;
    Send(room, std::string(cricket::CallName(m.call)), Payload(m));
    return;
  }
  Room::Cricket& t = *room.cricket;
  if (room.ended || !t.match.Running()) return;
  // A person's seat whose member is gone for good forfeits: no ball opens without it.
  for (int seat = 0; seat < 2; ++seat) {
    const std::string& holder = room.seats[static_cast<std::size_t>(seat)];
    if (IsComputerSeat(holder)) continue;
    const bool here = std::any_of(room.members.begin(), room.members.end(),
                                  [&](const auto& e) { return e.second.playerId == holder; });
    if (!here) {
      t.match.Forfeit(seat);
      t.ball = 0;
      return;
    }
  }
  if (t.ball == 0) {
    if (now < t.nextAtMs) return;
    t.ball = t.match.BallsPlayed() + 1;
    t.chosen = {};
    t.closeAtMs = now + kBallClock;
    cricket::CricketMessage m;
    m.call = cricket::CricketCall::kNextBall;
    m.ball = t.ball;
    Send(room, std::string(cricket::CallName(m.call)), Payload(m));
  } else if (now >= t.closeAtMs) {
    Close(room);
  }
}

void CricketTable::Close(Room& room) {
  Room::Cricket& t = *room.cricket;
  for (int seat = 0; seat < 2; ++seat)
    if (IsComputerSeat(room.seats[static_cast<std::size_t>(seat)]))
      t.chosen[static_cast<std::size_t>(seat)] =
          cricket::ComputerNumber(t.seed, t.ball, t.match.UsesOf(seat));
  auto outcome = t.match.ResolveBall(t.chosen[0], t.chosen[1]);
  if (!outcome) {
    // Every number was checked against this same state; nothing chosen is always allowed.
    t.chosen = {};
    outcome = t.match.ResolveBall(0, 0);
  }
  cricket::CricketMessage m;
  m.call = cricket::CricketCall::kShowResult;
  m.ball = t.ball;
  m.numbers = t.chosen;
  t.ball = 0;
  const std::int64_t pause =
      outcome && outcome->inningsOver
          ? (outcome->out ? kSwitchAfterOut : kSwitchAfterSix) + kResultToBall
          : kResultToBall;
  t.nextAtMs = ctx_.Now() + pause;
  Send(room, std::string(cricket::CallName(m.call)), Payload(m));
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
