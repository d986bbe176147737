// The room connection: frames out through a paced queue, frames in decoded into the
// room view and handed to the listeners in arrival order.
#include "match/net/room_client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/log.h"

namespace match::net {
namespace {

constexpr std::uint32_t kKeepAliveNonce = 0xFFFFFFFFu;

bool IsRoomFrame(std::uint8_t type) {
  switch (type) {
    case wire::kLeaveRoom:
    case wire::kSetProperties:
    case wire::kSetFlags:
    case wire::kEvent:
    case wire::kCall:
    case wire::kRollRequest:
    case wire::kEndTable:
      return true;
    default:
      return false;
  }
}

bool AwaitsAnswer(int type) {
  switch (type) {
    case wire::kJoinLobby:
    case wire::kListRooms:
    case wire::kJoinRandom:
    case wire::kCreateRoom:
    case wire::kJoinRoom:
    case wire::kLeaveRoom:
    case wire::kPing:
    case wire::kQueryRecord:
    case wire::kQueryOnline:
    case wire::kResumeRoom:
      return true;
    default:
      return false;
  }
}

std::vector<RoomListing> ReadRoomList(wire::Reader& r) {
  std::vector<RoomListing> rooms;
  const int n = r.U16();
  for (int i = 0; i < n; ++i) {
    RoomListing l;
    l.name = r.Str();
    l.members = r.U8();
    l.maxMembers = r.U8();
    l.flags = r.U8();
    l.props = r.Props();
    rooms.push_back(std::move(l));
  }
  return rooms;
}

}  // namespace

RoomClient::RoomClient(platform::IoPump& pump, Options options)
    : pump_(&pump), options_(std::move(options)), socket_(pump, options_.socket) {
  platform::WebSocket::Handlers h;
  h.onOpen = [this] { OnOpen(); };
  h.onMessage = [this](std::string bytes) { OnFrame(bytes); };
  h.onClosed = [this](const std::string& why) { OnClosed(why); };
  socket_.SetHandlers(std::move(h));
  pump.AfterPoll([this] { Tick(); }, life_.Ref());
}

RoomClient::~RoomClient() = default;

void RoomClient::AddListener(Listener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}

void RoomClient::RemoveListener(Listener* l) {
  std::replace(listeners_.begin(), listeners_.end(), l, static_cast<Listener*>(nullptr));
}

template <typename F>
void RoomClient::Tell(F&& f) {
  // By index: a listener may add or remove listeners while it is told.
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i] != nullptr) f(*listeners_[i]);
  std::erase(listeners_, nullptr);
}

