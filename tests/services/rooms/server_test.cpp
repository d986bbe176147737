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

// A blocking WebSocket client for one test thread. The constructor connects and upgrades with the
// overloads that throw, so a test that holds a Client has an open WebSocket; after that, errors
// come back as return values instead.
class Client {
 public:
  explicit Client(unsigned short port, int receiveBuffer = 0) : ws_(io_) {
    tcp::socket& s = ws_.next_layer();
    s.open(tcp::v4());
    // The size is set between open and connect because TCP settles its window scaling while
    // connecting. A small buffer makes frames this client leaves unread back up towards the
    // service sooner.
    if (receiveBuffer > 0) s.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    timeval tv{5, 0};
    setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/");
    // Beast marks messages as text unless told otherwise, and encoded frames are arbitrary bytes,
    // not UTF-8 text.
    ws_.binary(true);
  }

  // Drops the result of SendRaw, so a failed write shows up only when the answer the test waits
  // for does not come.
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
    // A message that does not decode also gives nothing, so to a caller it looks the same as a
    // closed connection.
    return DecodeServer(p, buf.size()).frame;
  }
  // Reads until a frame of type T arrives and throws away the others on the way, at most 16 reads
  // in all. A discarded frame is gone, so a test must ask for frames in the order in which they
  // arrive.
  template <class T>
  std::optional<T> Expect() {
    for (int i = 0; i < 16; ++i) {
      auto f = Read();
      if (!f) return std::nullopt;
      if (auto* t = std::get_if<T>(&*f)) return *t;
    }
    return std::nullopt;
  }
  // Introduces the player and waits for the Welcome, so a later Read starts with what follows it.
  // The ASSERT leaves only this function: the test is marked as failed but its body goes on. The
  // frame type is written rooms::Hello because the method's name hides it here.
  void Hello(const std::string& player) {
    Send(rooms::Hello{kProtocolVersion, player, "t", "N|" + player, "", 0});
    ASSERT_TRUE(Expect<Welcome>());
  }
  websocket::stream<tcp::socket>& Ws() { return ws_; }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

// Runs a Server on its own thread for the length of a test, so the blocking clients can wait on
// the test's thread while the service works.
class RunningServer {
 public:
  explicit RunningServer(ServerOptions options = {}) : server_(io_, tokens_, options, clock_) {
    // Start comes before the thread because io_context::run returns at once when it has nothing to
    // do. This is an EXPECT because GoogleTest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(server_.Start());
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RunningServer() {
    // Stopping makes run return, so that join can finish. Both must happen before the members go:
    // destroying a thread that is still joinable ends the whole program.
    io_.stop();
    thread_.join();
  }
  unsigned short Port() const { return server_.Port(); }

 private:
  // The declaration order matters. The server is built from io_, tokens_ and clock_, so they stand
  // before it and are destroyed after it.
  asio::io_context io_;
  AcceptAnyToken tokens_;
  SteadyClock clock_;
  Server server_;
  std::thread thread_;
};

// A peer that writes its own bytes: the upgrade request (with whatever follows it in the
// same write), then frames as given; it reads the service's frames one by one.
class RawPeer {
 public:
  explicit RawPeer(unsigned short port, const std::string& afterRequest = "") : socket_(io_) {
    socket_.open(tcp::v4());
    timeval tv{5, 0};
    setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    Write(
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
        afterRequest);
    beast::error_code ec;
    // The count covers the response up to and including its blank line. Bytes of a first frame
    // that came in the same read stay in in_ for ReadFrame, which is why just n bytes are consumed
    // below. On an error n is 0 and the response is empty.
    const std::size_t n = asio::read_until(socket_, in_, "\r\n\r\n", ec);
    response = std::string(asio::buffers_begin(in_.data()), asio::buffers_begin(in_.data()) + n);
    in_.consume(n);
  }

