// Room nodes of a cluster, in one process: two services whose directory is a shared fake
// of the cluster's store, fed by each node's heartbeat report. A lookup that finds the room
// on the other node answers with a redirect whose ticket the other node takes once.
#include "rooms/cluster.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "room_rig.h"
#include "rooms/seat_ticket.h"

namespace rooms::test {
namespace {

// Both nodes make their tickets with this one secret, which is why one can read what the other
// issued.
const std::string kSecret = "a cluster secret of at least thirty-two bytes";

// What the cluster's store holds, as the nodes reported it.
struct FakeStore {
  // While false, lookups and claims answer kUnavailable, but what was reported stays in place.
  bool up = true;
  std::map<std::string, std::string> paths;                   // node: path
  std::map<std::string, std::map<std::string, Bytes>> rooms;  // node: room: listing
  // A set, so reporting the same open seat again does not list it twice.
  std::map<std::string, std::set<std::pair<std::string, std::string>>> seats;  // key: node, room
  std::map<std::string, std::string> names;                                    // room name: node
  std::map<std::string, std::uint32_t> online;
  std::map<std::string, std::map<std::string, std::uint32_t>> addresses;  // node: address: open
  // One clock for both nodes that stands still, so no ticket expires in the middle of a cluster
  // test.
  std::int64_t wallMs = 1'700'000'000'000;
};

// One node's view of the shared store. It writes under its own node's name and leaves itself out
// of what it finds or counts. Callbacks run before the call returns, so a test can look at the
// result straight after sending.
class FakeDirectory final : public ClusterDirectory {
 public:
  FakeDirectory(FakeStore& store, std::string node) : s_(store), node_(std::move(node)) {
    // The path is known from the start, but a node's rooms can be found only after a Beat.
    s_.paths[node_] = "/rooms/" + node_;
  }
  const std::string& Node() const override { return node_; }
  bool Reachable() const override { return s_.up; }
  std::int64_t WallMs() const override { return s_.wallMs; }
  void FindSeat(const std::string& key, const std::vector<Property>& expected,
                Found done) override {
    if (!s_.up) return done(Reach::kUnavailable, {});
    for (const auto& [node, room] : s_.seats[key]) {
      if (node == node_) continue;
      // The listing is kept as the encoded frame the node reported, so the match runs on what
      // really went through the codec. A seat must therefore have its room's listing in the store,
      // with the room as the first entry.
      auto d = DecodeServer(s_.rooms[node][room].data(), s_.rooms[node][room].size());
      const auto& listing = std::get<RoomList>(*d.frame).rooms.at(0);
      // Every wanted property must be there with the same key and value; extra ones in the room do
      // no harm, and an empty wish matches any room. The third field of a property is not
      // compared.
      bool all = true;
      for (const auto& want : expected) {
        bool has = false;
        for (const auto& p : listing.properties) has |= p.key == want.key && p.value == want.value;
        all &= has;
      }
      if (all) return done(Reach::kFound, RemoteRoom{node, s_.paths[node], room});
    }
    done(Reach::kNone, {});
  }
  void FindRoom(const std::string& name, Found done) override {
    if (!s_.up) return done(Reach::kUnavailable, {});
    for (const auto& [node, rooms] : s_.rooms)
      if (node != node_ && rooms.count(name))
        return done(Reach::kFound, {node, s_.paths[node], name});
    done(Reach::kNone, {});
  }
  void Claim(const std::string& name, std::function<void(Reach)> done) override {
    if (!s_.up) return done(Reach::kUnavailable);
    auto it = s_.names.find(name);
    // A name held by the other node gives kNone. A free name, or one this node already has, gives
    // kFound, so claiming twice is harmless.
    if (it != s_.names.end() && it->second != node_) return done(Reach::kNone);
    s_.names[name] = node_;
    done(Reach::kFound);
  }
  void Release(const std::string& name) override {
    if (s_.names[name] == node_) s_.names.erase(name);
  }
  void SetReporter(std::function<NodeReport(bool)> report) override { report_ = std::move(report); }
  const std::vector<RoomListing>& OthersListed() const override { return listed_; }
  std::uint32_t OthersOnline() const override {
    std::uint32_t n = 0;
    // The node's own reported count is left out, as the node adds its live one; otherwise its
    // players would count twice.
    for (const auto& [node, count] : s_.online) n += node == node_ ? 0 : count;
    return n;
  }
  std::uint32_t OthersAt(const std::string& address) const override {
    std::uint32_t n = 0;
    // Here too the node's own connections are left out, for the limit adds them from its live
    // count.
    for (const auto& [node, open] : s_.addresses)
      if (node != node_ && open.count(address)) n += open.at(address);
    return n;
  }

