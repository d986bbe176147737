// A RoomService with no sockets: an outbox that decodes what each connection got,
// a token checker that answers at once ("good" is the named player's token, "of:ID" the
// token of player ID), and the manual clock that drives every time rule.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rooms/game_backend.h"
#include "rooms/room_service.h"

namespace rooms::test {

class RecordingOutbox final : public Outbox {
 public:
  void Send(ConnId conn, SharedBytes frame) override {
    auto d = DecodeServer(frame->data(), frame->size());
    ASSERT_TRUE(d.frame.has_value()) << "the service sent a frame it cannot decode";
    got[conn].push_back(*d.frame);
  }
  void Close(ConnId conn) override { closed.insert(conn); }

  std::map<ConnId, std::vector<ServerFrame>> got;
  std::set<ConnId> closed;
};

class GoodTokens final : public TokenChecker {
 public:
  void Check(const std::string& playerId, const std::string& token, Done done) override {
    done(token == "good" ? playerId : token.rfind("of:", 0) == 0 ? token.substr(3) : "");
  }
};

struct RoomRig {
  explicit RoomRig(Limits limits = {}) : service(clock, tokens, out, store, limits) {}

  // Connects, says hello and drops the welcome; returns the connection. `received`:
  // the room frames the player read since its last Joined, for a rejoin.
  ConnId Connect(const std::string& player, const std::string& ticket = "",
                 std::uint32_t received = 0) {
    const ConnId id = next++;
    EXPECT_TRUE(service.Open(id, "127.0.0.1"));
    Send(id, Hello{kProtocolVersion, player, "good", "Name|" + player, ticket, received});
    EXPECT_TRUE(Take<Welcome>(id).has_value()) << "no welcome for " << player;
    return id;
  }
  void Send(ConnId id, const ClientFrame& f) {
    const Bytes b = Encode(f);
    service.Receive(id, b.data(), b.size());
  }
  // The first frame of type T that `id` got, removing it and everything before it.
  template <class T>
  std::optional<T> Take(ConnId id) {
    auto& v = out.got[id];
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto* f = std::get_if<T>(&v[i])) {
        T copy = *f;
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return copy;
      }
    }
    return std::nullopt;
  }
  template <class T>
  std::vector<T> All(ConnId id) {
    std::vector<T> out_;
    for (const auto& f : out.got[id])
      if (auto* t = std::get_if<T>(&f)) out_.push_back(*t);
    return out_;
  }
  std::optional<ErrorCode> LastError(ConnId id) {
    auto e = Take<Error>(id);
    if (!e) return std::nullopt;
    return e->code;
  }
  void Clear(ConnId id) { out.got[id].clear(); }
  // Lets `ms` pass in steps, the listed connections pinging as live clients do, the
  // time rules running after each step; their pongs are dropped.
  void Wait(std::int64_t ms, std::initializer_list<ConnId> live) {
    while (ms > 0) {
      const std::int64_t step = std::min<std::int64_t>(ms, 5000);
      clock.Advance(step);
      ms -= step;
      for (ConnId id : live) Send(id, Ping{0});
      service.Tick();
      for (ConnId id : live)
        std::erase_if(out.got[id],
                      [](const ServerFrame& f) { return std::holds_alternative<Pong>(f); });
    }
  }
  // Creates a room (a fresh connection for `player`) and returns the connection.
  ConnId Host(const std::string& player, CreateRoom create) {
    const ConnId id = Connect(player);
    Send(id, create);
    EXPECT_TRUE(Take<Joined>(id).has_value()) << "no room for " << player;
    return id;
  }
  ConnId Guest(const std::string& player, const std::string& room) {
    const ConnId id = Connect(player);
    Send(id, JoinRoom{room});
    EXPECT_TRUE(Take<Joined>(id).has_value()) << player << " did not join " << room;
    return id;
  }

  ManualClock clock;
  GoodTokens tokens;
  RecordingOutbox out;
  MemoryRoomStore store;
  RoomService service;
  ConnId next = 1;
};

inline CreateRoom Named(const std::string& name, std::uint8_t max = 4,
                        std::vector<Property> props = {}) {
  CreateRoom c;
  c.name = name;
  c.maxMembers = max;
  c.memberTtlMs = 120000;
  c.emptyTtlMs = 120000;
  c.properties = std::move(props);
  return c;
}

// A backend that keeps each open waiting for the test's answer and takes every record.
class RecordingGames final : public GameBackend {
 public:
  void Open(const SessionOpenRequest& request, Opened done) override {
    opens.push_back(request);
    pending.push_back(std::move(done));
  }
  void Renew(const std::string&) override {}
  void Record(const SessionRecordRequest& request, Recorded done) override {
    records.push_back(request);
    done(true, false);
  }
  std::vector<SessionOpenRequest> opens;
  std::vector<Opened> pending;
  std::vector<SessionRecordRequest> records;
};

// Three members in room "t": a (the master), b and c, with nothing yet to read.
struct Table3 {
  RoomRig rig;
  ConnId a = rig.Host("a", Named("t"));
  ConnId b = rig.Guest("b", "t");
  ConnId c = rig.Guest("c", "t");
  Table3() {
    for (ConnId id : {a, b, c}) rig.Clear(id);
  }
};

}  // namespace rooms::test
