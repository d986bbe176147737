// What every piece of the room service shares: its clock, outbox, store, limits, the
// backend and referee factory it was given, and the small helpers that answer a
// connection. The pieces (connections, lobby, membership, table set-up, relay, paid
// table) each do one job and reach one another only through their public methods.
//
// A reader must know: everything here runs on the service's one strand, and `alive`
// turns false when the service goes, so answers that arrive later are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rooms/clock.h"
#include "rooms/game_backend.h"
#include "rooms/room.h"
#include "rooms/room_service.h"
#include "rooms/room_store.h"
#include "rooms/table_referee.h"
#include "rooms/token_checker.h"

namespace rooms {

struct ServiceContext {
  ServiceContext(const Clock& c, TokenChecker& t, Outbox& o, RoomStore& s, Limits l)
      : clock(c), tokens(t), outbox(o), store(s), limits(l) {}

  const Clock& clock;
  TokenChecker& tokens;
  Outbox& outbox;
  RoomStore& store;
  Limits limits;
  GameBackend* games = nullptr;  // none: development, paid tables start without a session
  RefereeFactory makeReferee;    // none: only ReportResult reports
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  std::int64_t Now() const { return clock.NowMs(); }
  void Answer(ConnId id, const ServerFrame& frame);
  void Refuse(ConnId id, std::uint8_t request, ErrorCode code, std::string message);
};

// A frame encoded once for every receiver.
SharedBytes Frame(const ServerFrame& f);
inline std::uint8_t Type(ClientType t) { return static_cast<std::uint8_t>(t); }
// A name or text for the log: printable ASCII kept, everything else as "?", cut short.
std::string Printable(const std::string& s, std::size_t most = 64);

}  // namespace rooms