  // One heartbeat: the node's report into the store.
  void Beat() {
    // The service must have set its reporter by now, as calling an empty std::function throws.
    NodeReport r = report_(false);
    // The report holds changes, not the full state: a room in neither list keeps its last listing.
    auto& mine = s_.rooms[node_];
    for (auto& [name, listing] : r.changed) mine[name] = listing;
    for (const auto& name : r.gone) {
      mine.erase(name);
      Release(name);
    }
    // Removals come before additions, so a seat in both lists ends up open.
    for (const auto& [key, name] : r.seatsGone) s_.seats[key].erase({node_, name});
    for (const auto& [key, name] : r.seats) s_.seats[key].insert({node_, name});
    s_.online[node_] = r.online;
    for (const auto& [address, n] : r.addresses) {
      // A count of zero is how a node says that the last connection from an address has gone. An
      // address missing from the report keeps its old count.
      if (n == 0)
        s_.addresses[node_].erase(address);
      else
        s_.addresses[node_][address] = n;
    }
  }

 private:
  FakeStore& s_;
  std::string node_;
  std::function<NodeReport(bool)> report_;
  std::vector<RoomListing> listed_;
};

struct Node {
  Node(FakeStore& store, const std::string& name, Limits limits = {})
      : rig(limits), directory(store, name) {
    // Done in the body, when the directory and the tickets declared after the rig exist. The
    // service gets their addresses, so a Node must stay where it was built.
    rig.service.SetCluster(&directory, &tickets);
  }
  RoomRig rig;
  FakeDirectory directory;
  SeatTickets tickets{kSecret};
};

struct Cluster {
  // Declared before the nodes, because their directories write their paths into it as they are
  // built.
  FakeStore store;
  Node a{store, "a"};
  Node b{store, "b"};
  void Beat() {
    a.directory.Beat();
    b.directory.Beat();
  }
};

std::vector<Property> Menu(const std::string& key) {
  return {{"m", key, false}, {"tk", "menu", false}};
}

TEST(Cluster, RandomJoinFindsAnOpenSeatOnAnotherNodeAndItsTicketIsTakenOnce) {
  Cluster c;
  // Two seats with the host in one, so exactly one is open.
  CreateRoom create = Named("", 2, Menu("0TwoPlayer10Classic"));
  const ConnId host = c.a.rig.Host("p1", create);
  c.Beat();

  const ConnId seeker = c.b.rig.Connect("p2");
  c.b.rig.Send(seeker, JoinRandom{Menu("0TwoPlayer10Classic")});
  auto redirect = c.b.rig.Take<Redirect>(seeker);
  ASSERT_TRUE(redirect.has_value());
  // The redirect names the request it answers, so the client knows which one to carry on with at
  // the other node.
  EXPECT_EQ(redirect->request, static_cast<std::uint8_t>(ClientType::kJoinRandom));
  EXPECT_EQ(redirect->node, "/rooms/a");

  const ConnId there = c.a.rig.Connect("p2");
  c.a.rig.Send(there, EnterWithTicket{redirect->ticket});
  auto joined = c.a.rig.Take<Joined>(there);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->members.size(), 2u);
  EXPECT_TRUE(c.a.rig.Take<MemberJoined>(host).has_value());

  // Once: the same ticket from another connection of the same player is refused.
  const ConnId again = c.a.rig.Connect("p2");
  // Player, node and clock are the same as before, so the refusal can come only from the ticket
  // having been used.
  c.a.rig.Send(again, EnterWithTicket{redirect->ticket});
  EXPECT_EQ(c.a.rig.LastError(again), ErrorCode::kTicketRefused);

