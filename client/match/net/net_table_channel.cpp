// The channel maps the contract onto room frames and keeps arrival order.
#include "match/net/net_table_channel.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/log.h"

namespace match::net {
namespace {

// Where the service draws the dice, a roll comes back as this event or as the call named below.
// Either one, when sent in the local member's name, settles the oldest entry of pendingRolls_.
constexpr int kServiceRollEvent = 50;
constexpr const char* kServiceComputerRoll = "SyncBotRoll";

To ToWire(Receivers to) {
  switch (to) {
    case Receivers::kAll:
      return To::kAll;
    case Receivers::kOthers:
      return To::kOthers;
    case Receivers::kMaster:
      return To::kMaster;
  }
  // Reached only by a value outside the enum.
  return To::kAll;
}

}  // namespace

NetTableChannel::NetTableChannel(platform::MainLoop& loop, RoomClient& client)
    : loop_(&loop), client_(&client), masterView_(client.MasterClient()) {
  // The client keeps a plain pointer to this channel until the destructor removes it, so the
  // client must outlive the channel.
  client.AddListener(this);
}

NetTableChannel::~NetTableChannel() { client_->RemoveListener(this); }

int NetTableChannel::LocalMember() const { return client_->LocalMember(); }

// Returns the channel's own view, not the client's: it changes when the queued switch is handled,
// so a game still working through older messages sees the master that belongs to them.
int NetTableChannel::MasterClient() const { return masterView_; }

std::vector<TableMember> NetTableChannel::Members() const {
  std::vector<TableMember> out;
  for (const auto& [number, m] : client_->Members()) out.push_back(TableMember{number, m.nickname});
  return out;
}

std::optional<std::string> NetTableChannel::RoomProperty(const std::string& key) const {
  const auto& props = client_->Properties();
  const auto it = props.find(key);
  if (it == props.end()) return std::nullopt;
  return it->second;
}

void NetTableChannel::SetRoomProperty(const std::string& key, const std::string& value) {
  if (!client_->InRoom()) {
    platform::Log::Warning("table: not in a room; property not set");
    return;
  }
  client_->SetProperties({RoomProp{key, value, false}});
}

// The service draws the dice of a room created with an entry fee ("pc" above 0).
bool NetTableChannel::ServiceDrawsDice() const {
  const auto pc = RoomProperty("pc");
  if (!pc) return false;
  int fee = 0;
  const auto [end, ec] = std::from_chars(pc->data(), pc->data() + pc->size(), fee);
  // The whole text must be a positive int: "50" passes, while "0", "50x", an empty text and a
  // number too large for int do not.
  return ec == std::errc() && end == pc->data() + pc->size() && fee > 0;
}

void NetTableChannel::RequestRoll(int seat, bool computer) {
  if (!client_->InRoom()) {
    platform::Log::Warning("table: not in a room; roll not asked for");
    return;
  }
  // Requests are kept in the order sent, because a refusal names no seat: OnRefused takes it to be
  // about the oldest one.
  pendingRolls_.emplace_back(seat, computer);
  // The count of computer rolls seen goes along only for a computer's roll, and only while the
  // count is complete; after a replay it is left out.
  client_->RequestRoll(
      seat, computer,
      computer && rollsCounted_ ? std::optional<std::uint32_t>(computerRolls_) : std::nullopt);
}

void NetTableChannel::SendCricketChoice(int ball, int number) {
  if (ball < 1 || ball > 255 || number < 1 || number > 6) {
    platform::Log::Warning("table: a hand-cricket number out of range, not sent");
    return;
  }
  if (!client_->InRoom()) {
    platform::Log::Warning("table: not in a room; number for ball " + std::to_string(ball) +
                           " dropped");
    return;
  }
  client_->SendCricketChoice(ball, number);
}

void NetTableChannel::SendEvent(int code, const std::string& payload, Receivers to) {
  // Codes 1 to 199 pass; 0 and 200 are already out of range.
  if (code <= 0 || code >= 200) {
    platform::Log::Warning("table: event code out of range, not sent: " + std::to_string(code));
    return;
  }
  if (!client_->InRoom()) {
    platform::Log::Warning("table: not in a room; event " + std::to_string(code) + " dropped");
    return;
  }
  client_->SendEvent(code, ToWire(to), false, payload);
}

void NetTableChannel::Call(const std::string& method, const std::string& payload, Receivers to,
                           bool buffered) {
  if (!client_->InRoom()) {
    platform::Log::Warning("table: not in a room; call " + method + " dropped");
    return;
  }
  client_->Call(method, ToWire(to), buffered, payload);
}

void NetTableChannel::SetHandlers(Handlers handlers) {
  handlers_ = std::move(handlers);
  if (handlers_.onMessage && !held_.empty()) {
    // Not from inside SetHandlers: the caller may still be setting itself up.
    loop_->Post([this] { Flush(); }, life_.Ref());
  }
}

void NetTableChannel::OnEvent(int sender, int code, const std::string& payload) {
  if (code == kServiceRollEvent && sender == client_->LocalMember() && !pendingRolls_.empty() &&
      ServiceDrawsDice())
    pendingRolls_.pop_front();  // our request's roll
  TableMessage msg;
  msg.sender = sender;
  msg.code = code;
  msg.payload = payload;
  // onMessage needs no check here because Arrive runs a step only while it is set; the other
  // handlers are optional and are checked in their own steps.
  Arrive([msg](Handlers& h) { h.onMessage(msg); });
}

void NetTableChannel::OnCall(int sender, const std::string& method, const std::string& payload) {
  if (method == kServiceComputerRoll && ServiceDrawsDice()) {
    // Counts the computer rolls of every sender, while only the local member's own settles a
    // pending request.
    ++computerRolls_;
    if (sender == client_->LocalMember() && !pendingRolls_.empty()) pendingRolls_.pop_front();
  }
  TableMessage msg;
  msg.sender = sender;
  msg.call = method;
  msg.payload = payload;
  Arrive([msg](Handlers& h) { h.onMessage(msg); });
}

void NetTableChannel::OnMemberLeft(const RoomMemberInfo& member) {
  // Forgetting the number here keeps a later join under it from being reported as a return.
  away_.erase(member.number);
  const TableMember left{member.number, member.nickname};
  Arrive([left](Handlers& h) {
    if (h.onMemberLeft) h.onMemberLeft(left);
  });
}

void NetTableChannel::OnMemberAway(const RoomMemberInfo& member, std::uint32_t leftMs) {
  away_.insert(member.number);
  const TableMember away{member.number, member.nickname};
  Arrive([away, leftMs](Handlers& h) {
    if (h.onMemberAway) h.onMemberAway(away, leftMs);
  });
}

void NetTableChannel::OnMemberJoined(const RoomMemberInfo& member) {
  // Only a member that was away comes back; a new one is matchmaking's business.
  if (away_.erase(member.number) == 0) return;
  const TableMember back{member.number, member.nickname};
  Arrive([back](Handlers& h) {
    if (h.onMemberBack) h.onMemberBack(back);
  });
}

void NetTableChannel::OnMasterSwitched(int master) {
  Arrive([this, master](Handlers& h) {
    // Changed inside the queued step, so MasterClient() moves on in order with the messages around
    // the switch.
    masterView_ = master;
    if (h.onMasterSwitched) h.onMasterSwitched(master);
  });
}

void NetTableChannel::OnJoined(bool, bool rejoined) {
  // After a rejoin the missed switches, if any, follow in order.
  if (rejoined) return;
  masterView_ = client_->MasterClient();
  pendingRolls_.clear();
  computerRolls_ = 0;
  rollsCounted_ = true;
}

// Requests still open are dropped, or a refusal after a rejoin would be matched to the wrong seat.
void NetTableChannel::OnRoomLost() { pendingRolls_.clear(); }

void NetTableChannel::OnRefused(int request, int code, const std::string& message) {
  if (request == wire::kCricketChoice) {
    // Too late for the ball, or not a number the rules allow: the close says what counted.
    platform::Log::Info("table: a hand-cricket number was refused (" + std::to_string(code) + ")");
    return;
  }
  if (request != wire::kRollRequest || pendingRolls_.empty()) return;
  const auto [seat, computer] = pendingRolls_.front();
  pendingRolls_.pop_front();
  // A code not listed below leaves the roll open to another try.
  RollRefusal why = RollRefusal::kRetry;
  switch (code) {
    case wire::kRollOnItsWay:
      why = RollRefusal::kOnItsWay;
      break;
    case wire::kNotMaster:
    case wire::kTableEnded:
    case wire::kSeatTaken:
    case wire::kNotPaidTable:
      why = RollRefusal::kFinal;
      break;
    default:
      break;
  }
  platform::Log::Info("table: the roll of seat " + std::to_string(seat) +
                      " was refused: " + message);
  // Queued like a message, so the refusal is not reported ahead of frames that arrived before it.
  Arrive([this, seat = seat, computer = computer, why](Handlers&) {
    if (rollRefused_) rollRefused_(seat, computer, why);
  });
}

void NetTableChannel::OnReplay(const TableReplay& replay) {
  // The replay ends where the live frames begin: the room as the Joined showed it.
  masterView_ = client_->MasterClient();
  // Steps still held are older than the end of the replay; running them afterwards would play them
  // twice.
  held_.clear();
  // Computer rolls inside the replay were not counted here, so the count stays unused until the
  // next fresh join.
  rollsCounted_ = false;
  replay_ = replay;
}

std::optional<TableReplay> NetTableChannel::TakeReplay() {
  auto out = std::move(replay_);
  // A moved-from optional still holds a value; without the reset a second call would return an
  // emptied replay instead of nothing.
  replay_.reset();
  return out;
}

void NetTableChannel::Arrive(std::function<void(Handlers&)> what) {
  // While anything is held, a new step joins the end of the queue and the queue is run from the
  // front, so nothing overtakes an earlier frame. Without onMessage it just waits.
  if (!handlers_.onMessage || !held_.empty()) {
    held_.push_back(std::move(what));
    if (handlers_.onMessage) Flush();
    return;
  }
  Handlers copy = handlers_;  // a handler may replace the handlers
  what(copy);
}

void NetTableChannel::Flush() {
  // The handlers are checked again before each step, since a step may replace them. If the second
  // of three steps clears onMessage, the third stays held for the next handlers.
  while (!held_.empty() && handlers_.onMessage) {
    auto what = std::move(held_.front());
    // Removed before it runs, because the step may itself lead to Arrive, Flush or a replay that
    // changes the queue.
    held_.pop_front();
    Handlers copy = handlers_;
    what(copy);
  }
}

}  // namespace match::net
