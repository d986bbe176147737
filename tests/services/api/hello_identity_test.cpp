// Both services as processes on loopback, each with its own data folder and a fresh service
// key: a hello is welcomed only for the player whose token it carries. Another player's id
// with one's own token, or a token carrying line breaks and a forged request, is refused,
// and nobody's wallet moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "api/token.h"
#include "rooms/wire.h"
#include "test_support.h"

// Writes one service key into the API's settings file and into the rooms program's environment,
// then starts the API before the rooms program, which needs its URL. SignUp registers two players
// over HTTP, and Hello sends their ids and tokens, matched and mismatched, each time over a new
// websocket. Hello turns the first answer into a short string, so a table of cases can be checked
// by plain equality. The balances read over HTTP before and after show whether money moved.
extern char** environ;

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

// ludobrisk-rooms as a child process with the service key in its environment.
class RoomsProcess {
 public:
  RoomsProcess(const std::string& dir, const std::string& api_url, const std::string& key) {
    const std::string out = dir + "/rooms.stdout";
    std::vector<std::string> argv_text = {LB_ROOMS_PROGRAM, "--listen", "127.0.0.1:0", "--api",
                                          api_url};
    // These pointers borrow from argv_text, so that vector must stay unchanged until the spawn.
    // posix_spawn finds the end of the array by its null pointer.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      // rfind with position 0 tests for a prefix. Inherited LUDOBRISK_ variables are dropped so
      // that the caller's shell cannot configure the child or supply a second service key.
      if (std::string_view(*e).rfind("LUDOBRISK_", 0) != 0) env_text.emplace_back(*e);
    }
    env_text.push_back("LUDOBRISK_SERVICE_KEY=" + key);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start ludobrisk-rooms");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(out);
      std::string line;
      // good() is false when getline stopped at the end of the file instead of a newline. A
      // half-written line is therefore read again later, and port 40123 is never taken as 401.
      if (std::getline(in, line) && in.good() && line.rfind("listening on ", 0) == 0) {
        port_ = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(':') + 1)));
        return;
      }
      // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has exited, so an
      // early exit is reported at once instead of after 20 seconds.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("ludobrisk-rooms exited at start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("ludobrisk-rooms did not start");
  }
  ~RoomsProcess() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsigned short port() const { return port_; }

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

// Says hello on a new connection; the first answer: "welcome:ID", "error:CODE" or "".
std::string Hello(unsigned short port, const std::string& player, const std::string& token) {
  net::io_context io;
  beast::websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect({net::ip::make_address("127.0.0.1"), port});
  timeval tv{10, 0};
  setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ws.handshake("127.0.0.1", "/");
  ws.binary(true);
  const rooms::Bytes hello = rooms::Encode(rooms::ClientFrame{
      rooms::Hello{rooms::kProtocolVersion, player, token, "N|" + player, "", 0}});
  // The write and the read report through ec, so a connection closed without an answer gives ""
  // instead of an exception. Connect and handshake still throw.
  beast::error_code ec;
  ws.write(net::buffer(hello), ec);
  beast::flat_buffer in;
  ws.read(in, ec);
  if (ec) return "";
  auto frame = rooms::DecodeServer(static_cast<const std::uint8_t*>(in.cdata().data()), in.size());
  if (!frame.frame) return "";
  // The id comes from the server's frame, not from the argument, so a welcome under another
  // identity would fail the comparison.
  if (auto* w = std::get_if<rooms::Welcome>(&*frame.frame)) return "welcome:" + w->playerId;
  if (auto* e = std::get_if<rooms::Error>(&*frame.frame))
    return "error:" + std::to_string(static_cast<int>(e->code));
  return "";
}

