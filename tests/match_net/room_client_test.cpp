// The room client against the real room service: each operation and its answer, the
// refusals a client must handle, the service's sender stamp, calls kept for a late
// joiner, and a dropped connection that rejoins and gets what it missed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/net/net_table_channel.h"
#include "net_rig.h"
#include "platform/log.h"

namespace {

using ludo::PumpRoomsUntil;
using match::net::CreateOptions;
using match::net::RoomClient;
using match::net::RoomMemberInfo;
using match::net::RoomProps;
using match::net::To;
using net_test::RoomsProcess;

// Writes what a client hears as one line each.
class Heard final : public RoomClient::Listener {
 public:
  std::vector<std::string> lines;
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  void OnReady() override { lines.push_back("ready"); }
  void OnRoomList(const std::vector<match::net::RoomListing>& rooms) override {
    std::string s = "rooms";
    for (const auto& r : rooms) {
      s += " " + r.name + ":" + std::to_string(r.members) + "/" + std::to_string(r.maxMembers);
      for (const auto& p : r.props) s += " " + p.key + "=" + p.value;
    }
    lines.push_back(s);
  }
  void OnJoined(bool created, bool rejoined) override {
    lines.push_back(std::string("joined") + (created ? " created" : "") +
                    (rejoined ? " rejoined" : ""));
  }
  void OnNoRoom() override { lines.push_back("no room"); }
  void OnRefused(int request, int code, const std::string& message) override {
    lines.push_back("refused " + std::to_string(request) + " " + std::to_string(code) + " " +
                    message);
  }
  void OnMemberJoined(const RoomMemberInfo& m) override {
    lines.push_back("member+ " + std::to_string(m.number) + " " + m.nickname);
  }
  void OnMemberLeft(const RoomMemberInfo& m) override {
    lines.push_back("member- " + std::to_string(m.number));
  }
  void OnMemberAway(const RoomMemberInfo& m, std::uint32_t leftMs) override {
    lines.push_back("member~ " + std::to_string(m.number) + " " + std::to_string(leftMs));
  }
  void OnMasterSwitched(int master) override {
    lines.push_back("master " + std::to_string(master));
  }
  void OnPropertiesChanged(int sender, const RoomProps& props) override {
    for (const auto& p : props)
      lines.push_back("prop " + std::to_string(sender) + " " + p.key + "=" + p.value);
  }
  void OnEvent(int sender, int code, const std::string& payload) override {
    lines.push_back("event " + std::to_string(sender) + " " + std::to_string(code) + " " + payload);
  }
  void OnCall(int sender, const std::string& method, const std::string& payload) override {
    lines.push_back("call " + std::to_string(sender) + " " + method + " " + payload);
  }
  void OnFlagsChanged(int sender, std::uint8_t flags) override {
    lines.push_back("flags " + std::to_string(sender) + " " + std::to_string(flags));
  }
  void OnLeft() override { lines.push_back("left"); }
  void OnConnectionLost(const std::string&) override { lines.push_back("lost"); }
  void OnPong(std::uint32_t nonce) override { lines.push_back("pong " + std::to_string(nonce)); }
  void OnReplay(const match::TableReplay& replay) override {
    std::string s = "replay";
    for (const auto& e : replay.entries)
      if (e.kind == match::TableReplay::Entry::Kind::kMessage) s += " " + e.message.payload;
    lines.push_back(s);
  }
};

class RoomClientTest : public ::testing::Test {
 protected:
  struct Peer {
    std::unique_ptr<RoomClient> client;
    Heard heard;
  };

  void SetUp() override { ASSERT_FALSE(rooms.Url().empty()) << "the room service did not start"; }