  void Write(const std::string& bytes) {
    beast::error_code ec;
    asio::write(socket_, asio::buffer(bytes), ec);
  }
  // The next frame's first byte and payload; nothing once the connection is closed.
  std::optional<std::pair<std::uint8_t, std::string>> ReadFrame() {
    if (!Fill(2)) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(in_.data().data());
    const std::uint8_t first = p[0];
    // The low seven bits are the length itself, or 126 when two more bytes hold it, high byte
    // first. For example 0x82 0x7E 0x01 0x00 announces 256 bytes of payload after a head of 4.
    std::size_t length = p[1] & 0x7F, head = 2;
    if (length == 126) {
      if (!Fill(4)) return std::nullopt;
      // Fill may have grown the buffer and moved its bytes, so the pointer is taken again after
      // each call.
      p = static_cast<const std::uint8_t*>(in_.data().data());
      length = static_cast<std::size_t>(p[2] << 8 | p[3]);
      head = 4;
    }
    if (!Fill(head + length)) return std::nullopt;
    p = static_cast<const std::uint8_t*>(in_.data().data());
    std::string payload(reinterpret_cast<const char*>(p) + head, length);
    // Drops just this frame; bytes of the next one may already be in the buffer.
    in_.consume(head + length);
    return std::pair{first, payload};
  }

  std::string response;

 private:
  // Makes sure at least n unread bytes are buffered, and returns false when the connection ends
  // first. It may read more than asked, which later calls then use. The size test also keeps the
  // unsigned subtraction from wrapping.
  bool Fill(std::size_t n) {
    beast::error_code ec;
    if (in_.size() < n) asio::read(socket_, in_, asio::transfer_at_least(n - in_.size()), ec);
    return in_.size() >= n;
  }

  asio::io_context io_;
  tcp::socket socket_;
  asio::streambuf in_;
};

// A client's frame: `first` is the FIN, reserved and opcode bits; masked unless told.
std::string ClientFrameBytes(std::uint8_t first, const std::string& payload, bool mask = true) {
  // Example: 0x89 with "hi" gives 89 82 11 22 33 44 79 4B. 0x82 is the mask bit with length 2,
  // then comes the key, then 'h' ^ 0x11 and 'i' ^ 0x22.
  std::string out(1, static_cast<char>(first));
  const std::uint8_t maskBit = mask ? 0x80 : 0;
  if (payload.size() < 126) {
    out.push_back(static_cast<char>(maskBit | payload.size()));
  } else {
    // From 126 bytes on, the length takes two further bytes, high byte first, so this helper can
    // describe payloads up to 65,535 bytes.
    out.push_back(static_cast<char>(maskBit | 126));
    out.push_back(static_cast<char>(payload.size() >> 8));
    out.push_back(static_cast<char>(payload.size() & 0xFF));
  }
  // The receiver takes the key from the frame itself, so a fixed one works and keeps the bytes the
  // same on each run.
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  if (mask) out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out.push_back(mask ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
  return out;
}

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::optional<ServerFrame> Decoded(const std::string& payload) {
  return DecodeServer(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()).frame;
}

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
  // The room must exist before b asks to join it. The two connections are independent, so without
  // this wait b's request could be handled first.
  ASSERT_TRUE(a.Expect<Joined>());
  b.Send(JoinRoom{"t"});
  auto joined = b.Expect<Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->members.size(), 2u);
  ASSERT_TRUE(a.Expect<MemberJoined>());
  b.Send(SendEvent{51, Receivers::kOthers, false, "0;1;3"});
  auto e = a.Expect<EventDelivery>();
  ASSERT_TRUE(e);
  // SendEvent has no sender field; the number comes from the service, and b was the second to
  // join.
  EXPECT_EQ(e->sender, 2);
  EXPECT_EQ(e->payload, "0;1;3");
}

TEST(RoomServer, AnOversizedFrameEndsOnlyItsOwnConnection) {
  RunningServer server;
  Client a(server.Port());
  Client big(server.Port());
  a.Hello("1");
  big.Hello("2");
  // One byte over the limit, so the test also pins where the limit lies. The write's result is not
  // checked, since the service may close while bytes are still on their way.
  big.SendRaw(Bytes(kMaxFrame + 1, 0x0A));
  EXPECT_FALSE(big.Read()) << "closed";
  a.Send(Ping{5});
  auto pong = a.Expect<Pong>();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->nonce, 5u);
}

