// The room connection: frames out through a paced queue, frames in decoded into the
// room view and handed to the listeners in arrival order.
#include "match/net/room_client.h"

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/log.h"

namespace match::net {
namespace {

// Marks the client's own idle pings, whose pongs are swallowed in OnFrame and never reach OnPong.
// A caller of Ping should pick another number, or its pong can be counted as a keep-alive's.
constexpr std::uint32_t kKeepAliveNonce = 0xFFFFFFFFu;

// Names frames that mean something only inside the room they were queued for. When a rejoin is
// refused they are removed from the queue, while joins, creates and queries stay and still go out.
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

// An error names the type of the request it answers, and only types counted in awaited_ may lower
// it again. This list must therefore match the calls that pass true to Queue: a type missing here
// would keep Settled false after a refusal, and one too many would take away another request's
// answer.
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
    case wire::kEnterWithTicket:
      return true;
    default:
      return false;
  }
}

// Where a redirect sends the client: a path on the address it uses (the cluster's one
// address), or a whole ws:// address. Empty when it is neither.
std::string RedirectUrl(const std::string& home, const std::string& node) {
  std::string host, port, target;
  if (node.rfind("ws://", 0) == 0)
    return platform::ParseWsUrl(node, &host, &port, &target) ? node : std::string();
  if (node.empty() || node[0] != '/' || !platform::ParseWsUrl(home, &host, &port, &target))
    return {};
  // Blanks, control characters and bytes outside ASCII are refused because the path becomes part
  // of the WebSocket request. The two bounds work whether char is signed or not: a byte such as
  // 0xC3 is either negative, and so below 0x20, or above 0x7F.
  for (const char ch : node)
    if (ch <= 0x20 || ch >= 0x7F) return {};
  // A colon in the host means an IPv6 address, which needs its brackets back so that its colons
  // are not mixed up with the one before the port. Only host and port come from home; its own path
  // is dropped.
  const bool v6 = host.find(':') != std::string::npos;
  return "ws://" + (v6 ? "[" + host + "]" : host) + ":" + port + node;
}

std::string Out(const rooms::ClientFrame& frame) { return rooms::EncodeText(frame); }

// A plain cast, so To and rooms::Receivers must keep the same numeric values.
rooms::Receivers WireTo(To to) { return static_cast<rooms::Receivers>(to); }

RoomMemberInfo ViewOf(const rooms::MemberInfo& m) { return {m.number, m.active, m.nickname}; }

}  // namespace

RoomClient::RoomClient(platform::IoPump& pump, Options options)
    : pump_(&pump), options_(std::move(options)), socket_(pump, options_.socket) {
  platform::WebSocket::Handlers h;
  h.onOpen = [this] { OnOpen(); };
  h.onMessage = [this](std::string bytes) { OnFrame(bytes); };
  h.onClosed = [this](const std::string& why) { OnClosed(why); };
  socket_.SetHandlers(std::move(h));
  // Tick runs after each poll of the pump, which is what moves held-back frames and keep-alives
  // along; the life_ reference ties the callback to this object.
  pump.AfterPoll([this] { Tick(); }, life_.Ref());
}

RoomClient::~RoomClient() = default;

void RoomClient::AddListener(Listener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}

void RoomClient::RemoveListener(Listener* l) {
  // The slot is emptied rather than erased, since erasing under a running Tell would shift the
  // later listeners and skip one. Tell sweeps out the empty slots after its walk.
  std::replace(listeners_.begin(), listeners_.end(), l, static_cast<Listener*>(nullptr));
}

template <typename F>
void RoomClient::Tell(F&& f) {
  // By index: a listener may add or remove listeners while it is told.
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    if (listeners_[i] != nullptr) f(*listeners_[i]);
  std::erase(listeners_, nullptr);
}

