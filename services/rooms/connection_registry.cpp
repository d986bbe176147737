// Connections and hellos: admission, the token check, the rate limit and decoding.
#include "rooms/connection_registry.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <vector>

#include "rooms/membership.h"

namespace rooms {

bool UsablePlayerId(const std::string& id) {
  // "_BOT" is refused anywhere in the id, not just at the start, where IsComputerSeat looks for
  // it.
  return !id.empty() && id.find('|') == std::string::npos && id.find("_BOT") == std::string::npos;
}

std::string StampedNickname(const std::string& nickname, const std::string& playerId) {
  // Cutting at the first '|' drops the id the device wrote: "Ann|p9" proved as p1 becomes
  // "Ann|p1". A name without '|' is kept whole, since substr takes npos as "to the end".
  return nickname.substr(0, nickname.find('|')) + "|" + playerId;
}

ConnectionRegistry::ConnectionRegistry(ServiceContext& ctx, Membership& members, Dispatch dispatch)
    : ctx_(ctx), members_(members), dispatch_(std::move(dispatch)) {}

Conn* ConnectionRegistry::Find(ConnId id) {
  auto it = conns_.find(id);
  return it == conns_.end() ? nullptr : &it->second;
}

bool ConnectionRegistry::Open(ConnId id, const std::string& address) {
  auto here = perAddress_.find(address);
  const std::size_t open =
      (here == perAddress_.end() ? 0 : here->second) + (elsewhere_ ? elsewhere_(address) : 0);
  // The count leaves out the newcomer, hence >=: with a limit of 4, the fourth connection sees 3
  // and enters, the fifth sees 4 and is refused.
  if (open >= ctx_.limits.connectionsPerAddress) {
    spdlog::warn("rooms: refused a connection from {}: too many from there", address);
    return false;
  }
  ++perAddress_[address];
  Conn c;
  c.address = address;
  c.openedMs = c.lastHeardMs = c.refillMs = ctx_.Now();
  // The bucket starts full, so a new connection may send its first frames in one burst.
  c.tokens = ctx_.limits.frameBurst;
  conns_.emplace(id, std::move(c));
  return true;
}

void ConnectionRegistry::Lose(ConnId id, bool closeTransport) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  // The entry leaves the map before Membership is told, so Find no longer returns it and a second
  // Lose for the id does nothing. A caller's reference to this Conn dangles afterwards, so callers
  // must return without touching it.
  Conn c = std::move(it->second);
  conns_.erase(it);
  if (--perAddress_[c.address] == 0) perAddress_.erase(c.address);
  // Only welcomed connections were counted in online_. A player with two of them stays online
  // until the second is lost.
  if (c.stage == Conn::Stage::kReady) {
    auto p = online_.find(c.hello.playerId);
    if (p != online_.end() && --p->second == 0) online_.erase(p);
  }
  if (closeTransport) ctx_.outbox.Close(id);
  members_.ConnectionLost(id, c);
}

bool ConnectionRegistry::TakeToken(Conn& c) {
  const std::int64_t now = ctx_.Now();
  const Limits& l = ctx_.limits;
  // The bucket is refilled on demand from the time passed, up to the burst: at 20 frames a second,
  // 150 ms give back 3 tokens. Tokens are fractional so that short gaps still add up.
  c.tokens = std::min(
      l.frameBurst, c.tokens + static_cast<double>(now - c.refillMs) * l.framesPerSecond / 1000.0);
  c.refillMs = now;
  if (c.tokens < 1.0) return false;
  c.tokens -= 1.0;
  return true;
}

void ConnectionRegistry::Receive(ConnId id, const std::uint8_t* data, std::size_t size) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn& c = it->second;
  c.lastHeardMs = ctx_.Now();
  // The limit comes before decoding, so malformed frames use up tokens too and a flood costs no
  // parsing.
  if (!TakeToken(c)) {
    spdlog::warn("rooms: connection {} from {} floods; dropped", id, c.address);
    ctx_.Refuse(id, size > 0 ? data[0] : 0, ErrorCode::kRateLimited, "too many frames");
    // A flooder gets no time-to-live: its table goes on without it.
    members_.Expel(id, c);
    return;
  }
  auto decoded = DecodeClient(data, size);
  if (!decoded.frame) {
    // An older client's hello has another layout: say why rather than "bad frame".
    const bool otherVersion =
        size >= 2 && data[0] == Type(ClientType::kHello) && data[1] != kProtocolVersion;
    ctx_.Refuse(id, decoded.error.type, decoded.error.code,
                otherVersion                                    ? "unsupported protocol version"
                : decoded.error.code == ErrorCode::kUnknownType ? "unknown frame type"
                                                                : "bad frame");
    // A welcomed peer survives a bad frame; one still before its welcome is dropped.
    if (c.stage != Conn::Stage::kReady) Lose(id, true);
    return;
  }
  ClientFrame& frame = *decoded.frame;
  const std::uint8_t type = TypeOf(frame);
  if (auto* hello = std::get_if<Hello>(&frame)) {
    // This also refuses a second hello while the first one's token is being checked, so the
    // identity under check cannot change.
    if (c.stage != Conn::Stage::kNew) {
      ctx_.Refuse(id, type, ErrorCode::kOutOfOrder, "hello already said");
      return;
    }
    OnHello(id, c, *hello);
    return;
  }
  if (c.stage != Conn::Stage::kReady) {
    // Before a welcome only a hello makes sense; the peer is not speaking this protocol.
    ctx_.Refuse(id, type, ErrorCode::kNotAuthenticated, "say hello first");
    Lose(id, true);
    return;
  }
  dispatch_(id, c, frame);
}