std::int64_t RoomClient::WallMs() const {
  if (options_.wallMs) return options_.wallMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RoomClient::Connect(const std::string& url, Identity identity) {
  url_ = url;
  identity_ = std::move(identity);
  retryIn_ = platform::Duration(0);
  Open();
}

void RoomClient::Open() {
  retryTimer_ = 0;
  state_ = State::kConnecting;
  socket_.Open(url_);
}

void RoomClient::OnOpen() {
  tokens_ = options_.frameBurst;
  refilledMs_ = WallMs();
  rejoining_ = InRoom();
  // The first frame must be the hello; nothing else goes before the welcome.
  socket_.Send(wire::Writer(wire::kHello)
                   .U8(wire::kVersion)
                   .Str(identity_.playerId)
                   .Str(identity_.token)
                   .Str(identity_.nickname)
                   .Str(rejoining_ ? ticket_ : std::string())
                   .U32(rejoining_ ? read_ : 0)
                   .Take());
  tokens_ -= 1;
  lastSentMs_ = WallMs();
}

void RoomClient::OnClosed(const std::string& why) {
  awaited_ = 0;  // the answers of a lost connection never come
  keepAlives_ = 0;
  rejoining_ = false;
  if (!resuming_.empty() && state_ != State::kOffline) {
    // A half-read replay is no use: ask for the whole game again once welcomed (once: the
    // request may not have left yet).
    ClearRoom();
    replay_.reset();
    const bool queued = std::any_of(waiting_.begin(), waiting_.end(), [](const Outgoing& o) {
      return static_cast<std::uint8_t>(o.frame[0]) == wire::kResumeRoom;
    });
    if (!queued)
      waiting_.push_front(Outgoing{wire::Writer(wire::kResumeRoom).Str(resuming_).Take(), true});
  }
  if (state_ == State::kRefused || state_ == State::kOffline) return;
  state_ = State::kWaitingToRetry;
  platform::Log::Warning("rooms: connection lost (" + why + "); trying again");
  if (!lostTold_) {
    lostTold_ = true;
    Tell([&](Listener& l) { l.OnConnectionLost(why); });
  }
  // The first attempt goes at once (most drops are brief); then the waits grow.
  const platform::Duration wait = retryIn_;
  retryIn_ = retryIn_ == platform::Duration(0) ? options_.firstRetry
                                               : std::min(retryIn_ * 2, options_.maxRetry);
  retryTimer_ = pump_->Loop().CallLater(
      wait,
      [this] {
        ++reconnects_;
        Open();
      },
      life_.Ref());
}

void RoomClient::Disconnect() {
  if (retryTimer_ != 0) pump_->Loop().Cancel(retryTimer_);
  retryTimer_ = 0;
  socket_.Close();
  state_ = State::kOffline;
  waiting_.clear();
  awaited_ = 0;
  keepAlives_ = 0;
  rejoining_ = false;
  resuming_.clear();
  replay_.reset();
  ClearRoom();
}

void RoomClient::DropConnection() { socket_.Abort(); }

void RoomClient::ClearRoom() {
  room_.clear();
  ticket_.clear();
  read_ = 0;
  me_ = -1;
  master_ = -1;
  maxMembers_ = 0;
  flags_ = 0;
  members_.clear();
  props_.clear();
}

void RoomClient::Answered() {
  if (awaited_ > 0) --awaited_;
}

bool RoomClient::Settled() const {
  return state_ == State::kReady && !rejoining_ && resuming_.empty() && awaited_ == 0 &&
         keepAlives_ == 0 && waiting_.empty() && socket_.Outgoing() == 0;
}

void RoomClient::Queue(std::string frame, bool awaitsAnswer) {
  if (state_ == State::kOffline || state_ == State::kRefused) {
    platform::Log::Warning("rooms: not connected; request dropped");
    return;
  }
  if (waiting_.size() >= options_.maxWaiting) {
    platform::Log::Warning("rooms: too many frames waiting for the connection; dropped");
    return;
  }
  waiting_.push_back(Outgoing{std::move(frame), awaitsAnswer});
  Flush();
}

void RoomClient::Flush() {
  if (state_ != State::kReady || rejoining_) return;
  const std::int64_t now = WallMs();
  tokens_ = std::min(options_.frameBurst, tokens_ + static_cast<double>(now - refilledMs_) *
                                                        options_.framesPerSecond / 1000.0);
  refilledMs_ = now;
  while (!waiting_.empty() && tokens_ >= 1.0) {
    if (!socket_.Send(waiting_.front().frame)) break;  // the socket's queue is full: later
    tokens_ -= 1.0;
    lastSentMs_ = now;
    if (waiting_.front().awaitsAnswer) ++awaited_;
    waiting_.pop_front();
  }
}

void RoomClient::Tick() {
  Flush();
  if (state_ != State::kReady || !waiting_.empty()) return;
  const std::int64_t now = WallMs();
  if (now - lastSentMs_ < options_.pingEveryMs || tokens_ < 1.0) return;
  if (socket_.Send(wire::Writer(wire::kPing).U32(kKeepAliveNonce).Take())) {
    tokens_ -= 1.0;
    lastSentMs_ = now;
    ++keepAlives_;
  }
}

void RoomClient::JoinLobby() { Queue(wire::Writer(wire::kJoinLobby).Take(), true); }
void RoomClient::ListRooms() { Queue(wire::Writer(wire::kListRooms).Take(), true); }

void RoomClient::JoinRandom(const RoomProps& expected) {
  Queue(wire::Writer(wire::kJoinRandom).Props(expected).Take(), true);
}

void RoomClient::CreateRoom(const CreateOptions& o) {
  Queue(wire::Writer(wire::kCreateRoom)
            .Str(o.name)
            .U8(static_cast<std::uint8_t>(std::clamp(o.maxMembers, 0, 255)))
            .U8(o.flags)
            .U32(o.memberTtlMs)
            .U32(o.emptyTtlMs)
            .Props(o.props)
            .Take(),
        true);
}

void RoomClient::JoinRoom(const std::string& name) {
  Queue(wire::Writer(wire::kJoinRoom).Str(name).Take(), true);
}

void RoomClient::ResumeRoom(const std::string& name) {
  resuming_ = name;
  replay_.reset();
  Queue(wire::Writer(wire::kResumeRoom).Str(name).Take(), true);
}

void RoomClient::LeaveRoom() { Queue(wire::Writer(wire::kLeaveRoom).Take(), true); }

void RoomClient::SetProperties(const RoomProps& props) {
  for (const auto& p : props) props_[p.key] = p.value;
  Queue(wire::Writer(wire::kSetProperties).Props(props).Take(), false);
}

void RoomClient::SetFlags(std::uint8_t flags) {
  Queue(wire::Writer(wire::kSetFlags).U8(flags).Take(), false);
}

void RoomClient::SendEvent(int code, To to, bool cache, const std::string& payload) {
  Queue(wire::Writer(wire::kEvent)
            .U8(static_cast<std::uint8_t>(code))
            .U8(static_cast<std::uint8_t>(to))
            .Flag(cache)
            .Long(payload)
            .Take(),
        false);
}

void RoomClient::Call(const std::string& method, To to, bool buffered, const std::string& payload) {
  Queue(wire::Writer(wire::kCall)
            .Str(method)
            .U8(static_cast<std::uint8_t>(to))
            .Flag(buffered)
            .Long(payload)
            .Take(),
        false);
}

void RoomClient::Ping(std::uint32_t nonce) {
  Queue(wire::Writer(wire::kPing).U32(nonce).Take(), true);
}

void RoomClient::RequestRoll(int seat, bool computer, std::optional<std::uint32_t> computerRolls) {
  wire::Writer w(wire::kRollRequest);
  w.U8(static_cast<std::uint8_t>(seat)).Flag(computer);
  if (computerRolls) w.U32(*computerRolls);
  Queue(w.Take(), false);
}

void RoomClient::QueryOnline() { Queue(wire::Writer(wire::kQueryOnline).Take(), true); }

bool RoomClient::LeaveBeforeExit(std::chrono::milliseconds limit) {
  if (!InRoom() || state_ != State::kReady || rejoining_) return false;
  LeaveRoom();
  const std::int64_t until = WallMs() + limit.count();
  while (InRoom() && state_ == State::kReady && WallMs() < until) {
    const auto left = until - WallMs();
    pump_->WaitForActivity(static_cast<int>(std::clamp<std::int64_t>(left, 1, 20)));
  }
  return !InRoom();
}

void RoomClient::EndTable() { Queue(wire::Writer(wire::kEndTable).Take(), false); }

void RoomClient::QueryRecord(const std::string& room) {
  Queue(wire::Writer(wire::kQueryRecord).Str(room).Take(), true);
}

void RoomClient::OnFrame(const std::string& frame) {
  if (frame.empty()) {
    platform::Log::Warning("rooms: empty frame ignored");
    return;
  }
  const auto type = static_cast<std::uint8_t>(frame[0]);
  // Counted as the service numbers them, read well or not: a rejoin asks for the rest.
  if (InRoom() && wire::IsNumbered(type)) ++read_;
  wire::Reader r(frame);
  auto bad = [&] {
    platform::Log::Warning("rooms: malformed frame of type " + std::to_string(type) + " ignored");
  };
  switch (type) {
    case wire::kWelcome: {
      r.U8();
      r.Str();
      if (!r.Done()) return bad();
      state_ = State::kReady;
      retryIn_ = platform::Duration(0);
      lostTold_ = false;
      Tell([](Listener& l) { l.OnReady(); });
      Flush();
      return;
    }
    case wire::kJoined: {
      const std::string room = r.Str();
      const int me = r.U16();
      const int master = r.U16();
      const int maxMembers = r.U8();
      const std::uint8_t flags = r.U8();
      const bool created = r.Flag();
      const bool rejoined = r.Flag();
      const std::string ticket = r.Str();
      std::map<int, RoomMemberInfo> members;
      const int n = r.U8();
      for (int i = 0; i < n; ++i) {
        auto m = r.Member();
        members[m.number] = m;
      }
      const RoomProps props = r.Props();
      if (!r.Done()) return bad();
      room_ = room;
      me_ = me;
      master_ = master;
      maxMembers_ = maxMembers;
      flags_ = flags;
      ticket_ = ticket;
      read_ = 0;
      members_ = std::move(members);
      props_.clear();
      for (const auto& p : props) props_[p.key] = p.value;
      if (rejoining_)
        rejoining_ = false;
      else
        Answered();
      Tell([&](Listener& l) { l.OnJoined(created, rejoined); });
      Flush();
      return;
    }
    case wire::kRoomList: {
      const auto rooms = ReadRoomList(r);
      if (!r.Done()) return bad();
      Answered();
      Tell([&](Listener& l) { l.OnRoomList(rooms); });
      return;
    }
    case wire::kMemberJoined: {
      const auto m = r.Member();
      if (!r.Done()) return bad();
      members_[m.number] = m;
      Tell([&](Listener& l) { l.OnMemberJoined(m); });
      return;
    }
    case wire::kMemberLeft: {
      RoomMemberInfo m;
      m.number = r.U16();
      m.nickname = r.Str();
      m.active = false;
      if (!r.Done()) return bad();
      members_.erase(m.number);
      Tell([&](Listener& l) { l.OnMemberLeft(m); });
      return;
    }
    case wire::kMemberAway: {
      const int number = r.U16();
      const std::uint32_t leftMs = r.U32();
      if (!r.Done()) return bad();
      auto it = members_.find(number);
      if (it == members_.end()) return;  // not (or no longer) a member here
      it->second.active = false;
      const RoomMemberInfo m = it->second;
      Tell([&](Listener& l) { l.OnMemberAway(m, leftMs); });
      return;
    }
    case wire::kMasterSwitched: {
      const int master = r.U16();
      if (!r.Done()) return bad();
      master_ = master;
      Tell([&](Listener& l) { l.OnMasterSwitched(master); });
      return;
    }
    case wire::kPropertiesChanged: {
      const int sender = r.U16();
      const RoomProps props = r.Props();
      if (!r.Done()) return bad();
      for (const auto& p : props) props_[p.key] = p.value;
      Tell([&](Listener& l) { l.OnPropertiesChanged(sender, props); });
      return;
    }
    case wire::kEventDelivery: {
      const int sender = r.U16();
      const int code = r.U8();
      const std::string payload = r.Long();
      if (!r.Done()) return bad();
      Tell([&](Listener& l) { l.OnEvent(sender, code, payload); });
      return;
    }
    case wire::kCallDelivery: {
      const int sender = r.U16();
      const std::string method = r.Str();
      const std::string payload = r.Long();
      if (!r.Done()) return bad();
      Tell([&](Listener& l) { l.OnCall(sender, method, payload); });
      return;
    }
    case wire::kLeft: {
      if (!r.Done()) return bad();
      Answered();
      ClearRoom();
      Tell([](Listener& l) { l.OnLeft(); });
      return;
    }
    case wire::kFlagsChanged: {
      const int sender = r.U16();
      const std::uint8_t flags = r.U8();
      if (!r.Done()) return bad();
      flags_ = flags;
      Tell([&](Listener& l) { l.OnFlagsChanged(sender, flags); });
      return;
    }
    case wire::kPong: {
      const std::uint32_t nonce = r.U32();
      if (!r.Done()) return bad();
      if (nonce == kKeepAliveNonce && keepAlives_ > 0) {
        --keepAlives_;
        return;
      }
      Answered();
      Tell([&](Listener& l) { l.OnPong(nonce); });
      return;
    }
    case wire::kRecord: {
      const std::string room = r.Str();
      const std::uint32_t length = r.U32();
      const std::string json = r.Bytes(length);
      if (!r.Done()) return bad();
      Answered();
      Tell([&](Listener& l) { l.OnRecord(room, json); });
      return;
    }
    case wire::kOnline: {
      const std::uint32_t players = r.U32();
      if (!r.Done()) return bad();
      Answered();
      playersOnline_ = players;
      Tell([&](Listener& l) { l.OnPlayersOnline(players); });
      return;
    }
    case wire::kReplayBegin:
    case wire::kReplayed:
      OnReplayFrame(type, r);
      return;
    case wire::kError: {
      const int request = r.U8();
      const int code = r.U16();
      const std::string message = r.Str();
      if (!r.Done()) return bad();
      if (request == wire::kResumeRoom) {
        resuming_.clear();
        replay_.reset();
      }
      if (code == wire::kAuthFailed || code == wire::kNotAuthenticated) {
        // The token is refused: trying again would only be refused again.
        state_ = State::kRefused;
        socket_.Close();
        waiting_.clear();
        ClearRoom();
        platform::Log::Warning("rooms: the service refused the session: " + message);
        Tell([&](Listener& l) { l.OnRefused(request, code, message); });
        return;
      }
      if (code == wire::kRejoinRefused) {
        rejoining_ = false;
        ClearRoom();
        std::erase_if(waiting_, [](const Outgoing& o) {
          return IsRoomFrame(static_cast<std::uint8_t>(o.frame[0]));
        });
        platform::Log::Warning("rooms: the room is gone for this device (rejoin refused)");
        Tell([](Listener& l) { l.OnRoomLost(); });
        Flush();
        return;
      }
      if (AwaitsAnswer(request)) Answered();
      if (code == wire::kNoRoom && request == wire::kJoinRandom) {
        Tell([](Listener& l) { l.OnNoRoom(); });
        return;
      }
      platform::Log::Warning("rooms: request " + std::to_string(request) + " refused: " + message);
      Tell([&](Listener& l) { l.OnRefused(request, code, message); });
      return;
    }
    default:
      platform::Log::Warning("rooms: unknown frame type " + std::to_string(type) + " ignored");
      return;
  }
}

void RoomClient::OnReplayFrame(std::uint8_t type, wire::Reader& r) {
  // A replay is read only right after the Joined of this device's ResumeRoom.
  const bool expected = !resuming_.empty() && InRoom() &&
                        (type == wire::kReplayBegin ? !replay_.has_value() : replay_.has_value());
  auto bad = [&](const char* why) {
    platform::Log::Warning(std::string("rooms: replay frame ignored: ") + why);
  };
  if (!expected) return bad("none expected");
  if (type == wire::kReplayBegin) {
    TableReplay replay;
    replay.master = r.U16();
    const int n = r.U8();
    for (int i = 0; i < n; ++i) {
      const auto m = r.Member();
      replay.members.push_back(TableMember{m.number, m.nickname});
    }
    const std::uint32_t entries = r.U32();
    if (!r.Done()) return bad("malformed");
    replay_ = std::move(replay);
    replayLeft_ = entries;
  } else {
    const std::uint32_t age = r.U32();
    const std::string inner = r.Bytes(r.U32());
    if (!r.Done() || inner.empty() || replayLeft_ == 0) return bad("malformed");
    --replayLeft_;
    wire::Reader in(inner);
    TableReplay::Entry e;
    e.ageMs = age;
    switch (static_cast<std::uint8_t>(inner[0])) {
      case wire::kMemberJoined: {
        const auto m = in.Member();
        e.kind = TableReplay::Entry::Kind::kJoined;
        e.member = TableMember{m.number, m.nickname};
        break;
      }
      case wire::kMemberLeft:
        e.kind = TableReplay::Entry::Kind::kLeft;
        e.member.number = in.U16();
        e.member.nickname = in.Str();
        break;
      case wire::kMasterSwitched:
        e.kind = TableReplay::Entry::Kind::kMaster;
        e.master = in.U16();
        break;
      case wire::kEventDelivery:
        e.message.sender = in.U16();
        e.message.code = in.U8();
        e.message.payload = in.Long();
        break;
      case wire::kCallDelivery:
        e.message.sender = in.U16();
        e.message.call = in.Str();
        e.message.payload = in.Long();
        break;
      default:
        in.Bytes(inner.size());  // marks it bad
    }
    if (in.Done())
      replay_->entries.push_back(std::move(e));
    else
      bad("an entry that is no room frame");
  }
  if (replayLeft_ > 0) return;
  // Whole: told once, before any live frame that follows it.
  TableReplay whole = std::move(*replay_);
  replay_.reset();
  resuming_.clear();
  Tell([&](Listener& l) { l.OnReplay(whole); });
}

}  // namespace match::net