TEST(RoomServer, AClientThatDoesNotReadIsDropped) {
  ServerOptions options;
  // The test sends 1000 payloads of 16,000 bytes, 16 MB in all, far more than this 64 KiB queue
  // and the reader's 4,096-byte buffer can take in. The rate limits are raised so that they do not
  // stop the sender first.
  options.sendQueueBytes = 64 * 1024;
  options.limits.framesPerSecond = 1e6;
  options.limits.frameBurst = 1e6;
  options.limits.maxReplayBytes = 1 << 30;  // the sender's share of the replay is not at issue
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
  // The events go to the others, not back to a. Copies to a would come ahead of the Pong, and
  // Expect gives up after 16 other frames.
  for (int i = 0; i < kSent; ++i) a.Send(SendEvent{51, Receivers::kOthers, false, payload});
  // The Ping is last on the same connection, so its Pong shows that the service got through the
  // events while lazy read nothing.
  a.Send(Ping{1});
  ASSERT_TRUE(a.Expect<Pong>()) << "the sender is served throughout";
  int received = 0;
  // What was already on its way before the drop can still be read, so the test asks for fewer than
  // kSent events and not for none.
  while (auto f = lazy.Read())
    if (std::holds_alternative<EventDelivery>(*f)) ++received;
  EXPECT_LT(received, kSent) << "the service kept a queue without end";
}

TEST(RoomServer, AFrameSentWithTheUpgradeRequestIsRead) {
  RunningServer server;
  const std::string hello =
      AsText(Encode(ClientFrame{rooms::Hello{kProtocolVersion, "1", "t", "N|1", "", 0}}));
  // The Hello shares a write with the upgrade request, so the service may receive both in one read
  // and must keep the bytes that follow the blank line.
  RawPeer peer(server.Port(), ClientFrameBytes(0x82, hello));
  EXPECT_NE(peer.response.find(" 101 "), std::string::npos) << peer.response;
  // This accept value belongs to the fixed Sec-WebSocket-Key that RawPeer sends; change one and
  // the other must change too.
  EXPECT_NE(peer.response.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
  auto frame = peer.ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->first, 0x82);
  auto welcome = Decoded(frame->second);
  ASSERT_TRUE(welcome && std::holds_alternative<Welcome>(*welcome));
}

// Writes `bytes` on a new connection and reads until the service closes it (or 5 s pass).
std::string SendRaw(unsigned short port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket s(io);
  s.open(tcp::v4());
  timeval tv{5, 0};
  setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::error_code ec;
  // The write's error is ignored because the service may refuse and close before it has taken all
  // the bytes; its answer is still wanted.
  asio::write(s, asio::buffer(bytes), ec);
  std::string got;
  char buf[4096];
  for (;;) {
    const std::size_t n = s.read_some(asio::buffer(buf), ec);
    if (ec) break;
    got.append(buf, n);
  }
  return got;
}

TEST(RoomServer, HostileUpgradeRequestsEndOnlyTheirOwnConnection) {
  const std::string head =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  // The header block is complete, and the body is the zero-size chunk that ends a chunked body.
  // What a case appends is therefore parsed as trailer fields.
  const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n0\r\n";
  std::string manyFields;
  // 400 fields of 48 to 50 bytes come to 19,890 bytes, so this trailer is much smaller than the
  // 60,000-byte one and differs by its number of fields.
  for (int i = 0; i < 400; ++i)
    manyFields += "X-T" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* status;
  };
  const Case cases[] = {
      {"a trailer field of 70000 bytes", chunked + "X-Big: " + std::string(70000, 'a') + "\r\n\r\n",
       "HTTP/1.1 413 "},
      {"a trailer field of 60000 bytes", chunked + "X-Big: " + std::string(60000, 'a') + "\r\n\r\n",
       "HTTP/1.1 413 "},
      {"a trailer of many fields", chunked + manyFields + "\r\n", "HTTP/1.1 413 "},
      {"not HTTP", "NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 "},
      {"a header field of 70000 bytes", head + "X-Big: " + std::string(70000, 'a') + "\r\n\r\n",
       "HTTP/1.1 413 "},
  };
  RunningServer server;
  Client a(server.Port());
  a.Hello("1");
  std::uint32_t nonce = 0;
  for (const Case& c : cases) {
    const std::string answer = SendRaw(server.Port(), c.bytes);
    // Thirteen characters reach through the space after the status code. An empty answer gives an
    // empty string here, so the check fails without throwing.
    EXPECT_EQ(answer.substr(0, 13), c.status) << c.what;
    // The same client is asked after each case with a new nonce, so a Pong left from an earlier
    // case cannot pass for this one.
    a.Send(Ping{++nonce});
    auto pong = a.Expect<Pong>();
    ASSERT_TRUE(pong) << "the service is gone after " << c.what;
    EXPECT_EQ(pong->nonce, nonce);
  }
}