  Peer& Connect(const std::string& nickname) {
    peers.push_back(std::make_unique<Peer>());
    Peer& p = *peers.back();
    p.client = std::make_unique<RoomClient>(pump);
    p.client->AddListener(&p.heard);
    p.client->Connect(rooms.Url(), ludo::SimIdentity(nickname));
    EXPECT_TRUE(Settle());
    return p;
  }
  // Until every client is welcomed and has nothing on its way.
  bool Settle() {
    return PumpRoomsUntil(pump, loop, [&] {
      for (auto& p : peers)
        if (!p->client->Settled()) return false;
      return true;
    });
  }
  bool Until(const std::function<bool()>& done) { return PumpRoomsUntil(pump, loop, done); }
  bool SocketsUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) pump.WaitForActivity(5);
    return done();
  }

  RoomsProcess rooms;
  platform::MainLoop loop;
  platform::IoPump pump{loop};
  std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(RoomClientTest, MatchmakingCreateJoinAndLeave) {
  Peer& a = Connect("Ann|a1");
  ASSERT_TRUE(a.heard.Has("ready"));
  a.client->JoinLobby();
  ASSERT_TRUE(Until([&] { return a.heard.Has("rooms"); }));

  const RoomProps key = {{"m", "ClassicTwoPlayer10ClassicMode", true}};
  a.client->JoinRandom(key);
  ASSERT_TRUE(Until([&] { return a.heard.Has("no room"); })) << "nothing to join yet";

  CreateOptions o;
  o.maxMembers = 2;
  o.props = {{"m", "ClassicTwoPlayer10ClassicMode", true}, {"seed", "42", false}};
  a.client->CreateRoom(o);
  ASSERT_TRUE(Until([&] { return a.heard.Has("joined created"); }));
  EXPECT_FALSE(a.client->RoomName().empty()) << "the service names the room";
  EXPECT_EQ(a.client->LocalMember(), 1);
  EXPECT_EQ(a.client->MasterClient(), 1);

  Peer& b = Connect("Bob|b1");
  b.client->ListRooms();
  ASSERT_TRUE(
      Until([&] { return !b.heard.lines.empty() && b.heard.lines.back().rfind("rooms", 0) == 0; }));
  EXPECT_EQ(b.heard.lines.back(),
            "rooms " + a.client->RoomName() + ":1/2 m=ClassicTwoPlayer10ClassicMode")
      << "only listed properties are shown";
  b.client->JoinRandom({{"m", "ClassicTwoPlayer20ClassicMode", false}});
  ASSERT_TRUE(Until([&] { return b.heard.Has("no room"); })) << "another stake never matches";
  b.client->JoinRandom(key);
  ASSERT_TRUE(Until([&] { return b.heard.Has("joined") && a.heard.Has("member+ 2 Bob|b1"); }));
  EXPECT_EQ(b.client->RoomName(), a.client->RoomName());
  EXPECT_EQ(b.client->LocalMember(), 2);
  EXPECT_EQ(b.client->MasterClient(), 1);
  EXPECT_EQ(b.client->Properties().at("seed"), "42") << "the shared seed reaches a joiner";
  ASSERT_EQ(b.client->Members().size(), 2u);
  EXPECT_EQ(b.client->Members().at(1).nickname, "Ann|a1");

  // A full room refuses a third; a taken name refuses a second creation.
  Peer& c = Connect("Cid|c1");
  c.client->JoinRoom(a.client->RoomName());
  c.client->JoinRoom("no-such-room");
  CreateOptions named;
  named.name = a.client->RoomName();
  c.client->CreateRoom(named);
  ASSERT_TRUE(Until([&] { return c.heard.lines.size() >= 4; }));
  // request type, error code: room full, room not found, name taken
  EXPECT_EQ(c.heard.lines[1].substr(0, 12), "refused 6 9 ") << c.heard.lines[1];
  EXPECT_EQ(c.heard.lines[2].substr(0, 12), "refused 6 8 ") << c.heard.lines[2];
  EXPECT_EQ(c.heard.lines[3].substr(0, 13), "refused 5 11 ") << c.heard.lines[3];
  EXPECT_FALSE(c.client->InRoom());
  EXPECT_TRUE(c.client->Settled()) << "each refusal answers its request";

  // The master leaves: the other hears it, then the switch, and is master.
  a.client->LeaveRoom();
  ASSERT_TRUE(Until([&] { return a.heard.Has("left") && b.heard.Has("master 2"); }));
  EXPECT_FALSE(a.client->InRoom());
  EXPECT_EQ(b.client->MasterClient(), 2);
  EXPECT_EQ(b.client->Members().count(1), 0u);
  const auto& bl = b.heard.lines;
  const auto left = std::find(bl.begin(), bl.end(), "member- 1");
  ASSERT_NE(left, bl.end());
  EXPECT_EQ(*(left + 1), "master 2") << "the departure comes before the switch";
}

