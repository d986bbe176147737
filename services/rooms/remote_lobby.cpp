// Rooms on other nodes: lookups, redirects with seat tickets, name claims and the
// heartbeat's report of this node's rooms.
#include "rooms/remote_lobby.h"

#include <spdlog/spdlog.h>

#include "rooms/lobby.h"
#include "rooms/room_relay.h"
#include "rooms/table_keys.h"

namespace rooms {
namespace {

// Changes when anything a listing or a random join reads changes (a property of the same
// length set to another value is caught by the periodic full report).
std::uint64_t Print(const Room& room) {
  std::uint64_t h = 1469598103934665603ULL;
  // Multiplying after each xor makes the order count, so members 2 of 4 and 4 of 2 normally give
  // different prints. Properties add their lengths: a key of 2 and a value of 3 characters,
  // listed, mix in 2*131 + 3*7 + 1 = 284.
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  mix(room.members.size());
  mix(room.maxMembers);
  mix(room.flags);
  mix(room.properties.size());
  for (const auto& p : room.properties) mix(p.key.size() * 131 + p.value.size() * 7 + p.listed);
  return h;
}

// The same conditions FindSeat tests on a listing: a visible, open room with somebody in it and
// room for one more. At 4 of 4 members, or with none, it offers no seat.
bool HasOpenSeat(const Room& room) {
  return (room.flags & kFlagOpen) && (room.flags & kFlagVisible) && !room.members.empty() &&
         room.members.size() < room.maxMembers;
}

}  // namespace

RemoteLobby::RemoteLobby(ServiceContext& ctx, ConnectionRegistry& conns, Lobby& lobby,
                         RoomRelay& relay)
    : ctx_(ctx), conns_(conns), lobby_(lobby), relay_(relay) {}

void RemoteLobby::Attach(ClusterDirectory* cluster, SeatTickets* tickets) {
  cluster_ = cluster;
  tickets_ = tickets;
  // Without a cluster no hooks are installed. With one, `tickets` must be set too, since Redirect
  // and OnEnter use it unchecked.
  if (cluster_ == nullptr) return;
  cluster_->SetReporter(
      [this, alive = ctx_.alive](bool full) { return *alive ? Report(full) : NodeReport{}; });
  // The per-address limit counts the whole cluster while its store answers.
  conns_.SetElsewhere([this](const std::string& address) -> std::size_t {
    return cluster_->Reachable() ? cluster_->OthersAt(address) : 0;
  });
}

std::uint64_t RemoteLobby::Begin(ConnId id) {
  // Forget lookups of connections long gone, now and then, so the table stays small.
  if (lookups_.size() > 4 * conns_.Count() + 64)
    std::erase_if(lookups_, [this](const auto& e) { return conns_.Find(e.first) == nullptr; });
  // A newer lookup replaces the older number, so of attempts 7 and 8 on one connection the answer
  // to 7 no longer matches and is dropped.
  return lookups_[id] = ++attempts_;
}

// The connection an answer is for, or null if it closed, entered a room or started another lookup
// meanwhile. Callbacks keep the id and come here because a Conn pointer may not last until the
// answer. The entry is erased on a match, so an attempt is answered once.
Conn* RemoteLobby::Current(ConnId id, std::uint64_t attempt) {
  auto it = lookups_.find(id);
  if (it == lookups_.end() || it->second != attempt) return nullptr;
  lookups_.erase(it);
  Conn* c = conns_.Find(id);
  if (c == nullptr || !c->room.empty()) return nullptr;
  return c;
}

void RemoteLobby::Redirect(ConnId id, const RemoteRoom& where, const std::string& player,
                           std::uint8_t request) {
  // The ticket names the node, room, player and request. Issuing and checking both use the
  // cluster's wall clock, because they happen on different nodes.
  const std::string ticket =
      tickets_->Issue(where.node, where.room, player, request, cluster_->WallMs());
  spdlog::info("rooms: player {} sent to node {} for room {}", Printable(player),
               Printable(where.node), Printable(where.room));
  // Qualified because inside this class the plain name means the member function, not the frame.
  ctx_.Answer(id, rooms::Redirect{request, where.path, ticket});
}

void RemoteLobby::JoinRandomElsewhere(ConnId id, const JoinRandom& f) {
  const std::uint8_t type = Type(ClientType::kJoinRandom);
  const Property* key = nullptr;
  for (const auto& p : f.expected)
    if (p.key == kMatchKey) key = &p;
  // Without a matching key, or while the others cannot be asked, this node's rooms are all
  // there is: the client creates one here.
  if (key == nullptr || !cluster_->Reachable())
    return ctx_.Refuse(id, type, ErrorCode::kNoRoom, "no room");
  const std::uint64_t attempt = Begin(id);
  // The key pointer refers into the client's frame, so nothing in the callback may use it; the
  // connection's player id is likewise read afresh from what Current returns.
  cluster_->FindSeat(key->value, f.expected,
                     [this, alive = ctx_.alive, id, attempt, type](Reach r, RemoteRoom where) {
                       if (!*alive) return;
                       Conn* c = Current(id, attempt);
                       if (c == nullptr) return;
                       // Being unable to ask counts as no room here, whereas a join by name
                       // reports the outage separately.
                       if (r != Reach::kFound)
                         return ctx_.Refuse(id, type, ErrorCode::kNoRoom, "no room");
                       Redirect(id, where, c->hello.playerId, type);
                     });
}

void RemoteLobby::JoinElsewhere(ConnId id, const std::string& room, std::uint8_t request) {
  // An outage must not look like a missing room: the client is told to try again, and "does not
  // exist" is kept for a lookup that Redis answered.
  if (!cluster_->Reachable())
    return ctx_.Refuse(id, request, ErrorCode::kClusterUnavailable,
                       "the other room nodes cannot be reached now; try again");
  const std::uint64_t attempt = Begin(id);
  cluster_->FindRoom(
      room, [this, alive = ctx_.alive, id, attempt, request](Reach r, RemoteRoom where) {
        if (!*alive) return;
        Conn* c = Current(id, attempt);
        if (c == nullptr) return;
        if (r == Reach::kUnavailable)
          return ctx_.Refuse(id, request, ErrorCode::kClusterUnavailable,
                             "the other room nodes cannot be reached now; try again");
        if (r == Reach::kNone)
          return ctx_.Refuse(id, request, ErrorCode::kRoomNotFound, "Game does not exist");
        Redirect(id, where, c->hello.playerId, request);
      });
}

void RemoteLobby::ClaimThenCreate(ConnId id, const std::string& name,
                                  std::function<void(Conn&)> make) {
  const std::uint8_t type = Type(ClientType::kCreateRoom);
  if (!cluster_->Reachable())
    return ctx_.Refuse(id, type, ErrorCode::kClusterUnavailable,
                       "room names cannot be checked across nodes now; try again");
  const std::uint64_t attempt = Begin(id);
  cluster_->Claim(
      name, [this, alive = ctx_.alive, id, attempt, type, name, make = std::move(make)](Reach r) {
        if (!*alive) return;
        Conn* c = Current(id, attempt);
        if (c == nullptr) {
          // The claim succeeded but its client can no longer use it, so the name is given back. If
          // a room by that name exists here by now, the claim is that room's and must stay.
          if (r == Reach::kFound && ctx_.store.Find(name) == nullptr) cluster_->Release(name);
          return;
        }
        if (r == Reach::kUnavailable)
          return ctx_.Refuse(id, type, ErrorCode::kClusterUnavailable,
                             "room names cannot be checked across nodes now; try again");
        if (r == Reach::kNone)
          return ctx_.Refuse(id, type, ErrorCode::kNameTaken, "a room has that name");
        // Reached with the name held by this node and the connection found again just above, so
        // `make` can create the room at once.
        make(*c);
      });
}

void RemoteLobby::Release(const std::string& name) {
  if (cluster_ != nullptr) cluster_->Release(name);
}

void RemoteLobby::OnEnter(ConnId id, Conn& c, const EnterWithTicket& f) {
  const std::uint8_t type = Type(ClientType::kEnterWithTicket);
  if (cluster_ == nullptr)
    return ctx_.Refuse(id, type, ErrorCode::kTicketRefused, "this node is in no cluster");
  // Comes before Take, so a request from someone already in a room does not reach the ticket
  // check.
  if (!c.room.empty()) return ctx_.Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  // Checked against this node and the player id of this connection, not against anything the
  // client adds to the request.
  auto checked = tickets_->Take(f.ticket, cluster_->Node(), c.hello.playerId, cluster_->WallMs());
  if (!checked.grant) {
    spdlog::info("rooms: seat ticket of player {} refused: {}", Printable(c.hello.playerId),
                 SeatTickets::Why(checked.refusal));
    return ctx_.Refuse(id, type, ErrorCode::kTicketRefused,
                       std::string("seat ticket refused: ") + SeatTickets::Why(checked.refusal));
  }
  const SeatGrant& g = *checked.grant;
  // The original request travels in the grant: a resume goes back to the relay to reclaim its
  // place, other requests enter by room name.
  if (g.request == Type(ClientType::kResumeRoom)) return relay_.OnResume(id, c, ResumeRoom{g.room});
  lobby_.EnterNamed(id, c, g.room, type);
}

const std::vector<RoomListing>& RemoteLobby::OthersListed() const {
  // The function returns a reference, so the empty case needs a list that outlives the call. While
  // the store is unreachable the cached listings are held back as possibly out of date.
  static const std::vector<RoomListing> none;
  return cluster_ != nullptr && cluster_->Reachable() ? cluster_->OthersListed() : none;
}

std::uint32_t RemoteLobby::OthersOnline() const {
  return cluster_ != nullptr && cluster_->Reachable() ? cluster_->OthersOnline() : 0;
}

// Compares the rooms and addresses with what the previous call recorded and reports the
// differences, or everything when `full`. Each call replaces that record, so a report that gets
// lost must be followed by a full one.
NodeReport RemoteLobby::Report(bool full) {
  NodeReport r;
  r.full = full;
  std::unordered_map<std::string, Reported> now;
  now.reserve(reported_.size() + 16);
  RoomList lobby;
  std::uint64_t lobbyPrint = 1469598103934665603ULL;
  ctx_.store.ForEach([&](Room& room) {
    const std::uint64_t print = Print(room);
    Reported& mine = now[room.name];
    mine.print = print;
    auto was = reported_.find(room.name);
    if (full || was == reported_.end() || was->second.print != print) {
      RoomList one;
      one.rooms.push_back(ListingOf(room, false));
      r.changed.emplace_back(room.name, Encode(ServerFrame{std::move(one)}));
    }
    const Property* key = room.FindProperty(kMatchKey);
    if (HasOpenSeat(room) && key != nullptr) {
      mine.seatKey = key->value;
      r.seats.emplace_back(key->value, room.name);  // every beat: the seat's entry expires
    }
    // seatKey stays empty when the room has no open seat, so filling up counts as a change: a room
    // under "k" going from 3 to 4 of 4 withdraws its seat from "k" instead of leaving it to
    // expire.
    if (was != reported_.end() && !was->second.seatKey.empty() &&
        was->second.seatKey != mine.seatKey)
      r.seatsGone.emplace_back(was->second.seatKey, room.name);
    if ((room.flags & kFlagVisible) && !room.members.empty() &&
        lobby.rooms.size() < ctx_.limits.maxListed) {
      lobby.rooms.push_back(ListingOf(room, true));
      // The name is mixed in because two rooms of the same shape have equal prints; one replacing
      // the other must still change the lobby.
      lobbyPrint = (lobbyPrint ^ print ^ std::hash<std::string>{}(room.name)) * 1099511628211ULL;
    }
    return true;
  });
  // What was reported before but is not in the store now has ended: its name is released and any
  // seat it offered withdrawn.
  for (const auto& [name, was] : reported_) {
    if (now.count(name)) continue;
    r.gone.push_back(name);
    if (!was.seatKey.empty()) r.seatsGone.emplace_back(was.seatKey, name);
  }
  reported_ = std::move(now);
  r.lobbyChanged = full || lobbyPrint != lobbyPrint_;
  lobbyPrint_ = lobbyPrint;
  // Encoded on change alone; otherwise the directory just extends the stored list's life.
  if (r.lobbyChanged) r.lobby = Encode(ServerFrame{std::move(lobby)});
  r.online = static_cast<std::uint32_t>(conns_.PlayersOnline());
  const auto& addresses = conns_.PerAddress();
  for (const auto& [address, n] : addresses) {
    auto was = reportedAddresses_.find(address);
    if (full || was == reportedAddresses_.end() || was->second != n)
      r.addresses.emplace_back(address, static_cast<std::uint32_t>(n));
  }
  // A closed address is sent as 0 so that its field is deleted. A full report needs no zeros, as
  // the directory drops the whole hash first.
  if (!full)
    for (const auto& [address, n] : reportedAddresses_)
      if (!addresses.count(address)) r.addresses.emplace_back(address, 0);
  reportedAddresses_ = addresses;
  return r;
}

}  // namespace rooms
