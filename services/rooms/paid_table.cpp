// The paid table: dice and seed, seats, the game session, the record and the referee.
#include "rooms/paid_table.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "rooms/cricket_table.h"
#include "rooms/membership.h"
#include "rooms/room_relay.h"
#include "rooms/table_keys.h"
#include "rooms/table_setup.h"

namespace rooms {
namespace {

// Runs the money side of a room: secret dice, a backend session and a referee that decides the
// places. MakePaid publishes only the seed's hash, HoldStart keeps the start back while
// OpenSession asks the backend, and SessionOpened relays it once the stakes are settled. Rolls are
// then drawn here and fed to the referee, whose outcome goes through ReportResult into records_,
// apart from the room. The session moves from kNone to kOpening, then to kOpen or back to kNone.
// Tick must run regularly for record retries and renewals, AdvanceReferees for the referee's
// clock.
bool IsComputerSeat(const std::string& id) { return id.rfind("_BOT", 0) == 0; }

}  // namespace

PaidTable::PaidTable(ServiceContext& ctx, Membership& members, RoomRelay& relay)
    : ctx_(ctx), members_(members), relay_(relay) {}

// Notes a slot the master gave to the computer; TableSeats turns the slots into seats when the
// table starts.
void PaidTable::ComputerSlotFilled(Room& room, std::uint16_t sender, const std::string& payload) {
  if (!room.dice || sender != room.master) return;
  int slot = 0;
  // Digits anywhere in the payload are joined into one number: "a3" gives 3, "1,2" gives 12, which
  // is dropped below. The bound on slot stops the growth after three digits, so a long payload
  // cannot overflow.
  for (const char ch : payload)
    if (ch >= '0' && ch <= '9' && slot < 100) slot = slot * 10 + (ch - '0');
  if (slot < 4) room.computerSlots.insert(slot);
}

// True means the start is not to be relayed now: it is held for the session, or was refused. False
// leaves it to the caller, as at an unpaid table, without a backend, or once the session is open.
bool PaidTable::HoldStart(Room& room, std::uint16_t sender, const SendEvent& start) {
  if (!room.dice || ctx_.games == nullptr || room.session == Room::Session::kOpen) return false;
  // A hand-cricket game is one against one: nobody is charged for a table it cannot play.
  if (room.session == Room::Session::kNone && CricketTable::IsCricket(room) &&
      TableSeats(room).size() != 2) {
    auto m = room.members.find(sender);
    if (m != room.members.end() && m->second.conn)
      ctx_.Refuse(*m->second.conn, Type(ClientType::kEvent), ErrorCode::kSessionUnavailable,
                  "a hand-cricket table seats two");
    return true;
  }
  // A start sent again meanwhile waits on the same open.
  if (room.session == Room::Session::kNone) OpenSession(room, sender, start);
  return true;
}

void PaidTable::Started(Room& room) {
  // Without a session (development) the relayed start fixes the seats; with one its open did.
  if (room.dice && ctx_.games == nullptr) room.seats = TableSeats(room);
}

void PaidTable::Emptied(Room& room) {
  // Ending the table puts the seed into the record even when the last player left in mid-game. The
  // check on ended keeps the seed from being revealed twice.
  if (room.dice && !room.ended) EndTable(room);
}

// Dice and record are made together, and later code relies on that: wherever dice is set, record
// is used without a check.
void PaidTable::MakePaid(Room& room) {
  room.dice = std::make_unique<DiceAuthority>(DiceAuthority::FreshSeed());
  std::uint8_t nonce[16];
  randombytes_buf(nonce, sizeof nonce);
  room.sessionNonce = DiceAuthority::Hex(nonce, sizeof nonce);
  room.record = std::make_unique<TableRecord>();
  room.record->room = room.name;
  const Property* fee = room.FindProperty(kFeeKey);
  // A missing fee property and one that is no number both count as 0.
  room.record->entryFee = fee != nullptr ? ParseInt(fee->value).value_or(0) : 0;
  room.record->seedHash = room.dice->SeedHashHex();
  // Covers the members already present; Enter adds the later ones. Leaving does not take a player
  // off this list.
  for (const auto& [n, m] : room.members) room.record->players[n] = m.playerId;
  // The hash goes out before any roll and the seed only in EndTable, so players can check
  // afterwards that the seed was fixed from the beginning.
  Property hash{kSeedHashKey, room.record->seedHash, false};
  ApplyProperties(room, {hash});
  Note(room, 0, "hash", hash.value);
  if (!room.members.empty())
    relay_.Fan(room, 0, Receivers::kAll, Frame(PropertiesChanged{0, {hash}}));
}

void PaidTable::OpenSession(Room& room, std::uint16_t sender, const SendEvent& start) {
  SessionOpenRequest request;
  request.room = room.name;
  // Unique to this open of this room's life; a resend of this open carries it again.
  request.key = room.name + ":" + room.sessionNonce + ":" + std::to_string(room.sessionAttempt + 1);
  room.sessionKey = request.key;
  request.stake = room.record->entryFee;
  const std::vector<std::string> ids = TableSeats(room);
  // Each seat keeps its place in the list, so the seat index in the backend's answer can be looked
  // up in sessionSeats.
  for (const auto& seatId : ids) request.seats.push_back(IsComputerSeat(seatId) ? "" : seatId);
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
  if (CricketTable::IsCricket(room)) request.game = "cricket";
  // Fixed at the moment of the open: members who come or go before the answer do not shift the
  // seat indexes.
  room.sessionSeats = ids;
  // State, held start and attempt are all set before Open is called, so SessionOpened would accept
  // an answer even if it came during that call.
  room.session = Room::Session::kOpening;
  // Framed now with its sender's number, so it can be relayed later even if the sender has left by
  // then.
  room.heldStart =
      StoredMessage{sender, start.to, Frame(EventDelivery{sender, start.code, start.payload})};
  room.heldCode = start.code;
  room.heldPayload = start.payload;
  room.heldCache = start.cache;
  const std::uint32_t attempt = ++room.sessionAttempt;
  Note(room, sender, "open", request.key);
  ctx_.games->Open(request,
                   [this, alive = ctx_.alive, name = room.name, attempt](SessionOpenAnswer a) {
                     if (*alive) SessionOpened(name, attempt, std::move(a));
                   });
}

// Seats in the engines' order: every seat's id sorted as plain text, the computer seats
// being "_BOT<slot>" (after any digit id).
std::vector<std::string> PaidTable::TableSeats(const Room& room) {
  std::vector<std::string> ids;
  // Away members are seated too. The order is by text and not by value: ids "9" and "10" with
  // computer slot 2 give "10", "9", "_BOT2".
  for (const auto& [n, m] : room.members) ids.push_back(m.playerId);
  for (const int slot : room.computerSlots) ids.push_back("_BOT" + std::to_string(slot));
  std::sort(ids.begin(), ids.end());
  return ids;
}

void PaidTable::SessionOpened(const std::string& name, std::uint32_t attempt,
                              SessionOpenAnswer answer) {
  Room* room = ctx_.store.Find(name);
  // The answer counts only for the very open the room is still waiting on. A late or repeated one
  // must not change the session.
  if (room == nullptr || room->sessionAttempt != attempt ||
      room->session != Room::Session::kOpening) {
    if (answer.outcome == SessionOpenAnswer::Outcome::kOpened)
      spdlog::warn("rooms: session {} opened for a room that is gone; it will be void", answer.gs);
    return;
  }
  switch (answer.outcome) {
    case SessionOpenAnswer::Outcome::kOpened: {
      // Set first, because StartReferee does nothing unless the session is open.
      room->session = Room::Session::kOpen;
      room->gs = answer.gs;
      room->renewedMs = ctx_.Now();
      const std::vector<Property> props = {
          Property{kSessionKey, answer.gs, false},
          Property{kFirstPrizeKey, std::to_string(answer.firstPrize), false},
          Property{kSecondPrizeKey, std::to_string(answer.secondPrize), false}};
      // The order matters: devices get the session and prizes before the start, RelayHeldStart
      // then fixes the seats that rolls are checked against, and the referee is made last from the
      // finished properties and seats.
      ApplyProperties(*room, props);
      Note(*room, 0, "session", answer.gs);
      relay_.Fan(*room, 0, Receivers::kAll, Frame(PropertiesChanged{0, props}));
      RelayHeldStart(*room);
      StartReferee(*room);
      return;
    }
    case SessionOpenAnswer::Outcome::kCannotPay: {
      // Back to kNone with no held start, so the remaining members can start again under a new
      // key.
      room->session = Room::Session::kNone;
      room->heldStart.reset();
      // The seat as the open named it: the member with that player id, if still here.
      if (answer.seat < 0 || static_cast<std::size_t>(answer.seat) >= room->sessionSeats.size())
        return;
      const std::string& player = room->sessionSeats[answer.seat];
      auto poor = std::find_if(room->members.begin(), room->members.end(),
                               [&](const auto& e) { return e.second.playerId == player; });
      // The player may have left while the open was pending; then there is nobody to remove.
      if (poor == room->members.end()) return;
      const std::uint16_t number = poor->first;
      Member& m = room->members.at(number);
      // Told before the removal, which unties the connection from the room and destroys the member
      // m refers to.
      if (m.conn)
        ctx_.Refuse(*m.conn, Type(ClientType::kEvent), ErrorCode::kInsufficientBalance,
                    "Insufficient Balance");
      members_.RemoveMember(*room, number);
      return;
    }
    case SessionOpenAnswer::Outcome::kFailed: {
      room->session = Room::Session::kNone;
      // Read before heldStart is cleared. 0 belongs to no member, so the lookup below then finds
      // nobody to tell.
      const std::uint16_t sender = room->heldStart ? room->heldStart->sender : 0;
      room->heldStart.reset();
      auto m = room->members.find(sender);
      if (m != room->members.end() && m->second.conn)
        ctx_.Refuse(*m->second.conn, Type(ClientType::kEvent), ErrorCode::kSessionUnavailable,
                    "the game could not be started; try again");
      return;
    }
  }
}

void PaidTable::RelayHeldStart(Room& room) {
  if (!room.heldStart) return;
  StoredMessage start = std::move(*room.heldStart);
  room.heldStart.reset();
  // Cached events and buffered calls share one limit. When it is reached the start still goes to
  // those present, but is not kept for late joiners.
  if (room.heldCache &&
      room.cachedEvents.size() + room.bufferedCalls.size() < ctx_.limits.maxCached)
    room.cachedEvents.push_back(start);
  Note(room, start.sender, "event", std::to_string(room.heldCode) + ":" + room.heldPayload);
  relay_.Fan(room, start.sender, start.to, start.frame);
  relay_.RestartReplay(room);
  // Until this is set, NotItsSeat refuses every roll at a table with a backend.
  room.seats = room.sessionSeats;
}

// Gives the room at most one referee, and none once a result is reported.
void PaidTable::StartReferee(Room& room) {
  if (!ctx_.makeReferee || room.referee || room.resultReported ||
      room.session != Room::Session::kOpen)
    return;
  RefereeTable table;
  table.room = room.name;
  table.seats = room.sessionSeats;
  for (const auto& p : room.properties) table.properties[p.key] = p.value;
  for (const auto& [n, m] : room.members) table.members[n] = RefereeNickname(m);
  table.master = room.master;
  table.nowMs = ctx_.Now();
  // A referee that cannot be made does not stop the game: the start has already gone out, and
  // Referee does nothing while there is none.
  try {
    room.referee = ctx_.makeReferee(table);
  } catch (const std::exception& e) {
    spdlog::error("rooms: no referee for {}: {}", Printable(room.name), e.what());
  }
}

// Hands one happening to the referee and asks at once whether the game is now decided. Callers
// need not check for a referee, as a room without one is skipped.
void PaidTable::Referee(Room& room, const std::function<void(TableReferee&)>& feed) {
  if (!room.referee) return;
  std::optional<TableReferee::Outcome> outcome;
  try {
    feed(*room.referee);
    outcome = room.referee->Result();
  } catch (const std::exception& e) {
    spdlog::error("rooms: the referee of {} failed ({}); its session is left to the backend",
                  Printable(room.name), e.what());
    // A referee that threw is not asked again, since its state can no longer be relied on. Play at
    // the table goes on.
    room.referee.reset();
    return;
  }
  if (!outcome) return;
  // Dropped before the outcome is used, so nothing more is fed to a referee that has decided. The
  // outcome is a copy and outlives it.
  room.referee.reset();
  // Places must name every seat of the session once; anything else is the referee's fault.
  std::vector<int> sorted = outcome->places;
  std::sort(sorted.begin(), sorted.end());
  // Sorted places must read 0, 1, 2 and so on. For three seats {2, 0, 1} passes, while {0, 0, 1}
  // fails at index 1 and {0, 1} fails on its size.
  bool permutation = sorted.size() == room.sessionSeats.size();
  for (std::size_t i = 0; permutation && i < sorted.size(); ++i)
    permutation = sorted[i] == static_cast<int>(i);
  if (!permutation) {
    spdlog::error("rooms: the referee of {} gave places that are no permutation of its seats",
                  Printable(room.name));
    return;
  }
  Note(room, 0, "referee", "");
  ReportResult(room.name, std::move(outcome->places), std::move(outcome->points), outcome->tie);
}

// Accepts one result per session. False means nothing was changed: no such room, no backend, no
// open session, or a result already reported.
bool PaidTable::ReportResult(const std::string& name, std::vector<int> places,
                             std::vector<std::int64_t> points, bool tie) {
  Room* room = ctx_.store.Find(name);
  if (room == nullptr || ctx_.games == nullptr || room->session != Room::Session::kOpen ||
      room->resultReported)
    return false;
  room->resultReported = true;
  room->referee.reset();
  // Must come before the request is built, because EndTable is what fills in record->seed.
  if (!room->ended) EndTable(*room);
  SessionRecordRequest request{room->gs, std::move(places), std::move(points), room->record->seed,
                               tie};
  Note(*room, 0, "result", room->gs);
  // Keyed by session and not held in the room, so the sending goes on after the room has closed.
  // The first wait after a failed try is 1000 ms.
  records_[room->gs] = PendingRecord{std::move(request), ctx_.Now(), 1000};
  SendRecord(room->gs);
  return true;
}

void PaidTable::SendRecord(const std::string& gs) {
  auto it = records_.find(gs);
  if (it == records_.end() || it->second.nextMs < 0) return;
  // -1 marks a record on its way, which Tick and this method then leave alone. It is set before
  // the call, so that an answer arriving at once can still set the next time.
  it->second.nextMs = -1;
  ctx_.games->Record(it->second.request, [this, alive = ctx_.alive, gs](bool ack, bool refused) {
    if (*alive) RecordAnswered(gs, ack, refused);
  });
}

void PaidTable::RecordAnswered(const std::string& gs, bool acknowledged, bool refused) {
  auto it = records_.find(gs);
  if (it == records_.end()) return;
  if (acknowledged || refused) {
    // A refusal is logged at the backend too; the session is then left to be voided.
    if (refused) spdlog::error("rooms: the backend refused the record of session {}", gs);
    records_.erase(it);
    return;
  }
  // No answer either way means another try, with no limit on their number. The waits are 1, 2, 4,
  // 8 and 16 seconds, then 30 each time.
  it->second.nextMs = ctx_.Now() + it->second.delayMs;
  it->second.delayMs = std::min<std::int64_t>(it->second.delayMs * 2, 30'000);
}

// Does nothing in a room without a record, so callers such as RemoveMember need not ask whether
// the table is paid.
void PaidTable::Note(Room& room, std::uint16_t member, std::string what, std::string detail) {
  if (!room.record) return;
  // A full record keeps its earliest entries and marks that later ones were dropped.
  if (room.record->entries.size() >= ctx_.limits.maxRecordEntries) {
    room.record->truncated = true;
    return;
  }
  room.record->entries.push_back(
      RecordEntry{ctx_.Now(), member, std::move(what), std::move(detail)});
}

// A person's roll is asked for its own seat only and the master's computer roll for a
// computer seat only, by the seats the table's start fixed. The reason when not.
std::optional<std::string> PaidTable::NotItsSeat(Room& room, const Conn& c,
                                                 const RollRequest& f) const {
  if (room.seats.empty()) {
    if (ctx_.games != nullptr) return "the table has not started";
    // Development: devices a tool seated without a start; the first to roll a seat owns it.
    if (f.seat >= 4) return "no such seat";
    // 0 stands for the computer and not for the master's number, so a computer seat stays rollable
    // when the master changes.
    const std::uint16_t owner = f.computer ? 0 : c.member;
    // The check also claims: emplace stores the owner only if the seat is free. If member 3 rolls
    // seat 1 first, a later roll of it by member 5 is refused.
    auto [seat, fresh] = room.seatOwner.emplace(f.seat, owner);
    if (!fresh && seat->second != owner) return "another member rolls for that seat";
    return std::nullopt;
  }
  if (f.seat >= room.seats.size()) return "no such seat";
  const std::string& holder = room.seats[f.seat];
  if (f.computer != IsComputerSeat(holder))
    return f.computer ? "not a computer seat" : "a computer seat is the master's to roll";
  // Compared by player id, so someone who left and came back under a new member number still owns
  // the seat.
  if (!f.computer && holder != c.hello.playerId) return "not your seat";
  return std::nullopt;
}

// Every refusal comes before the draw, so a refused request does not use up a roll.
void PaidTable::OnRoll(ConnId id, Conn& c, const RollRequest& f) {
  const std::uint8_t type = Type(ClientType::kRollRequest);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (!room->dice)
    return ctx_.Refuse(id, type, ErrorCode::kNotPaidTable, "devices roll at this table");
  if (room->ended) return ctx_.Refuse(id, type, ErrorCode::kTableEnded, "the table has ended");
  if (f.computer && c.member != room->master)
    return ctx_.Refuse(id, type, ErrorCode::kNotMaster,
                       "only the master rolls for a computer seat");
  // The asker has not yet received the computer roll drawn last (a new master asking
  // while the old master's roll is on its way): that roll is the turn's; none is drawn.
  if (f.computer && f.computerRolls && *f.computerRolls + 1 == room->computerRolls)
    return ctx_.Refuse(id, type, ErrorCode::kRollOnItsWay, "the last computer roll is on its way");
  if (auto why = NotItsSeat(*room, c, f)) return ctx_.Refuse(id, type, ErrorCode::kSeatTaken, *why);
  // The largest a roll's frame can be ("SyncBotRoll" with "6;255"), checked before the draw.
  if (!relay_.WithinReplayShare(*room, c.member, 32)) return relay_.DropOverShare(id, c, type);
  const int value = f.computer ? room->dice->RollComputer() : room->dice->RollPerson(f.seat);
  if (f.computer) ++room->computerRolls;
  // Value first, then seat: a six on seat 2 reads "6;2".
  const std::string payload = std::to_string(value) + ";" + std::to_string(f.seat);
  Note(*room, c.member, "roll", std::string(f.computer ? "computer:" : "person:") + payload);
  const auto rolled = f.computer ? Frame(CallDelivery{c.member, kBotRollCall, payload})
                                 : Frame(EventDelivery{c.member, kDiceRollEvent, payload});
  relay_.Fan(*room, c.member, Receivers::kAll, rolled);
  relay_.Replay(*room, rolled, c.member);
  const std::uint16_t sender = c.member;
  // Fed after the roll has gone out. If this roll decides the game, the devices see it before the
  // seed that EndTable publishes.
  Referee(*room, [&](TableReferee& r) {
    if (f.computer)
      r.OnMessage(ctx_.Now(), sender, 0, kBotRollCall, payload);
    else
      r.OnMessage(ctx_.Now(), sender, kDiceRollEvent, "", payload);
  });
}

// Ends the rolling and reveals the seed, but not the session: the referee stays, and its result
// can still be reported.
void PaidTable::OnEndTable(ConnId id, Conn& c) {
  const std::uint8_t type = Type(ClientType::kEndTable);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (!room->dice) return ctx_.Refuse(id, type, ErrorCode::kNotPaidTable, "nothing to reveal");
  if (c.member != room->master) return ctx_.Refuse(id, type, ErrorCode::kNotMaster, "master only");
  if (room->ended) return ctx_.Refuse(id, type, ErrorCode::kTableEnded, "the table has ended");
  EndTable(*room);
}

// Callers check ended first, and the room must have dice and a record.
void PaidTable::EndTable(Room& room) {
  // From here OnRoll refuses, which must hold before the seed goes out, as whoever knows the seed
  // could work out further rolls.
  room.ended = true;
  room.record->seed = room.dice->SeedHex();
  Note(room, 0, "end", room.record->seed);
  Property seed{kSeedKey, room.record->seed, false};
  ApplyProperties(room, {seed});
  relay_.Fan(room, 0, Receivers::kAll, Frame(PropertiesChanged{0, {seed}}));
}

// A live room comes before a stored record of the same name. The pointer is only borrowed from its
// owner, so use it at once and do not keep it.
const TableRecord* PaidTable::FindRecord(const std::string& name) {
  Room* room = ctx_.store.Find(name);
  if (room != nullptr && room->record) return room->record.get();
  return ctx_.store.FindRecord(name);
}

void PaidTable::OnQueryRecord(ConnId id, Conn& c, const QueryRecord& f) {
  const TableRecord* record = FindRecord(f.room);
  bool took = false;
  // Anyone who ever entered counts, including those who have left. A stranger gets the same answer
  // as for a table that does not exist.
  if (record != nullptr)
    for (const auto& [n, player] : record->players) took = took || player == c.hello.playerId;
  // Only a player of that table may read it.
  if (!took)
    return ctx_.Refuse(id, Type(ClientType::kQueryRecord), ErrorCode::kRoomNotFound, "no record");
  ctx_.Answer(id, rooms::Record{f.room, RecordJson(*record)});
}

// The seed field is filled only by EndTable, so a record read during play shows the hash alone.
std::string PaidTable::RecordJson(const TableRecord& record) {
  nlohmann::json j;
  j["room"] = record.room;
  j["entryFee"] = record.entryFee;
  j["seedHash"] = record.seedHash;
  j["seed"] = record.seed;
  j["truncated"] = record.truncated;
  // Set explicitly, as is the entries array, so that an empty record still has both fields, as {}
  // and [].
  j["players"] = nlohmann::json::object();
  for (const auto& [n, player] : record.players) j["players"][std::to_string(n)] = player;
  j["entries"] = nlohmann::json::array();
  for (const auto& e : record.entries)
    j["entries"].push_back(
        {{"at", e.atMs}, {"member", e.member}, {"what", e.what}, {"detail", e.detail}});
  // Payloads are any bytes: never fail on text that is not UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void PaidTable::Tick() {
  const std::int64_t now = ctx_.Now();
  // Collected first, because an answer to SendRecord can erase from records_ while it would still
  // be walked.
  std::vector<std::string> due;
  for (const auto& [gs, r] : records_)
    if (r.nextMs >= 0 && r.nextMs <= now) due.push_back(gs);
  for (const auto& gs : due) SendRecord(gs);
  if (ctx_.games == nullptr) return;
  ctx_.store.ForEach([&](Room& room) {
    // Renewed while the room lives; once it is gone the backend voids and refunds it.
    if (room.session == Room::Session::kOpen && (!room.resultReported || records_.count(room.gs)) &&
        now - room.renewedMs >= ctx_.limits.sessionRenewMs) {
      room.renewedMs = now;
      ctx_.games->Renew(room.gs);
    }
    return true;
  });
}

// Lets a referee decide by time alone, when no message comes in.
void PaidTable::AdvanceReferees() {
  const std::int64_t now = ctx_.Now();
  // Only names are gathered inside ForEach. A referee may end its table when fed, so each room is
  // looked up again and fed after the walk.
  std::vector<std::string> refereed;
  ctx_.store.ForEach([&](Room& room) {
    if (room.referee) refereed.push_back(room.name);
    return true;
  });
  for (const auto& name : refereed)
    if (Room* room = ctx_.store.Find(name))
      Referee(*room, [now](TableReferee& r) { r.Advance(now); });
}

// Silent when no session is open or the result was already reported. Otherwise it asks the referee
// where the game stood, so it must run while the room still exists.
void PaidTable::LogUndecided(const Room& room) const {
  if (room.session != Room::Session::kOpen || room.resultReported) return;
  std::string why = "it has no referee (none was made, or it failed)";
  if (room.referee) {
    // If the referee throws here, its error text becomes the reason, and the warning is still
    // written.
    try {
      why = room.referee->Standing();
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  spdlog::warn(
      "rooms: table {} closed before its referee decided: {}; session {} is no longer renewed "
      "and the backend will void it and refund every stake",
      Printable(room.name), Printable(why, 256), room.gs);
}

}  // namespace rooms