TEST(RoomServer, AFragmentedFrameWithAPingBetweenItsPartsIsOneFrame) {
  RunningServer server;
  RawPeer peer(server.Port());
  const std::string hello =
      AsText(Encode(ClientFrame{rooms::Hello{kProtocolVersion, "1", "t", "N|1", "", 0}}));
  peer.Write(ClientFrameBytes(0x82, hello));
  // Takes the Welcome out of the way, so that the next frame read is the answer to what follows.
  ASSERT_TRUE(peer.ReadFrame());
  const std::string ping = AsText(Encode(ClientFrame{Ping{7}}));
  // The service's Ping is 0C 07 00 00 00. 0x02 starts a binary message with 0C 07 and leaves FIN
  // clear, 0x89 is a whole WebSocket ping, and 0x80 ends the message with the remaining three
  // bytes. WebSocket allows control frames between the parts.
  peer.Write(ClientFrameBytes(0x02, ping.substr(0, 2)) + ClientFrameBytes(0x89, "hi") +
             ClientFrameBytes(0x80, ping.substr(2)));
  auto pong = peer.ReadFrame();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->first, 0x8A) << "the ping is answered at once";
  EXPECT_EQ(pong->second, "hi");
  auto answer = peer.ReadFrame();
  ASSERT_TRUE(answer);
  auto decoded = Decoded(answer->second);
  ASSERT_TRUE(decoded && std::holds_alternative<Pong>(*decoded));
  EXPECT_EQ(std::get<Pong>(*decoded).nonce, 7u);
}

TEST(RoomServer, AFrameAgainstTheFramingRulesEndsTheConnectionWithItsReason) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t code;
  };
  const std::string ping = AsText(Encode(ClientFrame{Ping{1}}));
  // 0xFF is the mask bit with 127, so eight length bytes follow: 65,537. Only the key comes after
  // them, so the service has to refuse on the head alone. A character list is used because a zero
  // byte would end a C string.
  const std::string tooLong = {'\x82', '\xFF', 0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 3, 4};
  // 0xFE announces a two-byte length, but its value 5 would have fitted in the seven bits.
  const std::string notMinimal = {'\x82', '\xFE', 0, 5, 1, 2, 3, 4};
  const Case cases[] = {
      {"unmasked", ClientFrameBytes(0x82, ping, false), 1002},
      {"a reserved bit", ClientFrameBytes(0xC2, ping), 1002},
      {"a continuation with nothing to continue", ClientFrameBytes(0x80, ping), 1002},
      {"an unknown opcode", ClientFrameBytes(0x83, ping), 1002},
      {"a fragmented ping", ClientFrameBytes(0x09, "x"), 1002},
      {"a length not in its shortest form", notMinimal, 1002},
      {"longer than a frame may be", tooLong, 1009},
  };
  RunningServer server;
  for (const auto& c : cases) {
    // A case ends its connection, so each one needs a new peer. None says Hello: framing is
    // checked before the service knows the player.
    RawPeer peer(server.Port());
    peer.Write(c.bytes);
    auto close = peer.ReadFrame();
    ASSERT_TRUE(close) << c.what;
    EXPECT_EQ(close->first, 0x88) << c.what;
    ASSERT_EQ(close->second.size(), 2u) << c.what;
    // The code comes high byte first, so 1002 is 03 EA. The casts are needed where char is signed:
    // 0xEA would become negative and spoil the upper bits.
    EXPECT_EQ(static_cast<std::uint8_t>(close->second[0]) << 8 |
                  static_cast<std::uint8_t>(close->second[1]),
              c.code)
        << c.what;
    EXPECT_FALSE(peer.ReadFrame()) << c.what << ": the connection ends";
  }
}