// Signs a new player up through the endpoints and the sandbox SMS log: (playerid, token).
std::pair<std::string, std::string> SignUp(unsigned short port, const std::string& dir,
                                           const std::string& mobile) {
  // The order matters: the code is read from the log under dir only after checkuser has answered,
  // so dir must be the API's own folder. The token from verifyotp then authorizes the
  // registration.
  apitest::PostForm(port, "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
  auto verify = apitest::PostForm(port, "api/mobile/verifyotp",
                                  {{"mobilenumber", mobile},
                                   {"otp", apitest::LastSandboxCode(dir, mobile)},
                                   {"device_token", "d"}});
  auto reg = apitest::PostForm(port, "api/mobile/registration",
                               {{"adult", "1"},
                                {"device_token", "d"},
                                {"email", "p@example.test"},
                                {"mobilenumber", mobile},
                                {"playername", "P" + mobile.substr(8)},
                                {"refer_code", ""}},
                               verify.json.value("token", ""));
  return {reg.json.value("playerid", ""), reg.json.value("token", "")};
}

TEST(HelloIdentityTest, AHelloIsWelcomedOnlyForItsTokensOwnerAndNobodyIsCharged) {
  api::InitCrypto();
  const std::string key = api::NewToken();
  apitest::TempDir api_dir, rooms_dir;
  const std::string settings = api_dir.path() + "/settings.json";
  // The temporary stream closes at the end of this statement, so the settings are written out
  // before the API process starts.
  std::ofstream(settings) << R"({"service_key": ")" << key << R"("})";
  apitest::ServerProcess api(api_dir.path(), {"--settings", settings});
  RoomsProcess rooms(rooms_dir.path(), "http://127.0.0.1:" + std::to_string(api.port()) + "/", key);
  const auto victim = SignUp(api.port(), api_dir.path(), "9000000101");
  const auto attacker = SignUp(api.port(), api_dir.path(), "9000000102");
  ASSERT_FALSE(victim.first.empty());
  ASSERT_FALSE(attacker.first.empty());
  auto balance = [&](const std::pair<std::string, std::string>& who) {
    return apitest::PostForm(api.port(), "api/player/details", {{"playerid", who.first}},
                             who.second)
        .json["playerdata"]
        .value("totalcoin", "?");
  };
  const std::string before = balance(victim);
  // Without this check a failed lookup would give "?" both before and after, and the final
  // comparison would pass.
  ASSERT_NE(before, "?");

  const std::string refused =
      "error:" + std::to_string(static_cast<int>(rooms::ErrorCode::kAuthFailed));
  // The attacker's own token, then a forged details request naming the attacker: a backend
  // that took the header as it is would answer 200 for it.
  const std::string forged =
      "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " +
      std::to_string(9 + attacker.first.size()) + "\r\n\r\nplayerid=" + attacker.first;
  struct Case {
    const char* what;
    std::string player;
    std::string token;
    std::string answer;
  };
  // In the forged row, Content-Length counts the nine characters of "playerid=" plus the id, so
  // the id 12 gives 11. The shortened token goes with its owner's id, so only the token can cause
  // that refusal. The two welcomes at the end show that the rooms process does not simply refuse
  // everybody.
  const Case cases[] = {
      {"another player's id", victim.first, attacker.second, refused},
      {"a token with a forged request", victim.first, attacker.second + forged, refused},
      {"a token with a line break", victim.first, attacker.second + "\r\n", refused},
      {"a token cut short", attacker.first, attacker.second.substr(0, 63), refused},
      {"the attacker as itself", attacker.first, attacker.second, "welcome:" + attacker.first},
      {"the victim as itself", victim.first, victim.second, "welcome:" + victim.first},
  };
  for (const Case& c : cases) EXPECT_EQ(Hello(rooms.port(), c.player, c.token), c.answer) << c.what;
  EXPECT_EQ(balance(victim), before);
  // The victim's starting balance serves for both players because they signed up in the same way.
  // Different sign-up amounts would need a separate starting value here.
  EXPECT_EQ(balance(attacker), before);
}

}  // namespace