TEST_F(RoomClientTest, EventsCallsAndPropertiesCarryTheServiceStamp) {
  Peer& a = Connect("Ann|a1");
  a.client->CreateRoom(CreateOptions{});
  ASSERT_TRUE(Until([&] { return a.client->InRoom(); }));
  a.client->Call("SyncNames", To::kOthers, true, "_BOT1|Turbo");  // kept for later joiners
  a.client->Call("SynClock", To::kOthers, false, "30");           // not kept
  Peer& b = Connect("Bob|b1");
  b.client->JoinRoom(a.client->RoomName());
  ASSERT_TRUE(Until([&] { return b.heard.Has("call 1 SyncNames _BOT1|Turbo"); }));
  EXPECT_FALSE(b.heard.Has("call 1 SynClock 30"));

  b.client->SendEvent(50, To::kAll, false, "6;1");
  b.client->SendEvent(51, To::kOthers, false, "2;1;6");
  b.client->SendEvent(172, To::kMaster, false, "1");
  b.client->SetProperties({{"note", "1", false}});  // the table's set-up is the master's
  b.client->Ping(7);
  ASSERT_TRUE(Until([&] { return b.heard.Has("pong 7") && a.heard.Has("prop 2 note=1"); }));
  Settle();
  // The sender is the member the service knows, for every receiver.
  EXPECT_TRUE(a.heard.Has("event 2 50 6;1"));
  EXPECT_TRUE(b.heard.Has("event 2 50 6;1")) << "to all includes the sender";
  EXPECT_TRUE(a.heard.Has("event 2 51 2;1;6"));
  EXPECT_FALSE(b.heard.Has("event 2 51 2;1;6")) << "to others leaves the sender out";
  EXPECT_TRUE(a.heard.Has("event 2 172 1")) << "to the master";
  EXPECT_FALSE(b.heard.Has("event 2 172 1"));
  EXPECT_EQ(a.client->Properties().at("note"), "1");

  // The master closes the room: everyone hears who did, and a newcomer is refused.
  a.client->SetFlags(match::net::wire::kVisible);
  ASSERT_TRUE(Until([&] { return b.heard.Has("flags 1 2"); }));
  EXPECT_EQ(b.client->Flags(), match::net::wire::kVisible);
  Peer& c = Connect("Cid|c1");
  c.client->JoinRoom(a.client->RoomName());
  ASSERT_TRUE(Until([&] { return c.heard.lines.size() >= 2; }));
  EXPECT_EQ(c.heard.lines[1].substr(0, 13), "refused 6 10 ") << c.heard.lines[1];

  // A code the service refuses comes back as a refusal; the connection stays.
  b.client->SendEvent(250, To::kAll, false, "");
  ASSERT_TRUE(Until([&] {
    return std::any_of(b.heard.lines.begin(), b.heard.lines.end(),
                       [](const std::string& l) { return l.rfind("refused 10 27", 0) == 0; });
  }));
  b.client->Ping(8);
  EXPECT_TRUE(Until([&] { return b.heard.Has("pong 8"); }));
}

