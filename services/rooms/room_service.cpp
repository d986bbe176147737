// The room service's face: it wires its pieces together and routes each welcomed frame to
// the piece whose job it is. The pieces:
//   ConnectionRegistry  connections, hello and the token check, rate limit, silence
//   Lobby               room lists, random join, create and join by name
//   Membership          enter, rejoin, leave, removal, member and empty-room time rules
//   TableSetup          properties, flags and the table set-up rules
//   RoomRelay           events and calls, numbering, kept windows and the replay
//   PaidTable           dice and seed, the game session, the record and the referee
//   CricketTable        a paid hand-cricket table's toss, balls and sealed numbers
// Each holds references to the few others it calls; they live and die together here.
#include "rooms/room_service.h"

#include <type_traits>
#include <variant>

#include "rooms/connection_registry.h"
#include "rooms/cricket_table.h"
#include "rooms/lobby.h"
#include "rooms/membership.h"
#include "rooms/paid_table.h"
#include "rooms/remote_lobby.h"
#include "rooms/room_relay.h"
#include "rooms/service_context.h"
#include "rooms/table_setup.h"

namespace rooms {

// Joins the pieces into one object and forwards each public call to the piece that handles it.
// Received bytes go to the connection registry, which hands decoded frames back through Dispatch,
// and that picks the handler by the frame's static type. The pieces share one ServiceContext by
// reference and reach the rooms through its store. Tick drives everything that depends on time and
// is where empty rooms are taken out of the store.
struct RoomService::Parts {
  // The references form a cycle: conns and members are given pieces built after them, and relay
  // and paid point back to members. So no piece's constructor may call another piece. Nor may a
  // frame be dispatched yet, because parts_ is still unset while make_unique runs.
  Parts(RoomService& service, const Clock& clock, TokenChecker& tokens, Outbox& outbox,
        RoomStore& store, Limits limits)
      : ctx(clock, tokens, outbox, store, limits),
        conns(ctx, members,
              [&service](ConnId id, Conn& c, ClientFrame& f) { service.Dispatch(id, c, f); }),
        members(ctx, conns, relay, paid),
        relay(ctx, members, paid),
        paid(ctx, members, relay),
        cricket(ctx, members, relay, paid),
        setup(ctx, members, relay, paid),
        lobby(ctx, members, setup, paid),
        remote(ctx, conns, lobby, relay) {}

