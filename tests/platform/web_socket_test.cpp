// WebSocket connections on the loop: a peer that never finishes the handshake is given
// up at the time limit on the loop clock; a bad address fails on the loop, not inside
// Open; nothing is queued on a connection that is not open.
#include "platform/web_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

// A loopback port whose listener never accepts: connections complete in the backlog
// and then hear nothing.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 4) != 0) return;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Seen {
  int opened = 0;
  std::string closed;
};

WebSocket::Handlers Record(Seen& seen) {
  WebSocket::Handlers h;
  h.onOpen = [&seen] { ++seen.opened; };
  h.onClosed = [&seen](const std::string& why) { seen.closed = why; };
  return h;
}

TEST(WebSocket, APeerThatNeverAnswersIsGivenUpAtTheTimeLimit) {
  SilentPort port;
  ASSERT_NE(port.Port(), 0);
  MainLoop loop;
  IoPump pump(loop);
  WebSocket::Options options;
  options.openLimit = Seconds(3);
  WebSocket ws(pump, options);
  Seen seen;
  ws.SetHandlers(Record(seen));
  ws.Open("ws://127.0.0.1:" + std::to_string(port.Port()) + "/");
  for (int i = 0; i < 20; ++i) pump.WaitForActivity(5);
  EXPECT_EQ(ws.GetState(), WebSocket::State::kOpening);
  EXPECT_FALSE(ws.Send("early")) << "nothing is queued before the connection is open";
  loop.AdvanceBy(Seconds(2.9));
  EXPECT_TRUE(seen.closed.empty());
  loop.AdvanceBy(Seconds(0.2));
  EXPECT_EQ(seen.closed, "no connection within the time limit");
  EXPECT_EQ(ws.GetState(), WebSocket::State::kClosed);
  EXPECT_EQ(seen.opened, 0);
}

TEST(WebSocket, AnOpenSocketKeepsASleepingLoopLookingAndAClosedOneLetsItSleep) {
  SilentPort port;
  ASSERT_NE(port.Port(), 0);
  MainLoop loop;
  IoPump pump(loop);
  loop.RunFrame(Duration(0));
  EXPECT_EQ(loop.TakeIdleTime(Seconds(1)), Seconds(1)) << "no socket: nothing to look at";
  {
    WebSocket ws(pump, WebSocket::Options{});
    Seen seen;
    ws.SetHandlers(Record(seen));
    ws.Open("ws://127.0.0.1:" + std::to_string(port.Port()) + "/");
    for (int i = 0; i < 5; ++i) pump.WaitForActivity(5);
    ASSERT_EQ(ws.GetState(), WebSocket::State::kOpening);
    loop.RunFrame(Duration(0));
    // Whatever arrives on the socket is seen within one poll interval.
    EXPECT_LE(loop.TakeIdleTime(Seconds(1)), kNetworkPoll);
    ws.Close();
  }
  for (int i = 0; i < 5; ++i) pump.WaitForActivity(5);
  loop.RunFrame(Duration(0));
  loop.RunFrame(Duration(0));
  EXPECT_GT(loop.TakeIdleTime(Seconds(1)), kNetworkPoll);
}

// A window waits on its display's descriptor and the sockets at once: whichever is
// ready ends the wait, only the sockets' completions count as activity, and an open
// socket asks for no timed wake-ups.
TEST(WebSocket, OneWaitCoversTheDisplayAndTheSockets) {
  int display[2];
  ASSERT_EQ(pipe(display), 0);
  MainLoop loop;
  IoPump pump(loop);
  pump.SetWaitedOn(true);
  const char byte = 'x';
  ASSERT_EQ(write(display[1], &byte, 1), 1);
  std::uint64_t before = loop.Activity();
  pump.WaitForActivityOr(display[0], Seconds(30));  // returns at once: the display is ready
  EXPECT_EQ(loop.Activity(), before) << "the display's events are the window's to take";
  char drained = 0;
  ASSERT_EQ(read(display[0], &drained, 1), 1);

  SilentPort port;
  ASSERT_NE(port.Port(), 0);
  WebSocket ws(pump, WebSocket::Options{});
  Seen seen;
  ws.SetHandlers(Record(seen));
  ws.Open("ws://127.0.0.1:" + std::to_string(port.Port()) + "/");
  before = loop.Activity();
  for (int i = 0; i < 50 && loop.Activity() == before; ++i) {
    pump.WaitForActivityOr(display[0], Seconds(30));  // the connection's steps end it
  }
  EXPECT_GT(loop.Activity(), before);
  loop.RunFrame(Duration(0));
  EXPECT_EQ(loop.TakeIdleTime(Seconds(1)), Seconds(1)) << "the wait looks at the socket";
  close(display[0]);
  close(display[1]);
}

TEST(WebSocket, ABadAddressFailsOnTheLoop) {
  MainLoop loop;
  IoPump pump(loop);
  for (const std::string url : {"http://127.0.0.1:1/", "ws://", "ws://host:99999/", "ws://h:x/"}) {
    WebSocket ws(pump);
    Seen seen;
    ws.SetHandlers(Record(seen));
    ws.Open(url);
    EXPECT_TRUE(seen.closed.empty()) << "not from inside Open: " << url;
    loop.RunFrame(Duration(0));
    EXPECT_EQ(seen.closed, "not a ws:// address") << url;
  }
}

TEST(WebSocket, AddressesAreSplitIntoHostPortAndTarget) {
  std::string host, port, target;
  ASSERT_TRUE(ParseWsUrl("ws://127.0.0.1:8080/rooms", &host, &port, &target));
  EXPECT_EQ(host + " " + port + " " + target, "127.0.0.1 8080 /rooms");
  ASSERT_TRUE(ParseWsUrl("ws://[::1]:9/", &host, &port, &target));
  EXPECT_EQ(host + " " + port + " " + target, "::1 9 /");
  ASSERT_TRUE(ParseWsUrl("ws://example.org", &host, &port, &target));
  EXPECT_EQ(host + " " + port + " " + target, "example.org 80 /");
  EXPECT_FALSE(ParseWsUrl("wss://example.org/", &host, &port, &target));
  EXPECT_FALSE(ParseWsUrl("ws://[::1/", &host, &port, &target));
}

}  // namespace
}  // namespace platform