// Despite the name this is a steady clock unless the options supply one. Its origin has no
// meaning, so only differences are used: send pace, keep-alive interval and exit limit are not
// disturbed when the system time is changed.
std::int64_t RoomClient::WallMs() const {
  if (options_.wallMs) return options_.wallMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RoomClient::Connect(const std::string& url, Identity identity) {
  url_ = url;
  // url_ may move to another node by a redirect, while home_ keeps the address given here for
  // later redirects and for the way back.
  home_ = url;
  identity_ = std::move(identity);
  retryIn_ = platform::Duration(0);
  Open();
}

void RoomClient::Open() {
  retryTimer_ = 0;
  // Cleared for each attempt, so OnClosed can tell a node that never answered from a connection
  // that worked and then dropped.
  welcomed_ = false;
  state_ = State::kConnecting;
  socket_.Open(url_);
}

void RoomClient::OnOpen() {
  // A new connection starts with a full allowance, and the hello takes one token from it.
  tokens_ = options_.frameBurst;
  refilledMs_ = WallMs();
  // Still being in a room turns the hello into a rejoin: it carries the ticket and the count of
  // numbered frames already read, so after 42 of them the service can go on with the 43rd. Until a
  // Joined or a refusal clears rejoining_, Flush holds everything else back.
  rejoining_ = InRoom();
  // The first frame must be the hello; nothing else goes before the welcome.
  socket_.Send(
      Out(rooms::Hello{wire::kVersion, identity_.playerId, identity_.token, identity_.nickname,
                       rejoining_ ? ticket_ : std::string(), rejoining_ ? read_ : 0}));
  tokens_ -= 1;
  lastSentMs_ = WallMs();
}

void RoomClient::OnClosed(const std::string& why) {
  awaited_ = 0;  // the answers of a lost connection never come
  keepAlives_ = 0;
  rejoining_ = false;
  // Applies to a resume that is not finished, whether or not its Joined has arrived. Clearing the
  // room makes the next hello a plain one instead of a rejoin, and the request goes to the front
  // of the queue so that it precedes whatever else waits.
  if (!resuming_.empty() && state_ != State::kOffline) {
    // A half-read replay is no use: ask for the whole game again once welcomed (once: the
    // request may not have left yet).
    ClearRoom();
    replay_.reset();
    const bool queued = std::any_of(waiting_.begin(), waiting_.end(), [](const Outgoing& o) {
      return static_cast<std::uint8_t>(o.frame[0]) == wire::kResumeRoom;
    });
    if (!queued) waiting_.push_front(Outgoing{Out(rooms::ResumeRoom{resuming_}), true});
  }
  if (state_ == State::kRefused || state_ == State::kOffline) return;
  // A node the cluster sent us to that does not answer is gone: back to the one address,
  // which says whether the room still exists (a rejoin there is refused when it does not).
  if (!welcomed_ && url_ != home_) url_ = home_;
  state_ = State::kWaitingToRetry;
  platform::Log::Warning("rooms: connection lost (" + why + "); trying again");
  // One outage is told once, however many attempts fail in it; the next welcome arms the message
  // again.
  if (!lostTold_) {
    lostTold_ = true;
    Tell([&](Listener& l) { l.OnConnectionLost(why); });
  }
  // The first attempt goes at once (most drops are brief); then the waits grow.
  const platform::Duration wait = retryIn_;
  // Zero stands for "at once". With a firstRetry of 500 ms and a maxRetry of 5 s, for example, the
  // waits are 0, 0.5, 1, 2, 4 and then 5 s each time. A welcome or a new Connect sets it back to
  // zero.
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

// Ends the session rather than pausing it: the pending retry, the queue, the room with its ticket
// and any resume are all dropped, so a later Connect begins with a plain hello and no old
// requests. Until then Queue drops what it is given.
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

// Unlike Disconnect this leaves the state, the room and the queue as they are.
void RoomClient::DropConnection() { socket_.Abort(); }

// The ticket and the read count belong to the room and must go with it, or a later hello could
// offer them for another one. The value -1 means no member; queued frames and awaited answers are
// not touched.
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

// True when nothing is under way in either direction. Frames that expect no answer count as done
// once the socket has passed them on, the others only when their answer or refusal has come.
bool RoomClient::Settled() const {
  return state_ == State::kReady && !rejoining_ && resuming_.empty() && awaited_ == 0 &&
         keepAlives_ == 0 && waiting_.empty() && socket_.Outgoing() == 0;
}

void RoomClient::Queue(std::string frame, bool awaitsAnswer) {
  // While connecting or waiting to retry, frames are accepted and kept for the next welcome; only
  // with no connection to hope for are they dropped. The maxWaiting limit keeps a long outage from
  // growing the queue without end.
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
  // A token bucket: time since the last look earns tokens, up to the burst. At 20 frames per
  // second, 0.5 tokens and 100 ms give 0.5 + 100 * 20 / 1000 = 2.5, so two frames go and 0.5 is
  // kept for the next look.
  tokens_ = std::min(options_.frameBurst, tokens_ + static_cast<double>(now - refilledMs_) *
                                                        options_.framesPerSecond / 1000.0);
  refilledMs_ = now;
  while (!waiting_.empty() && tokens_ >= 1.0) {
    // The frame stays at the front and its token is not spent, so the order of requests survives a
    // full socket.
    if (!socket_.Send(waiting_.front().frame)) break;  // the socket's queue is full: later
    tokens_ -= 1.0;
    lastSentMs_ = now;
    // Counted when sent, not when queued: OnClosed can then zero the count for the lost
    // connection, and frames still waiting are counted when they do go.
    if (waiting_.front().awaitsAnswer) ++awaited_;
    waiting_.pop_front();
  }
}

void RoomClient::Tick() {
  Flush();
  if (state_ == State::kReady && !waiting_.empty()) {
    // Frames held back by the send pace go out as tokens come back: look again soon
    // even when nothing arrives to wake the loop.
    platform::MainLoop& loop = pump_->Loop();
    loop.PollBy(loop.Now() + platform::kNetworkPoll);
  }
  // Waiting frames will keep the connection alive by themselves, so a ping is sent only over an
  // empty queue.
  if (state_ != State::kReady || !waiting_.empty()) return;
  const std::int64_t now = WallMs();
  // Any frame sent restarts the interval. The ping also needs a token, as it counts toward the
  // same pace as the other frames.
  if (now - lastSentMs_ < options_.pingEveryMs || tokens_ < 1.0) return;
  if (socket_.Send(Out(rooms::Ping{kKeepAliveNonce}))) {
    tokens_ -= 1.0;
    lastSentMs_ = now;
    ++keepAlives_;
  }
}

void RoomClient::JoinLobby() { Queue(Out(rooms::JoinLobby{}), true); }
void RoomClient::ListRooms() { Queue(Out(rooms::ListRooms{}), true); }

void RoomClient::JoinRandom(const RoomProps& expected) {
  Queue(Out(rooms::JoinRandom{expected}), true);
}

void RoomClient::CreateRoom(const CreateOptions& o) {
  // Clamped before narrowing to one byte: 300 becomes 255, where a bare cast would give 44, and a
  // negative count becomes 0.
  Queue(Out(rooms::CreateRoom{o.name, static_cast<std::uint8_t>(std::clamp(o.maxMembers, 0, 255)),
                              o.flags, o.memberTtlMs, o.emptyTtlMs, o.props}),
        true);
}

void RoomClient::JoinRoom(const std::string& name) { Queue(Out(rooms::JoinRoom{name}), true); }

void RoomClient::ResumeRoom(const std::string& name) {
  // Set until the whole replay has been read or the service refuses it. Meanwhile OnClosed asks
  // again after a drop, OnReplayFrame accepts replay frames and Settled stays false.
  resuming_ = name;
  replay_.reset();
  Queue(Out(rooms::ResumeRoom{name}), true);
}

void RoomClient::LeaveRoom() { Queue(Out(rooms::LeaveRoom{}), true); }

void RoomClient::SetProperties(const RoomProps& props) {
  // The local view changes at once, so a read straight after this call sees the new values without
  // waiting for the service.
  for (const auto& p : props) props_[p.key] = p.value;
  Queue(Out(rooms::SetProperties{props}), false);
}

void RoomClient::SetFlags(std::uint8_t flags) { Queue(Out(rooms::SetFlags{flags}), false); }

// The code travels as one byte, so it must lie within 0 to 255. No answer is awaited, which means
// Settled only waits for the event to leave the socket.
void RoomClient::SendEvent(int code, To to, bool cache, const std::string& payload) {
  Queue(Out(rooms::SendEvent{static_cast<std::uint8_t>(code), WireTo(to), cache, payload}), false);
}

void RoomClient::Call(const std::string& method, To to, bool buffered, const std::string& payload) {
  Queue(Out(rooms::SendCall{method, WireTo(to), buffered, payload}), false);
}

void RoomClient::Ping(std::uint32_t nonce) { Queue(Out(rooms::Ping{nonce}), true); }

void RoomClient::RequestRoll(int seat, bool computer, std::optional<std::uint32_t> computerRolls) {
  Queue(Out(rooms::RollRequest{static_cast<std::uint8_t>(seat), computer, computerRolls}), false);
}

void RoomClient::QueryOnline() { Queue(Out(rooms::QueryOnline{}), true); }

bool RoomClient::LeaveBeforeExit(std::chrono::milliseconds limit) {
  if (!InRoom() || state_ != State::kReady || rejoining_) return false;
  LeaveRoom();
  const std::int64_t until = WallMs() + limit.count();
  // The wait pumps the connection, so the service's Left can arrive and empty the room. Losing the
  // connection or reaching the limit ends it early.
  while (InRoom() && state_ == State::kReady && WallMs() < until) {
    const auto left = until - WallMs();
    // Short slices let the limit and the state be looked at again: with 300 ms left it waits at
    // most 20, with 7 left at most 7, and never 0.
    pump_->WaitForActivity(static_cast<int>(std::clamp<std::int64_t>(left, 1, 20)));
  }
  return !InRoom();
}

void RoomClient::EndTable() { Queue(Out(rooms::EndTable{}), false); }

void RoomClient::SendCricketChoice(int ball, int number) {
  Queue(
      Out(rooms::CricketChoice{static_cast<std::uint8_t>(ball), static_cast<std::uint8_t>(number)}),
      false);
}

void RoomClient::QueryRecord(const std::string& room) {
  Queue(Out(rooms::QueryRecord{room}), true);
}

void RoomClient::OnFrame(const std::string& bytes) {
  if (bytes.empty()) {
    platform::Log::Warning("rooms: empty frame ignored");
    return;
  }
  const auto type = static_cast<std::uint8_t>(bytes[0]);
  // Counted as the service numbers them, read well or not: a rejoin asks for the rest.
  if (InRoom() && wire::IsNumbered(type)) ++read_;
  auto decoded =
      rooms::DecodeServer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!decoded.frame) {
    if (decoded.error.code == rooms::ErrorCode::kUnknownType)
      platform::Log::Warning("rooms: unknown frame type " + std::to_string(type) + " ignored");
    else
      platform::Log::Warning("rooms: malformed frame of type " + std::to_string(type) + " ignored");
    return;
  }
  rooms::ServerFrame& frame = *decoded.frame;
  // In the cases below the client's own view and counts change before the listeners are told, so a
  // listener that reads the client from its callback sees the state after the frame.
  switch (type) {
    case wire::kWelcome: {
      state_ = State::kReady;
      welcomed_ = true;
      retryIn_ = platform::Duration(0);
      lostTold_ = false;
      Tell([](Listener& l) { l.OnReady(); });
      // Sends what gathered while there was no connection. During a rejoin this does nothing yet;
      // the Joined or the refusal flushes instead.
      Flush();
      return;
    }
    case wire::kJoined: {
      auto& f = std::get<rooms::Joined>(frame);
      room_ = f.room;
      me_ = f.localMember;
      master_ = f.master;
      maxMembers_ = f.maxMembers;
      flags_ = f.flags;
      ticket_ = f.rejoinTicket;
      // Numbering starts over with each Joined, a rejoin's included. Members and properties are
      // likewise rebuilt from the frame, since both may have changed while this device was away.
      read_ = 0;
      members_.clear();
      for (const auto& m : f.members) members_[m.number] = ViewOf(m);
      props_.clear();
      for (const auto& p : f.properties) props_[p.key] = p.value;
      // A rejoin was asked for by the hello, which is not counted in awaited_, so its Joined must
      // not lower the count.
      if (rejoining_)
        rejoining_ = false;
      else
        Answered();
      Tell([&](Listener& l) { l.OnJoined(f.created, f.rejoined); });
      Flush();
      return;
    }
    case wire::kRoomList: {
      std::vector<RoomListing> rooms;
      for (auto& r : std::get<rooms::RoomList>(frame).rooms)
        rooms.push_back(RoomListing{std::move(r.name), r.members, r.maxMembers, r.flags,
                                    std::move(r.properties)});
      Answered();
      Tell([&](Listener& l) { l.OnRoomList(rooms); });
      return;
    }
    case wire::kMemberJoined: {
      const RoomMemberInfo m = ViewOf(std::get<rooms::MemberJoined>(frame).member);
      // Stored by number, so a member already listed is replaced rather than doubled.
      members_[m.number] = m;
      Tell([&](Listener& l) { l.OnMemberJoined(m); });
      return;
    }
    case wire::kMemberLeft: {
      auto& f = std::get<rooms::MemberLeft>(frame);
      // Built from the frame and not from members_, so the listeners get number and nickname even
      // when the member was not listed.
      const RoomMemberInfo m{f.number, false, f.nickname};
      members_.erase(m.number);
      Tell([&](Listener& l) { l.OnMemberLeft(m); });
      return;
    }
    case wire::kMasterSwitched: {
      const int master = std::get<rooms::MasterSwitched>(frame).master;
      master_ = master;
      Tell([&](Listener& l) { l.OnMasterSwitched(master); });
      return;
    }
    case wire::kPropertiesChanged: {
      auto& f = std::get<rooms::PropertiesChanged>(frame);
      // Only the changed keys arrive; the others keep their values.
      for (const auto& p : f.properties) props_[p.key] = p.value;
      Tell([&](Listener& l) { l.OnPropertiesChanged(f.sender, f.properties); });
      return;
    }
    case wire::kEventDelivery: {
      auto& f = std::get<rooms::EventDelivery>(frame);
      Tell([&](Listener& l) { l.OnEvent(f.sender, f.code, f.payload); });
      return;
    }
    case wire::kCallDelivery: {
      auto& f = std::get<rooms::CallDelivery>(frame);
      Tell([&](Listener& l) { l.OnCall(f.sender, f.method, f.payload); });
      return;
    }
    case wire::kLeft: {
      Answered();
      ClearRoom();
      Tell([](Listener& l) { l.OnLeft(); });
      return;
    }
    case wire::kFlagsChanged: {
      auto& f = std::get<rooms::FlagsChanged>(frame);
      flags_ = f.flags;
      Tell([&](Listener& l) { l.OnFlagsChanged(f.sender, f.flags); });
      return;
    }
    case wire::kPong: {
      const std::uint32_t nonce = std::get<rooms::Pong>(frame).nonce;
      // The count is checked too, so the number alone is not enough: with no keep-alive open, such
      // a pong is passed on as a caller's.
      if (nonce == kKeepAliveNonce && keepAlives_ > 0) {
        --keepAlives_;
        return;
      }
      Answered();
      Tell([&](Listener& l) { l.OnPong(nonce); });
      return;
    }
    case wire::kRecord: {
      auto& f = std::get<rooms::Record>(frame);
      Answered();
      Tell([&](Listener& l) { l.OnRecord(f.room, f.json); });
      return;
    }
    case wire::kOnline: {
      const std::uint32_t players = std::get<rooms::Online>(frame).players;
      Answered();
      playersOnline_ = players;
      Tell([&](Listener& l) { l.OnPlayersOnline(players); });
      return;
    }
    case wire::kReplayBegin:
    case wire::kReplayed:
      OnReplayFrame(frame);
      return;
    case wire::kMemberAway: {
      const auto& f = std::get<rooms::MemberAway>(frame);
      auto it = members_.find(f.number);
      if (it == members_.end()) return;  // not (or no longer) a member here
      // Away is not gone: the entry stays, with its nickname, until a MemberLeft removes it or a
      // newer MemberJoined replaces it.
      it->second.active = false;
      // A copy, because a listener may cause members_ to change while the others are still being
      // told.
      const RoomMemberInfo m = it->second;
      Tell([&](Listener& l) { l.OnMemberAway(m, f.leftMs); });
      return;
    }
    case wire::kRedirect: {
      auto& f = std::get<rooms::Redirect>(frame);
      // The redirect itself answers the request. The ticket frame queued below is counted
      // separately once it is sent.
      Answered();
      const std::string to = RedirectUrl(home_, f.node);
      if (to.empty()) {
        platform::Log::Warning("rooms: a redirect to an unusable address ignored");
        // A random join ends as if no room had been found, so its listeners need no separate case
        // for a redirect; a join by name is told as refused.
        if (f.request == wire::kJoinRandom)
          Tell([](Listener& l) { l.OnNoRoom(); });
        else
          Tell([&](Listener& l) { l.OnRefused(f.request, wire::kTicketRefused, "bad redirect"); });
        return;
      }
      // The room lives on another node: say hello there and enter with the ticket first,
      // before anything else that waits.
      redirected_ = f.request;
      waiting_.push_front(Outgoing{Out(rooms::EnterWithTicket{f.ticket}), true});
      socket_.Close();
      // Only url_ moves. If the new node closes before its welcome, OnClosed goes back to home_.
      url_ = to;
      Open();
      return;
    }
    case wire::kError: {
      auto& f = std::get<rooms::Error>(frame);
      int request = f.request;
      if (request == wire::kEnterWithTicket) {
        // The seat the redirect promised is not there after all (taken, gone, refused):
        // told as the refusal of the request the redirect answered.
        request = redirected_;
        Answered();
        redirected_ = 0;
        if (request == wire::kJoinRandom) {
          platform::Log::Warning("rooms: the redirected seat was refused: " + f.message);
          Tell([](Listener& l) { l.OnNoRoom(); });
          return;
        }
        platform::Log::Warning("rooms: request " + std::to_string(request) +
                               " refused: " + f.message);
        Tell([&](Listener& l) { l.OnRefused(request, static_cast<int>(f.code), f.message); });
        return;
      }
      const int code = static_cast<int>(f.code);
      const std::string& message = f.message;
      // Without this, each later drop would ask for the refused game again, and Settled could not
      // become true.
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
        // Must be cleared before the Flush below, which sends nothing during a rejoin. The
        // connection itself is still good, so joins and creates left in the queue go out on it.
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
      if (request == wire::kLeaveRoom && code == static_cast<int>(rooms::ErrorCode::kNotInRoom) &&
          InRoom()) {
        // The service holds this device in no room (it took the seat away, as at a start it
        // could not charge): out of it, as a leave would have done.
        ClearRoom();
        Tell([](Listener& l) { l.OnLeft(); });
        return;
      }
      // Finding no open room is an ordinary result of a random join, so it has its own callback
      // and no warning in the log.
      if (code == wire::kNoRoom && request == wire::kJoinRandom) {
        Tell([](Listener& l) { l.OnNoRoom(); });
        return;
      }
      platform::Log::Warning("rooms: request " + std::to_string(request) + " refused: " + message);
      Tell([&](Listener& l) { l.OnRefused(request, code, message); });
      return;
    }
    default:
      return;  // every type the decoder knows is handled above
  }
}

void RoomClient::OnReplayFrame(const rooms::ServerFrame& frame) {
  const auto* begin = std::get_if<rooms::ReplayBegin>(&frame);
  // A replay is read only right after the Joined of this device's ResumeRoom.
  const bool expected = !resuming_.empty() && InRoom() &&
                        (begin != nullptr ? !replay_.has_value() : replay_.has_value());
  auto bad = [&](const char* why) {
    platform::Log::Warning(std::string("rooms: replay frame ignored: ") + why);
  };
  if (!expected) return bad("none expected");
  if (begin != nullptr) {
    TableReplay replay;
    replay.master = begin->master;
    for (const auto& m : begin->members)
      replay.members.push_back(TableMember{m.number, m.nickname});
    replay_ = std::move(replay);
    // The number of Replayed frames still to come. With 3 entries the replay is handed over after
    // the third; with 0 it falls through to the end and is handed over at once.
    replayLeft_ = begin->entries;
  } else {
    const auto& replayed = std::get<rooms::Replayed>(frame);
    if (replayed.frame.empty() || replayLeft_ == 0) return bad("malformed");
    // Counted before the inner frame is decoded: an entry that cannot be read, or is of a kind not
    // handled below, is left out with a warning, yet the replay still reaches its end.
    --replayLeft_;
    auto inner = rooms::DecodeServer(replayed.frame.data(), replayed.frame.size());
    TableReplay::Entry e;
    e.ageMs = replayed.ageMs;
    bool roomFrame = inner.frame.has_value();
    if (roomFrame) {
      std::visit(
          [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, rooms::MemberJoined>) {
              e.kind = TableReplay::Entry::Kind::kJoined;
              e.member = TableMember{f.member.number, f.member.nickname};
            } else if constexpr (std::is_same_v<F, rooms::MemberLeft>) {
              e.kind = TableReplay::Entry::Kind::kLeft;
              e.member = TableMember{f.number, f.nickname};
            } else if constexpr (std::is_same_v<F, rooms::MasterSwitched>) {
              e.kind = TableReplay::Entry::Kind::kMaster;
              e.master = f.master;
            } else if constexpr (std::is_same_v<F, rooms::EventDelivery>) {
              e.message.sender = f.sender;
              e.message.code = f.code;
              e.message.payload = f.payload;
            } else if constexpr (std::is_same_v<F, rooms::CallDelivery>) {
              e.message.sender = f.sender;
              e.message.call = f.method;
              e.message.payload = f.payload;
            } else {
              roomFrame = false;
            }
          },
          *inner.frame);
    }
    if (roomFrame)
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
