// Two room nodes of one cluster (real processes on a throwaway Redis): clients connected to
// different nodes meet by random matchmaking and by a room's name, the one sent over
// following the redirect to the node that holds the room; a node refuses to start beside a
// live node of its name or without Redis.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "match/net/room_client.h"
#include "net_rig.h"

namespace {

using ludo::PumpRoomsUntil;
using match::net::CreateOptions;
using match::net::RoomClient;
using match::net::RoomMemberInfo;
using match::net::RoomProps;
using match::net::To;
using net_test::RoomsProcess;

// Starts a private Redis server and two room service processes, nodes "a" and "b", for each test
// and plays clients against them. RedisProcess hands out the socket address, NodeArgs turns it
// into a node's command line, and the fixture starts Redis before the nodes that need it. Connect
// then adds a client with its own Heard listener. Tests act on clients, wait through Until, which
// runs the shared loop, and compare what Heard wrote down.
const char* kRedis = "/usr/bin/redis-server";

// redis-server on a Unix socket in a fresh folder, saving nothing.
class RedisProcess {
 public:
  // When no folder can be made, dir_ stays empty and pid_ stays -1, so the destructor has nothing
  // to stop or remove.
  RedisProcess() {
    char tmpl[] = "/tmp/lb-redis-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir_ = tmpl;
    socket_ = dir_ + "/redis.sock";
    // Port 0 turns Redis's TCP listener off, so only the Unix socket serves and test runs cannot
    // clash over a port.
    std::vector<std::string> args = {kRedis, "--port",       "0", "--unixsocket", socket_, "--save",
                                     "",     "--appendonly", "no"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before
    // posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, kRedis, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    struct stat st {};
    // Polling no descriptors is a plain 20 ms sleep, so the socket file gets about 2 seconds (100
    // x 20 ms) to appear. Running out of time is not reported here.
    for (int i = 0; i < 100 && pid_ > 0 && stat(socket_.c_str(), &st) != 0; ++i)
      poll(nullptr, 0, 20);
  }
  ~RedisProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Waiting for the exit reaps the child and makes sure the server is done with the folder
      // before it is deleted.
      waitpid(pid_, &status, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string Url() const { return "unix:" + socket_; }

 private:
  pid_t pid_ = -1;
  std::string dir_, socket_;
};

// Turns callbacks into flags and text lines that a test can match exactly: payload "hi" with code
// 60 from member 2 becomes "event 2 60 hi".
class Heard final : public RoomClient::Listener {
 public:
  bool joined = false, noRoom = false;
  std::vector<std::string> lines;
  void OnJoined(bool, bool) override { joined = true; }
  void OnNoRoom() override { noRoom = true; }
  void OnMemberJoined(const RoomMemberInfo& m) override {
    lines.push_back("member+ " + std::to_string(m.number));
  }
  void OnEvent(int sender, int code, const std::string& payload) override {
    lines.push_back("event " + std::to_string(sender) + " " + std::to_string(code) + " " + payload);
  }
  void OnRefused(int request, int code, const std::string&) override {
    lines.push_back("refused " + std::to_string(request) + " " + std::to_string(code));
  }
  // Searches everything heard so far, and lines are not cleared, so a test that waits for a second
  // event needs a different text.
  bool Has(const std::string& l) const {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

std::vector<std::string> NodeArgs(const std::string& redis, const std::string& node) {
  return {"--redis", redis, "--node", node, "--cluster-ttl-ms", "1000"};
}

class ClusterClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The node processes inherit this environment when they are spawned, so it has to be set
    // before the first SetUp. Both nodes get the same value.
    setenv("LUDOBRISK_CLUSTER_SECRET", "a test cluster's secret, thirty-two bytes at least", 1);
  }
  void SetUp() override {
    // Skipping returns from SetUp at once and the test body does not run, so the null process
    // pointers are not used.
    if (access(kRedis, X_OK) != 0) GTEST_SKIP() << "no redis-server here";
    redis = std::make_unique<RedisProcess>();
    a = std::make_unique<RoomsProcess>(NodeArgs(redis->Url(), "a"));
    b = std::make_unique<RoomsProcess>(NodeArgs(redis->Url(), "b"));
    ASSERT_FALSE(a->Url().empty());
    ASSERT_FALSE(b->Url().empty());
  }

  // Each Peer is held by pointer, so the reference Connect returns and the listener address given
  // to the client stay valid while the vector grows.
  struct Peer {
    std::unique_ptr<RoomClient> client;
    Heard heard;
  };
  Peer& Connect(const std::string& url, const std::string& nickname) {
    peers.push_back(std::make_unique<Peer>());
    Peer& p = *peers.back();
    p.client = std::make_unique<RoomClient>(pump);
    // The listener goes in before connecting, so no callback from the connection is missed.
    p.client->AddListener(&p.heard);
    p.client->Connect(url, ludo::SimIdentity(nickname));
    // An ASSERT cannot be used in a function that returns a value, so a failed connection is
    // recorded and the test carries on.
    EXPECT_TRUE(Until([&] { return p.client->Settled(); }));
    return p;
  }
  bool Until(const std::function<bool()>& done) { return PumpRoomsUntil(pump, loop, done); }

  // Members are destroyed in reverse order: clients first, then the pump and loop they use, then
  // both nodes, and Redis last.
  std::unique_ptr<RedisProcess> redis;
  std::unique_ptr<RoomsProcess> a, b;
  platform::MainLoop loop;
  platform::IoPump pump{loop};
  std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(ClusterClientTest, PlayersOnTwoNodesMeetByRandomMatchmakingAndPlayOn) {
  const RoomProps key = {{"m", "0TwoPlayer10Classic", false}, {"tk", "menu", false}};
  Peer& ann = Connect(a->Url(), "Ann|c1");
  CreateOptions o;
  o.maxMembers = 2;
  o.props = key;
  ann.client->CreateRoom(o);
  ASSERT_TRUE(Until([&] { return ann.heard.joined; }));

  // Bob's node learns of the open seat at node a's next heartbeat: he asks until it does.
  Peer& bob = Connect(b->Url(), "Bob|c2");
  // The condition is also the retry: JoinRandom is sent again only once the client has settled, so
  // requests do not pile up.
  ASSERT_TRUE(Until([&] {
    if (bob.heard.joined) return true;
    if (bob.client->Settled()) {
      bob.heard.noRoom = false;
      bob.client->JoinRandom(key);
    }
    return false;
  }));
  EXPECT_EQ(bob.client->RoomName(), ann.client->RoomName());
  ASSERT_TRUE(Until([&] { return ann.heard.Has("member+ 2"); }));

  bob.client->SendEvent(60, To::kOthers, false, "hi");
  ASSERT_TRUE(Until([&] { return ann.heard.Has("event 2 60 hi"); }));
  // A dropped connection rejoins the node that holds the room, not the one it started on.
  bob.client->DropConnection();
  // Settled alone could still be true from before the drop, so the wait also needs a counted
  // reconnect.
  ASSERT_TRUE(Until([&] { return bob.client->Reconnects() > 0 && bob.client->Settled(); }));
  EXPECT_TRUE(bob.client->InRoom());
  bob.client->SendEvent(60, To::kOthers, false, "back");
  ASSERT_TRUE(Until([&] { return ann.heard.Has("event 2 60 back"); }));
}

TEST_F(ClusterClientTest, APrivateCodeMadeOnOneNodeIsJoinedFromTheOtherAndTakenOnlyOnce) {
  Peer& ann = Connect(a->Url(), "Ann|c3");
  CreateOptions o;
  o.name = "55556666";
  o.maxMembers = 2;
  o.flags = match::net::wire::kOpen;
  ann.client->CreateRoom(o);
  ASSERT_TRUE(Until([&] { return ann.heard.joined; }));

  Peer& eve = Connect(b->Url(), "Eve|c4");
  // The same options, and so the same room name, are now used on node b.
  eve.client->CreateRoom(o);
  // Reads as request 5 refused with code 11, in the order OnRefused writes them.
  ASSERT_TRUE(Until([&] { return eve.heard.Has("refused 5 11"); })) << "the name is node a's";

  Peer& bob = Connect(b->Url(), "Bob|c5");
  bob.client->JoinRoom("55556666");
  // Ann's room takes two members, so Bob getting in as number 2 also shows that Eve's refused
  // attempt used up no seat.
  ASSERT_TRUE(Until([&] { return bob.heard.joined && ann.heard.Has("member+ 2"); }));
  EXPECT_EQ(bob.client->RoomName(), "55556666");
}

TEST_F(ClusterClientTest, ANodeWillNotStartBesideALiveNodeOfItsNameOrWithoutRedis) {
  const std::string program = LB_ROOMS_PROGRAM;
  struct Case {
    const char* what;
    std::string redis;
    const char* said;
  };
  // Both cases start a node called "a". In the first, the fixture's own node "a" is still running
  // on the same Redis; in the second, the socket path leads nowhere.
  const Case cases[] = {
      {"a live node's name", redis->Url(), "held by another live node"},
      {"no Redis there", "unix:/nonexistent/redis.sock", "cannot reach Redis"},
  };
  for (const auto& c : cases) {
    const std::string log = std::filesystem::temp_directory_path() / "lb-cluster-refusal.log";
    const std::string cmd =
        program + " --redis '" + c.redis + "' --node a > /dev/null 2> '" + log + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.what;
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failing exit status could have other causes, so the error output must also give the
    // expected reason.
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    std::filesystem::remove(log);
  }
}

}  // namespace