TEST(RoomServer, FramesQueuedForASlowReaderArriveWholeAndInOrder) {
  ServerOptions options;
  options.limits.framesPerSecond = 1e6;
  options.limits.frameBurst = 1e6;
  options.limits.maxReplayBytes = 1 << 30;
  RunningServer server(options);
  Client a(server.Port());
  Client slow(server.Port(), 4096);
  a.Hello("1");
  slow.Hello("2");
  a.Send(Room("t"));
  ASSERT_TRUE(a.Expect<Joined>());
  slow.Send(JoinRoom{"t"});
  ASSERT_TRUE(slow.Expect<Joined>());
  constexpr int kSent = 200;
  // The number in front makes each payload different, so a lost, swapped or spliced frame fails
  // the comparison below. Together they are about 600 KB, and sendQueueBytes keeps its default
  // here.
  for (int i = 0; i < kSent; ++i)
    a.Send(SendEvent{51, Receivers::kOthers, false, std::to_string(i) + std::string(3000, 'x')});
  a.Send(Ping{1});
  // Once the Pong is here the service has taken in all the events, and slow has not read one yet.
  ASSERT_TRUE(a.Expect<Pong>());
  for (int i = 0; i < kSent; ++i) {
    auto e = slow.Expect<EventDelivery>();
    ASSERT_TRUE(e) << i;
    ASSERT_EQ(e->payload, std::to_string(i) + std::string(3000, 'x'));
  }
}

TEST(RoomServer, AClientsCloseIsAnsweredAndEndsItsSeat) {
  ServerOptions options;
  // The test expects MemberLeft as soon as b closes, so the member time to live is set to 0.
  options.limits.defaultMemberTtlMs = 0;
  RunningServer server(options);
  Client a(server.Port());
  Client b(server.Port());
  a.Hello("1");
  b.Hello("2");
  CreateRoom room = Room("t");
  a.Send(room);
  ASSERT_TRUE(a.Expect<Joined>());
  b.Send(JoinRoom{"t"});
  ASSERT_TRUE(b.Expect<Joined>());
  ASSERT_TRUE(a.Expect<MemberJoined>());
  beast::error_code ec;
  // Beast's close sends a close frame and then reads until the peer's close frame comes, so an
  // empty error code means the service answered the handshake.
  b.Ws().close(websocket::close_code::normal, ec);
  EXPECT_FALSE(ec) << "the service answers a close: " << ec.message();
  auto left = a.Expect<MemberLeft>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->number, 2);
}

TEST(RoomServer, AConnectionOverTheAddressLimitIsToldWhyAndClosed) {
  ServerOptions options;
  options.limits.connectionsPerAddress = 1;
  RunningServer server(options);
  Client first(server.Port());
  // The Welcome shows that the service has taken this connection in before the second one arrives
  // from the same address.
  first.Hello("1");
  Client second(server.Port());
  // Read and not Expect, because the error must be the very first frame. The second client's
  // upgrade still succeeds, so the refusal reaches it as an ordinary frame.
  auto error = second.Read();
  ASSERT_TRUE(error && std::holds_alternative<Error>(*error));
  EXPECT_EQ(std::get<Error>(*error).code, ErrorCode::kTooManyConnections);
  EXPECT_FALSE(second.Read()) << "closed after the error";
  first.Send(Ping{2});
  EXPECT_TRUE(first.Expect<Pong>());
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
    // Port 0 lets the system pick a free port, so the printed line is how the test learns where to
    // connect.
    execl(LB_ROOMS_PROGRAM, LB_ROOMS_PROGRAM, "--listen", "127.0.0.1:0", nullptr);
    // Reached only when execl fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // The parent gives up its copy of the write end. Otherwise fgets would never see the end of the
  // pipe if the program died without printing.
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
  // The program is stopped and reaped before the last checks, so a failing check leaves no process
  // behind. The pipe stays open until then, since writing to a closed one would raise SIGPIPE in
  // the program.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(out);
  EXPECT_NE(port, 0u) << "first line: " << line;
  // WIFEXITED is false for a process that a signal killed, so the program has to handle SIGTERM
  // and return 0 by itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stops cleanly on SIGTERM";
}

}  // namespace
}  // namespace rooms