void ConnectionRegistry::OnHello(ConnId id, Conn& c, Hello& hello) {
  const std::uint8_t type = Type(ClientType::kHello);
  if (hello.version != kProtocolVersion) {
    ctx_.Refuse(id, type, ErrorCode::kBadFrame, "unsupported protocol version");
    Lose(id, true);
    return;
  }
  // The name must fit both as sent and as stamped: with a limit of 32, a 10-byte name and a
  // 24-byte id make 35 with the '|' and are refused.
  const std::size_t most = ctx_.limits.maxNicknameBytes;
  if (!UsablePlayerId(hello.playerId) || hello.token.empty() || hello.nickname.size() > most ||
      StampedNickname(hello.nickname, hello.playerId).size() > most) {
    ctx_.Refuse(id, type, ErrorCode::kAuthFailed,
                "player id, token and a short nickname are needed");
    Lose(id, true);
    return;
  }
  c.stage = Conn::Stage::kChecking;
  // The counter is shared by the whole registry, so a late answer cannot match a newer connection
  // that reuses the id.
  c.attempt = ++attempts_;
  const std::string player = hello.playerId;
  const std::string token = std::move(hello.token);
  // The stored identity keeps no token; a moved-from string has no promised content, so it is
  // cleared explicitly.
  hello.token.clear();
  c.hello = std::move(hello);
  const std::uint64_t attempt = c.attempt;
  // The checker may answer before Check returns, as BackendTokenChecker does for a malformed
  // token, and that can erase this Conn. So stage and attempt are set first, the arguments are
  // local copies, and nothing after this call uses c.
  ctx_.tokens.Check(player, token,
                    [this, alive = ctx_.alive, id, attempt](const std::string& owner) {
                      // The flag is captured by itself and read before any member, because an
                      // answer can arrive after the service has ended.
                      if (*alive) TokenChecked(id, attempt, owner);
                    });
}

void ConnectionRegistry::TokenChecked(ConnId id, std::uint64_t attempt, const std::string& owner) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.attempt != attempt ||
      it->second.stage != Conn::Stage::kChecking)
    return;
  Conn& c = it->second;
  // Only the token's own player: a live token of someone else's is no pass for this id.
  if (owner.empty() || owner != c.hello.playerId) {
    spdlog::info("rooms: connection {} from {}: token refused for player {}", id, c.address,
                 Printable(c.hello.playerId));
    ctx_.Refuse(id, Type(ClientType::kHello), ErrorCode::kAuthFailed, "token not valid");
    Lose(id, true);
    return;
  }
  // The stage and the online count change together, because Lose uses the stage to decide whether
  // to take the count back.
  c.stage = Conn::Stage::kReady;
  ++online_[c.hello.playerId];
  ctx_.Answer(id, Welcome{c.hello.playerId});
  // The rejoin comes after the Welcome, so the client learns it is accepted before anything about
  // its old seat.
  if (!c.hello.rejoinTicket.empty()) members_.RejoinByTicket(id, c);
}

void ConnectionRegistry::Tick() {
  const std::int64_t now = ctx_.Now();
  std::vector<ConnId> silent;
  for (const auto& [id, c] : conns_) {
    // Measured from the opening, so other frames do not extend it, and time spent waiting for the
    // token's answer counts as well.
    const bool helloLate =
        c.stage != Conn::Stage::kReady && now - c.openedMs >= ctx_.limits.helloTimeoutMs;
    if (helloLate || now - c.lastHeardMs >= ctx_.limits.idleTimeoutMs) silent.push_back(id);
  }
  // Lose erases from conns_, which would break the loop above, so the ids are gathered first.
  for (const ConnId id : silent) {
    ctx_.Refuse(id, 0, ErrorCode::kTimedOut, "silent too long");
    Lose(id, true);
  }
}

}  // namespace rooms
