// The service over real sockets on 127.0.0.1: the program's first line, two
// clients meeting, and the transport's own limits (oversized frames, a client that
// never reads). Every read has a time-out, so a fault fails the test instead of
// hanging it.
#include "rooms/server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <thread>

namespace rooms {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class Client {
 public:
  explicit Client(unsigned short port, int receiveBuffer = 0) : ws_(io_) {
    tcp::socket& s = ws_.next_layer();
    s.open(tcp::v4());
    if (receiveBuffer > 0) s.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    timeval tv{5, 0};
    setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/");
    ws_.binary(true);
  }

  void Send(const ClientFrame& f) { SendRaw(Encode(f)); }
  bool SendRaw(const Bytes& b) {
    beast::error_code ec;
    ws_.write(asio::buffer(b), ec);
    return !ec;
  }
  // The next frame, or nothing when the connection ended or stayed silent.
  std::optional<ServerFrame> Read() {
    beast::flat_buffer buf;
    beast::error_code ec;
    ws_.read(buf, ec);
    if (ec) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(buf.cdata().data());
    return DecodeServer(p, buf.size()).frame;
  }
  template <class T>
  std::optional<T> Expect() {
    for (int i = 0; i < 16; ++i) {
      auto f = Read();
      if (!f) return std::nullopt;
      if (auto* t = std::get_if<T>(&*f)) return *t;
    }
    return std::nullopt;
  }
  void Hello(const std::string& player) {
    Send(rooms::Hello{kProtocolVersion, player, "t", "N|" + player, "", 0});
    ASSERT_TRUE(Expect<Welcome>());
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

class RunningServer {
 public:
  explicit RunningServer(ServerOptions options = {}) : server_(io_, tokens_, options, clock_) {
    EXPECT_TRUE(server_.Start());
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RunningServer() {
    io_.stop();
    thread_.join();
  }
  unsigned short Port() const { return server_.Port(); }

 private:
  asio::io_context io_;
  AcceptAnyToken tokens_;
  SteadyClock clock_;
  Server server_;
  std::thread thread_;
};

CreateRoom Room(const std::string& name) {
  CreateRoom c;
  c.name = name;
  c.maxMembers = 4;
  return c;
}

TEST(RoomServer, TwoClientsMeetAndHearEachOtherWithTheServiceStamp) {
  RunningServer server;
  Client a(server.Port());
  Client b(server.Port());
  a.Hello("1");
  b.Hello("2");
  a.Send(Room("t"));
  ASSERT_TRUE(a.Expect<Joined>());
  b.Send(JoinRoom{"t"});
  auto joined = b.Expect<Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->members.size(), 2u);
  ASSERT_TRUE(a.Expect<MemberJoined>());
  b.Send(SendEvent{51, Receivers::kOthers, false, "0;1;3"});
  auto e = a.Expect<EventDelivery>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->sender, 2);
  EXPECT_EQ(e->payload, "0;1;3");
}

TEST(RoomServer, AnOversizedFrameEndsOnlyItsOwnConnection) {
  RunningServer server;
  Client a(server.Port());
  Client big(server.Port());
  a.Hello("1");
  big.Hello("2");
  big.SendRaw(Bytes(kMaxFrame + 1, 0x0A));
  EXPECT_FALSE(big.Read()) << "closed";
  a.Send(Ping{5});
  auto pong = a.Expect<Pong>();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->nonce, 5u);
}

TEST(RoomServer, AClientThatDoesNotReadIsDropped) {
  ServerOptions options;
  options.sendQueueBytes = 64 * 1024;
  options.limits.framesPerSecond = 1e6;
  options.limits.frameBurst = 1e6;
  RunningServer server(options);
  Client a(server.Port());
  Client lazy(server.Port(), 4096);
  a.Hello("1");
  lazy.Hello("2");
  a.Send(Room("t"));
  ASSERT_TRUE(a.Expect<Joined>());
  lazy.Send(JoinRoom{"t"});
  ASSERT_TRUE(lazy.Expect<Joined>());
  constexpr int kSent = 1000;
  const std::string payload(16000, 'x');
  for (int i = 0; i < kSent; ++i) a.Send(SendEvent{51, Receivers::kOthers, false, payload});
  a.Send(Ping{1});
  ASSERT_TRUE(a.Expect<Pong>()) << "the sender is served throughout";
  int received = 0;
  while (auto f = lazy.Read())
    if (std::holds_alternative<EventDelivery>(*f)) ++received;
  EXPECT_LT(received, kSent) << "the service kept a queue without end";
}

TEST(RoomServer, TheProgramPrintsItsPortFirstAndAnswers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    execl(LB_ROOMS_PROGRAM, LB_ROOMS_PROGRAM, "--listen", "127.0.0.1:0", nullptr);
    _exit(127);
  }
  close(fds[1]);
  FILE* out = fdopen(fds[0], "r");
  char line[128] = {};
  const bool gotLine = fgets(line, sizeof line, out) != nullptr;
  unsigned port = 0;
  if (gotLine && std::sscanf(line, "listening on 127.0.0.1:%u", &port) == 1) {
    Client c(static_cast<unsigned short>(port));
    c.Hello("1");
    c.Send(Ping{3});
    EXPECT_TRUE(c.Expect<Pong>());
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(out);
  EXPECT_NE(port, 0u) << "first line: " << line;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stops cleanly on SIGTERM";
}

}  // namespace
}  // namespace rooms