TEST_F(RoomClientTest, ADroppedConnectionRejoinsAndGetsWhatItMissed) {
  Peer& a = Connect("Ann|a1");
  CreateOptions o;
  o.memberTtlMs = 60000;
  a.client->CreateRoom(o);
  ASSERT_TRUE(Until([&] { return a.client->InRoom(); }));
  Peer& b = Connect("Bob|b1");
  b.client->JoinRoom(a.client->RoomName());
  ASSERT_TRUE(Until([&] { return b.client->InRoom() && a.client->Members().size() == 2; }));

  // The game's channel on a hears b go away and come back.
  match::net::NetTableChannel channel(loop, *a.client);
  std::vector<std::string> presence;
  match::TableChannel::Handlers h;
  h.onMessage = [](const match::TableMessage&) {};
  h.onMemberAway = [&](const match::TableMember& m, std::int64_t leftMs) {
    presence.push_back("away " + m.nickname + " " + std::to_string(leftMs));
  };
  h.onMemberBack = [&](const match::TableMember& m) { presence.push_back("back " + m.nickname); };
  channel.SetHandlers(std::move(h));
  // Only the sockets run (not the loop, where b's retry waits) until a has sent.
  b.client->DropConnection();
  ASSERT_TRUE(SocketsUntil([&] { return b.heard.Has("lost"); }));
  ASSERT_TRUE(SocketsUntil([&] { return a.heard.Has("member~ 2 60000"); }));
  // Two round trips of a's: by then the service has read b's end of the connection
  // (it was there before a's first ping), so what follows is kept for b.
  a.client->Ping(1);
  ASSERT_TRUE(SocketsUntil([&] { return a.heard.Has("pong 1"); }));
  a.client->Ping(2);
  ASSERT_TRUE(SocketsUntil([&] { return a.heard.Has("pong 2"); }));
  // While b is away: the room goes on, and b's own sends wait for the rejoin.
  a.client->SendEvent(50, To::kAll, false, "3;0");
  a.client->Call("SynClock", To::kOthers, false, "25");
  b.client->SendEvent(51, To::kOthers, false, "1;1;4");
  ASSERT_TRUE(SocketsUntil([&] { return a.heard.Has("event 1 50 3;0"); }));
  ASSERT_TRUE(Until([&] { return b.heard.Has("joined rejoined") && b.client->Settled(); }));
  ASSERT_TRUE(Until([&] { return a.heard.Has("event 2 51 1;1;4"); }));
  EXPECT_EQ(b.client->LocalMember(), 2);
  const auto& bl = b.heard.lines;
  const auto at = std::find(bl.begin(), bl.end(), "joined rejoined");
  ASSERT_LE(bl.end() - at, 3) << "nothing but the missed frames follow";
  ASSERT_EQ(bl.end() - at, 3);
  EXPECT_EQ(*(at + 1), "event 1 50 3;0");
  EXPECT_EQ(*(at + 2), "call 1 SynClock 25");
  EXPECT_EQ(b.client->Reconnects(), 1);
  ASSERT_TRUE(Until([&] { return presence.size() == 2; }));
  EXPECT_EQ(presence, (std::vector<std::string>{"away Bob|b1 60000", "back Bob|b1"}));
}

// At a paid table the channel sends the computer rolls it has received with each
// computer roll request: a second request asked before the first roll arrived (as by a
// new master) draws nothing, and the refusal reaches the game as "on its way".
TEST_F(RoomClientTest, AComputerRollAskedTwiceForOneTurnIsDrawnOnce) {
  Peer& a = Connect("Asha|A1");
  CreateOptions paid;
  paid.name = "paid-bot";
  paid.maxMembers = 2;
  paid.props = {{"pc", "10", true}};
  a.client->CreateRoom(paid);
  ASSERT_TRUE(Until([&] { return a.heard.Has("joined created"); }));
  match::net::NetTableChannel channel(loop, *a.client);
  std::vector<std::string> got;
  channel.SetHandlers({[&](const match::TableMessage& m) { got.push_back(m.call); }, {}, {}});
  std::vector<match::RollRefusal> refused;
  channel.SetRollRefused([&](int seat, bool computer, match::RollRefusal why) {
    EXPECT_EQ(seat, 1);
    EXPECT_TRUE(computer);
    refused.push_back(why);
  });
  channel.RequestRoll(1, true);
  channel.RequestRoll(1, true);  // before the first one's roll arrived
  ASSERT_TRUE(Until([&] { return refused.size() == 1 && got.size() == 1; }));
  EXPECT_EQ(refused[0], match::RollRefusal::kOnItsWay);
  EXPECT_EQ(got, std::vector<std::string>{"SyncBotRoll"});
  channel.RequestRoll(1, true);  // the next turn's, with the roll received
  ASSERT_TRUE(Until([&] { return got.size() == 2; }));
  EXPECT_EQ(refused.size(), 1u);
}