  // The room is full now: the next heartbeat takes its seat out of the cluster.
  c.Beat();
  const ConnId third = c.b.rig.Connect("p3");
  c.b.rig.Send(third, JoinRandom{Menu("0TwoPlayer10Classic")});
  EXPECT_EQ(c.b.rig.LastError(third), ErrorCode::kNoRoom);
}

TEST(Cluster, JoinByNameAndResumeReachTheNodeThatHoldsTheRoom) {
  Cluster c;
  const ConnId host = c.a.rig.Host("p1", Named("12345678", 4, Menu("k")));
  c.a.rig.Clear(host);
  c.Beat();

  const ConnId guest = c.b.rig.Connect("p2");
  c.b.rig.Send(guest, JoinRoom{"12345678"});
  auto join = c.b.rig.Take<Redirect>(guest);
  ASSERT_TRUE(join.has_value());
  EXPECT_EQ(join->request, static_cast<std::uint8_t>(ClientType::kJoinRoom));
  const ConnId there = c.a.rig.Connect("p2");
  c.a.rig.Send(there, EnterWithTicket{join->ticket});
  ASSERT_TRUE(c.a.rig.Take<Joined>(there).has_value());

  // The app of p2 starts again and lands on node b: its resume is sent to node a.
  c.a.rig.service.Closed(there);
  const ConnId restarted = c.b.rig.Connect("p2");
  c.b.rig.Send(restarted, ResumeRoom{"12345678"});
  auto resume = c.b.rig.Take<Redirect>(restarted);
  ASSERT_TRUE(resume.has_value());
  EXPECT_EQ(resume->request, static_cast<std::uint8_t>(ClientType::kResumeRoom));
  const ConnId back = c.a.rig.Connect("p2");
  c.a.rig.Send(back, EnterWithTicket{resume->ticket});
  auto rejoined = c.a.rig.Take<Joined>(back);
  ASSERT_TRUE(rejoined.has_value());
  // Shows that p2 got the old seat back and did not take a second one; the replay then begins.
  EXPECT_TRUE(rejoined->rejoined);
  EXPECT_TRUE(c.a.rig.Take<ReplayBegin>(back).has_value());

  // A name nobody holds is still "Game does not exist".
  const ConnId lost = c.b.rig.Connect("p3");
  c.b.rig.Send(lost, JoinRoom{"00000000"});
  EXPECT_EQ(c.b.rig.LastError(lost), ErrorCode::kRoomNotFound);
}

TEST(Cluster, ARoomNameIsUniqueAcrossNodes) {
  Cluster c;
  // There is no Beat in this test: the name has to be claimed when the room is made, or two nodes
  // could both take it between heartbeats.
  c.a.rig.Host("p1", Named("87654321"));
  const ConnId other = c.b.rig.Connect("p2");
  c.b.rig.Send(other, Named("87654321"));
  EXPECT_EQ(c.b.rig.LastError(other), ErrorCode::kNameTaken);
  // The refused create must leave no room behind on this node.
  EXPECT_EQ(c.b.rig.service.FindRoom("87654321"), nullptr);
}

TEST(Cluster, WithTheStoreDownANodeServesItsOwnRoomsAndRefusesCrossNodeJoinsClearly) {
  Cluster c;
  const ConnId host = c.a.rig.Host("p1", Named("11112222", 4, Menu("k")));
  c.Beat();
  // The room was reported before the store went down, so the refusal below is about the store and
  // not about a room it never had.
  c.store.up = false;

  const ConnId guest = c.b.rig.Connect("p2");
  c.b.rig.Send(guest, JoinRoom{"11112222"});
  // Not kRoomNotFound: without the store the node cannot know whether the room exists elsewhere.
  EXPECT_EQ(c.b.rig.LastError(guest), ErrorCode::kClusterUnavailable);
  // A chosen name needs a claim in the store, so this is refused too, while the room without a
  // name further down is made.
  c.b.rig.Send(guest, Named("33334444"));
  EXPECT_EQ(c.b.rig.LastError(guest), ErrorCode::kClusterUnavailable);
  // A random join finds nothing here and says so, so the client makes its table here.
  c.b.rig.Send(guest, JoinRandom{Menu("k")});
  EXPECT_EQ(c.b.rig.LastError(guest), ErrorCode::kNoRoom);
  CreateRoom local = Named("", 4, Menu("k"));
  c.b.rig.Send(guest, local);
  EXPECT_TRUE(c.b.rig.Take<Joined>(guest).has_value());

  // Node a's own room plays on.
  const ConnId mate = c.a.rig.Guest("p3", "11112222");
  c.a.rig.Send(mate, SendEvent{60, Receivers::kAll, false, "x"});
  EXPECT_TRUE(c.a.rig.Take<EventDelivery>(host).has_value());
}

TEST(Cluster, PlayersOnlineCountEveryNode) {
  Cluster c;
  c.a.rig.Connect("p1");
  c.a.rig.Connect("p2");
  const ConnId asker = c.b.rig.Connect("p3");
  c.Beat();
  c.b.rig.Send(asker, QueryOnline{});
  auto online = c.b.rig.Take<Online>(asker);
  ASSERT_TRUE(online.has_value());
  // Two reported by node a and the asker on node b.
  EXPECT_EQ(online->players, 3u);
}

TEST(Cluster, OneAddressesConnectionsAreCountedOnEveryNodeWhileTheStoreAnswers) {
  Limits limits;
  // The limit covers the address across both nodes, not each node by itself.
  limits.connectionsPerAddress = 3;
  FakeStore store;
  Node a{store, "a", limits};
  Node b{store, "b", limits};
  auto beat = [&] {
    a.directory.Beat();
    b.directory.Beat();
  };
  const std::string far = "203.0.113.7";
  ASSERT_TRUE(a.rig.service.Open(1, far));
  ASSERT_TRUE(a.rig.service.Open(2, far));
  ASSERT_TRUE(b.rig.service.Open(1, far));
  beat();
  // Two and one make the limit of three, so a fourth is refused, while the next address has a
  // count of its own.
  EXPECT_FALSE(b.rig.service.Open(2, far));  // two on a, one here
  EXPECT_TRUE(b.rig.service.Open(3, "203.0.113.8"));
  // One of a's goes: once a has said so, b takes one more.
  a.rig.service.Closed(1);
  beat();
  // Node a now has one and b gets its second, which makes three again, so the next is refused.
  EXPECT_TRUE(b.rig.service.Open(4, far));
  EXPECT_FALSE(b.rig.service.Open(5, far));
  // The store down: each node counts its own only.
  store.up = false;
  // Node b has two of its own from this address, connections 1 and 4. With a's no longer counted,
  // a third fits and a fourth does not.
  EXPECT_TRUE(b.rig.service.Open(6, far));
  EXPECT_FALSE(b.rig.service.Open(7, far));
}

TEST(SeatTickets, EveryBadTicketIsRefusedForItsReason) {
  SeatTickets tickets(kSecret);
  SeatTickets otherCluster("another cluster's secret of thirty-two bytes");
  const std::int64_t now = 1'700'000'000'000;
  const std::string good = tickets.Issue("a", "room", "p1", 0x04, now);
  std::string flipped = good;
  // Swaps a middle character for one that is certain to differ. Both letters are valid base64, so
  // the change must be caught by the signature and not by the decoding.
  flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
  using R = SeatTickets::Refusal;
  struct Case {
    const char* what;
    std::string ticket;
    std::string node, player;
    std::int64_t at;
    R why;
  };
  const Case cases[] = {
      {"not base64", "!!!", "a", "p1", now, R::kForged},
      {"empty", "", "a", "p1", now, R::kForged},
      {"changed", flipped, "a", "p1", now, R::kForged},
      {"another cluster's", otherCluster.Issue("a", "room", "p1", 0x04, now), "a", "p1", now,
       R::kForged},
      {"another player's", good, "a", "p2", now, R::kOtherPlayer},
      {"another node's", good, "b", "p1", now, R::kOtherNode},
      {"expired", good, "a", "p1", now + 20'001, R::kExpired},
  };
  // The good ticket is offered here by the wrong player, at the wrong node and too late. It must
  // still work below, so a refusal must not use it up.
  for (const auto& c : cases) {
    auto checked = tickets.Take(c.ticket, c.node, c.player, c.at);
    EXPECT_FALSE(checked.grant.has_value()) << c.what;
    EXPECT_EQ(checked.refusal, c.why) << c.what;
  }
  auto first = tickets.Take(good, "a", "p1", now);
  ASSERT_TRUE(first.grant.has_value());
  EXPECT_EQ(first.grant->room, "room");
  // The request given to Issue comes back unchanged, telling the node which kind of entry the
  // ticket stands for.
  EXPECT_EQ(first.grant->request, 0x04);
  // One millisecond later is well within its life, so kUsed is the only reason left.
  EXPECT_EQ(tickets.Take(good, "a", "p1", now + 1).refusal, R::kUsed);
}

TEST(Cluster, ALoneNodeRefusesATicket) {
  RoomRig rig;
  const ConnId id = rig.Connect("p1");
  SeatTickets tickets(kSecret);
  // The ticket is properly signed, but this rig was never given a cluster, so it has no node name
  // or tickets of its own to take it with.
  rig.Send(id, EnterWithTicket{tickets.Issue("a", "r", "p1", 0x06, 0)});
  EXPECT_EQ(rig.LastError(id), ErrorCode::kTicketRefused);
}

}  // namespace
}  // namespace rooms::test