  // References to later members are only bound here, not used, until construction ends.
  ServiceContext ctx;
  // Declaration order is construction order, whatever the initializer list says, and destruction
  // runs in reverse. The context stands first so that it outlives every piece holding a reference
  // to it.
  ConnectionRegistry conns;
  Membership members;
  RoomRelay relay;
  PaidTable paid;
  CricketTable cricket;
  TableSetup setup;
  Lobby lobby;
  RemoteLobby remote;
};

RoomService::RoomService(const Clock& clock, TokenChecker& tokens, Outbox& outbox, RoomStore& store,
                         Limits limits)
    : parts_(std::make_unique<Parts>(*this, clock, tokens, outbox, store, limits)) {}

// The body runs before parts_ is destroyed, so the flag already reads false while the pieces are
// torn down.
RoomService::~RoomService() { *parts_->ctx.alive = false; }

// Only the pointer is kept: the caller still owns the backend and must keep it alive while the
// service may use it.
void RoomService::SetGameBackend(GameBackend* games) { parts_->ctx.games = games; }
// The remote side is attached before the lobby learns of it. With a null cluster the lobby gets a
// null pointer instead of an inactive RemoteLobby.
void RoomService::SetCluster(ClusterDirectory* cluster, SeatTickets* tickets) {
  parts_->remote.Attach(cluster, tickets);
  parts_->lobby.SetRemote(cluster != nullptr ? &parts_->remote : nullptr);
}
void RoomService::SetRefereeFactory(RefereeFactory make) {
  parts_->ctx.makeReferee = std::move(make);
}

bool RoomService::Open(ConnId id, const std::string& address) {
  return parts_->conns.Open(id, address);
}
void RoomService::Receive(ConnId id, const std::uint8_t* data, std::size_t size) {
  parts_->conns.Receive(id, data, size);
}
void RoomService::Closed(ConnId id) { parts_->conns.Lose(id, false); }
void RoomService::TokenChecked(ConnId id, std::uint64_t attempt, const std::string& owner) {
  parts_->conns.TokenChecked(id, attempt, owner);
}

std::size_t RoomService::Connections() const { return parts_->conns.Count(); }
std::size_t RoomService::KeptMemory() const { return parts_->relay.KeptMemory(); }
std::size_t RoomService::PlayersOnline() const { return parts_->conns.PlayersOnline(); }
// Null when no such room is here. Don't hold the pointer across a Tick, which may remove the room.
const Room* RoomService::FindRoom(const std::string& name) { return parts_->ctx.store.Find(name); }

// The answer arrives later, so it names its room instead of pointing to it, and the attempt lets
// an answer to an older open be told from the current one.
void RoomService::SessionOpened(const std::string& room, std::uint32_t attempt,
                                SessionOpenAnswer answer) {
  parts_->paid.SessionOpened(room, attempt, std::move(answer));
}
bool RoomService::ReportResult(const std::string& room, std::vector<int> places,
                               std::vector<std::int64_t> points, bool tie) {
  return parts_->paid.ReportResult(room, std::move(places), std::move(points), tie);
}
std::size_t RoomService::PendingRecords() const { return parts_->paid.PendingRecords(); }
const TableRecord* RoomService::FindRecord(const std::string& room) {
  return parts_->paid.FindRecord(room);
}
std::string RoomService::RecordJson(const TableRecord& record) {
  return PaidTable::RecordJson(record);
}

// The visitor is compiled once per frame type and keeps just the matching branch. A type without a
// branch still compiles and is silently ignored, so a new frame type needs its branch here.
void RoomService::Dispatch(ConnId id, Conn& c, ClientFrame& frame) {
  Parts& p = *parts_;
  std::visit(
      [&](auto& f) {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, JoinLobby> || std::is_same_v<T, ListRooms>) {
          p.lobby.OnRoomList(id);
        } else if constexpr (std::is_same_v<T, JoinRandom>) {
          p.lobby.OnJoinRandom(id, c, f);
        } else if constexpr (std::is_same_v<T, CreateRoom>) {
          p.lobby.OnCreate(id, c, f);
        } else if constexpr (std::is_same_v<T, JoinRoom>) {
          p.lobby.OnJoin(id, c, f);
        } else if constexpr (std::is_same_v<T, LeaveRoom>) {
          p.members.OnLeave(id, c);
        } else if constexpr (std::is_same_v<T, SetProperties>) {
          p.setup.OnSetProperties(id, c, f);
        } else if constexpr (std::is_same_v<T, SetFlags>) {
          p.setup.OnSetFlags(id, c, f);
        } else if constexpr (std::is_same_v<T, SendEvent>) {
          p.relay.OnEvent(id, c, f);
        } else if constexpr (std::is_same_v<T, SendCall>) {
          p.relay.OnCall(id, c, f);
        } else if constexpr (std::is_same_v<T, Ping>) {
          p.ctx.Answer(id, Pong{f.nonce});
        } else if constexpr (std::is_same_v<T, RollRequest>) {
          p.paid.OnRoll(id, c, f);
        } else if constexpr (std::is_same_v<T, rooms::EndTable>) {
          p.paid.OnEndTable(id, c);
        } else if constexpr (std::is_same_v<T, QueryRecord>) {
          p.paid.OnQueryRecord(id, c, f);
        } else if constexpr (std::is_same_v<T, QueryOnline>) {
          // This node's players plus the other nodes': 12 here and 30 elsewhere answer 42.
          p.ctx.Answer(id, Online{static_cast<std::uint32_t>(p.conns.PlayersOnline()) +
                                  p.remote.OthersOnline()});
        } else if constexpr (std::is_same_v<T, ResumeRoom>) {
          // The cluster is asked only if the connection is in no room and the name is unknown
          // here. Otherwise OnResume answers, including the refusals: already in a room, or, with
          // no cluster, room not found.
          if (p.remote.Active() && c.room.empty() && p.ctx.store.Find(f.name) == nullptr)
            p.remote.JoinElsewhere(id, f.name, Type(ClientType::kResumeRoom));
          else
            p.relay.OnResume(id, c, f);
        } else if constexpr (std::is_same_v<T, EnterWithTicket>) {
          p.remote.OnEnter(id, c, f);
        } else if constexpr (std::is_same_v<T, CricketChoice>) {
          p.cricket.OnChoice(id, c, f);
        }
      },
      frame);
}

void RoomService::Tick() {
  Parts& p = *parts_;
  p.conns.Tick();
  p.paid.Tick();
  p.cricket.Tick();
  // Names of the rooms to remove, which stay in the store until the loop below.
  const std::vector<std::string> empty = p.members.Tick();
  p.paid.AdvanceReferees();
  for (const auto& name : empty) {
    // Used without a null check: nothing between the membership tick and this line may remove a
    // listed room.
    Room* room = p.ctx.store.Find(name);
    p.paid.LogUndecided(*room);
    // Moving the record out lets it outlive the room. It leaves room->record null, so whatever
    // needs the record through the room must run earlier. Rooms that have no record skip this.
    if (room->record) p.ctx.store.KeepRecord(std::move(room->record));
    p.lobby.RoomGone(*room);
    // Gives the replay's bytes back to the relay's total. Without it a removed room would count
    // against the memory budget for good, and other rooms' windows would be evicted early: with
    // 10000 bytes kept and a replay of 4000, 6000 remain.
    p.relay.RoomGone(*room);
    // Last, since the calls above still use the room.
    p.ctx.store.Remove(name);
  }
}

}  // namespace rooms