TEST_F(RoomClientTest, ARestartedDeviceResumesItsSeatWithTheGameSoFarOnceEvenIfItsLinkDrops) {
  Peer& a = Connect("Ann|a1");
  CreateOptions o;
  o.memberTtlMs = 60000;
  a.client->CreateRoom(o);
  ASSERT_TRUE(Until([&] { return a.client->InRoom(); }));
  Peer& b = Connect("Bob|b1");
  b.client->JoinRoom(a.client->RoomName());
  ASSERT_TRUE(Until([&] { return b.client->InRoom() && a.client->Members().size() == 2; }));
  // One after the other: sent at once over two connections, they may reach the room
  // in either order, and the replay keeps the room's order.
  a.client->SendEvent(53, To::kAll, false, "one");
  ASSERT_TRUE(Until([&] { return b.heard.Has("event 1 53 one"); }));
  b.client->SendEvent(53, To::kOthers, false, "two");
  ASSERT_TRUE(Until([&] { return a.heard.Has("event 2 53 two"); }));
  b.client->Disconnect();  // the process is gone; its seat waits
  peers.erase(peers.begin() + 1);

  // The new process asks and its link fails at once: it asks again when back.
  Peer& again = Connect("Bob|b1");
  again.client->ResumeRoom(a.client->RoomName());
  again.client->DropConnection();
  ASSERT_TRUE(Until([&] {
    return again.client->InRoom() && again.client->Settled() &&
           std::count_if(again.heard.lines.begin(), again.heard.lines.end(),
                         [](const std::string& l) { return l.starts_with("replay"); }) > 0;
  }));
  EXPECT_EQ(again.client->LocalMember(), 2);
  const auto& lines = again.heard.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "replay one two"), 1) << "once, whole";
  EXPECT_EQ(again.client->Reconnects(), 1);
  a.client->SendEvent(53, To::kAll, false, "three");
  ASSERT_TRUE(Until([&] { return again.heard.Has("event 1 53 three"); }));
}

TEST_F(RoomClientTest, NoServiceMeansRetriesWithGrowingBackoff) {
  platform::ScopedLogCapture log;
  RoomClient client(pump);
  Heard heard;
  client.AddListener(&heard);
  // A port nothing listens on: the service is stopped.
  client.Connect("ws://127.0.0.1:1/", ludo::SimIdentity("Ann|a1"));
  const double expected[] = {0, 0.5, 1, 2, 4, 8};
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(
        SocketsUntil([&] { return client.GetState() == RoomClient::State::kWaitingToRetry; }));
    platform::TimePoint next{};
    ASSERT_TRUE(loop.NextDue(&next));
    EXPECT_NEAR(platform::ToSeconds(next - loop.Now()), expected[k], 1e-6) << "attempt " << k;
    loop.AdvanceTo(next);
  }
  EXPECT_EQ(client.Reconnects(), 6);
  EXPECT_EQ(std::count(heard.lines.begin(), heard.lines.end(), "lost"), 1)
      << "one outage is told once";
  client.Disconnect();
}

// The client keeps under the service's flood limit by itself: past the burst, frames
// wait for the rate (real time; here a clock the test moves) instead of getting the
// connection dropped.
TEST_F(RoomClientTest, FramesArePacedUnderTheFloodLimit) {
  Peer& a = Connect("Ann|a1");
  a.client->CreateRoom(CreateOptions{});
  ASSERT_TRUE(Until([&] { return a.client->InRoom(); }));
  std::int64_t wallMs = 0;
  RoomClient::Options options;
  options.framesPerSecond = 10;
  options.frameBurst = 4;  // the hello and the join take two
  options.wallMs = [&] { return wallMs; };
  peers.push_back(std::make_unique<Peer>());
  Peer& b = *peers.back();
  b.client = std::make_unique<RoomClient>(pump, options);
  b.client->AddListener(&b.heard);
  b.client->Connect(rooms.Url(), ludo::SimIdentity("Bob|b1"));
  ASSERT_TRUE(Until([&] { return b.client->Settled(); }));
  b.client->JoinRoom(a.client->RoomName());
  ASSERT_TRUE(Until([&] { return b.client->InRoom(); }));
  auto received = [&] {
    return std::count_if(a.heard.lines.begin(), a.heard.lines.end(),
                         [](const std::string& l) { return l.rfind("event 2 ", 0) == 0; });
  };
  for (int i = 0; i < 6; ++i) b.client->SendEvent(51, To::kOthers, false, std::to_string(i));
  ASSERT_TRUE(Until([&] { return received() == 2; }));
  for (int i = 0; i < 10; ++i) pump.WaitForActivity(2);
  EXPECT_EQ(received(), 2) << "the rest wait for the rate";
  EXPECT_FALSE(b.client->Settled());
  wallMs += 400;  // four more frames' worth
  ASSERT_TRUE(Until([&] { return received() == 6 && b.client->Settled(); }));
  EXPECT_EQ(a.heard.lines.back(), "event 2 51 5") << "in order";
  EXPECT_EQ(b.client->GetState(), RoomClient::State::kReady);
}

}  // namespace
