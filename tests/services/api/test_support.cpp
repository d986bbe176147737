/*
 * Gives the API tests what they run against: throwaway folders, a small HTTP client, the API
 * inside the test process or as a child process, and a temporary PostgreSQL cluster. Servers are
 * started on port 0 and report the port they got, which the client functions then take. An
 * exchange that fails comes back as a result with status 0, not as an exception. Signing up goes
 * through checkuser, verifyotp and registration in that order, with the code read from a recording
 * gateway or from the server's log file. The destructors stop what was started and then remove its
 * folders.
 */
#include "test_support.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <pqxx/pqxx>
#include <sstream>
#include <stdexcept>

#include "api/token.h"

// POSIX leaves it to the program to declare this. It is handed to the spawned processes so that
// they inherit the test's environment.
extern char** environ;

namespace apitest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
namespace fs = std::filesystem;

// mkdtemp writes the final name over the X's in place, so it needs a writable string and not the
// literal itself.
TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "lbapi-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// The error code version is used so that a folder that can't be removed doesn't throw out of a
// destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

// Percent-encodes everything outside the unreserved characters, so a value can hold '&', '=' or
// any byte at all without breaking the form: a space becomes %20 and the byte 255 becomes %FF. The
// loop takes unsigned chars because a negative value would be invalid for isalnum and for the
// index into the digits.
std::string Encode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Paths are given without the leading slash, and 11 is how Beast writes HTTP/1.1. The caller's
// headers are set after the content type, so a test can replace that one too.
http::request<http::string_body> FormRequest(const std::string& path, const Fields& fields,
                                             const Fields& headers) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += Encode(name) + "=" + Encode(value);
  }
  http::request<http::string_body> req{http::verb::post, "/" + path, 11};
  req.set(http::field::content_type, "application/x-www-form-urlencoded");
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = body;
  return req;
}

// One request and one answer on a socket that is already connected. Whatever goes wrong on the way
// ends as status 0, so a test can tell a dropped connection from an HTTP error.
HttpResult ExchangeOn(tcp::socket& socket, http::request<http::string_body>& req) {
  HttpResult result;
  try {
    req.set(http::field::host, "127.0.0.1");
    // Fills in Content-Length from the body, so it has to come after the body is set and before
    // the request is written.
    req.prepare_payload();
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    result.status = static_cast<int>(res.result_int());
    result.body = res.body();
    // With exceptions switched off, a body that isn't JSON gives a discarded value, and pages and
    // plain text can be fetched with the same function. Asking such a value for a field throws.
    result.json = nlohmann::json::parse(result.body, nullptr, false);
  } catch (const std::exception&) {
    result.status = 0;
  }
  return result;
}

// Opens a new connection for each request and closes it on return, so nothing carries over from
// one call to the next.
HttpResult Exchange(unsigned short port, http::request<http::string_body>& req) {
  try {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    return ExchangeOn(socket, req);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Sends many requests as close to the same moment as possible, to bring out races in the server.
// Connecting and building the requests is done beforehand, so that only the exchange itself is
// left for the threads. The results are in the order of the requests.
std::vector<HttpResult> PostBurst(unsigned short port, const std::vector<BurstRequest>& requests) {
  const size_t count = requests.size();
  std::vector<HttpResult> results(count);
  net::io_context ioc;
  std::vector<tcp::socket> sockets;
  std::vector<http::request<http::string_body>> prepared;
  sockets.reserve(count);
  for (const BurstRequest& r : requests) {
    sockets.emplace_back(ioc);
    boost::system::error_code ec;
    sockets.back().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    prepared.push_back(FormRequest(r.path, r.fields, r.headers));
  }
  // Counts one arrival per thread. Every thread has to arrive, including one whose socket is no
  // use, or the others would wait for ever.
  std::latch start(static_cast<std::ptrdiff_t>(count));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Each thread writes only its own element, so no lock is needed. A refused connection leaves
      // the socket open and fails inside ExchangeOn with status 0; a socket that couldn't even be
      // opened keeps its default result.
      if (sockets[i].is_open()) results[i] = ExchangeOn(sockets[i], prepared[i]);
    });
  }
  for (auto& t : threads) t.join();
  return results;
}

// An empty token sends no authorization header at all, which is different from sending one with
// nothing in it.
HttpResult PostForm(unsigned short port, const std::string& path, const Fields& fields,
                    const std::string& token) {
  return PostFormWith(port, path, fields,
                      token.empty() ? Fields{} : Fields{{"authorization", "Bearer " + token}});
}

HttpResult PostFormWith(unsigned short port, const std::string& path, const Fields& fields,
                        const Fields& headers) {
  auto req = FormRequest(path, fields, headers);
  return Exchange(port, req);
}

// Names, values and file bytes go into the body as they are, so none of them may contain the
// boundary. Each part starts with two dashes and the boundary, and the closing one has two more
// dashes after it.
HttpResult PostMultipart(unsigned short port, const std::string& path, const Fields& fields,
                         const FileField& file, const std::string& token) {
  const std::string boundary = "lb-test-boundary-7f3a";
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  }
  // The blank line ends the part's headers. The line break in front of the closing boundary
  // belongs to the boundary, so the server gets the file's bytes without it.
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.field +
          "\"; filename=\"" + file.file_name + "\"\r\nContent-Type: " + file.content_type +
          "\r\n\r\n" + file.bytes + "\r\n--" + boundary + "--\r\n";
  http::request<http::string_body> req{http::verb::post, "/" + path, 11};
  req.set(http::field::content_type, "multipart/form-data; boundary=" + boundary);
  if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
  req.body() = std::move(body);
  return Exchange(port, req);
}

HttpResult Get(unsigned short port, const std::string& path) {
  http::request<http::string_body> req{http::verb::get, "/" + path, 11};
  return Exchange(port, req);
}

// Sends the bytes untouched, for requests that a proper client would never build, and returns
// everything the server writes until it closes the connection. There is no time limit here, so
// with keep_open it is up to the server to end the exchange.
std::string SendRaw(unsigned short port, const std::string& bytes, bool keep_open,
                    const std::string& from) {
  try {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.open(tcp::v4());
    // Binding to a chosen local address before connecting makes the server see it as the client's
    // address, so a test can appear as different clients on one machine. Port 0 leaves the port to
    // the system.
    socket.bind(tcp::endpoint(net::ip::make_address(from), 0));
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    net::write(socket, net::buffer(bytes));
    // Closes only the sending side: the server sees the end of the input, while its answer can
    // still be read.
    if (!keep_open) socket.shutdown(tcp::socket::shutdown_send);
    std::string out;
    beast::error_code ec;
    char chunk[4096];
    while (true) {
      size_t n = socket.read_some(net::buffer(chunk), ec);
      // The end of the stream and a reset both end the loop, and what had arrived by then is
      // returned.
      if (ec) break;
      out.append(chunk, n);
    }
    return out;
  } catch (const std::exception&) {
    // A failed connection looks the same to the caller as a server that closed without answering.
    return "";
  }
}

// The server calls this on its own thread while the test reads the codes, hence the lock here and
// in the two readers. A send that is told to fail records nothing, so Count gives the successful
// ones only.
bool RecordingGateway::Send(const std::string& mobile, const std::string& code) {
  std::lock_guard lock(mutex_);
  if (fail) return false;
  codes_[mobile].push_back(code);
  return true;
}

std::string RecordingGateway::Last(const std::string& mobile) {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(mobile);
  return it == codes_.end() || it->second.empty() ? "" : it->second.back();
}

int RecordingGateway::Count(const std::string& mobile) {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(mobile);
  return it == codes_.end() ? 0 : static_cast<int>(it->second.size());
}

// Returned by value and built anew on each call, so a test can change its copy without affecting
// another one. Malformed JSON throws from the parser, and content the seed refuses throws with its
// own message.
api::SeedData TestSeed() {
  std::string error;
  auto seed = api::SeedData::FromJson(nlohmann::json::parse(R"({
    "app_version": "1.10", "website_url": "https://example.test/get",
    "stakes": [10, 50],
    "gameconfig": {"game_time": "10", "website_name": "Pavix", "min_withdraw": "",
                   "bot_win_per": "40", "commission": "5", "bot_status": "1",
                   "notification": "hello"},
    "bots": [{"username": "Asha", "playerid": "901", "photo": "https://example.test/a.png"},
             {"username": "Bo", "playerid": "902", "photo": "https://example.test/b.png"}],
    "banners": [{"url": "https://example.test/1.png", "target_url": ""},
                {"url": "https://example.test/2.png", "target_url": "https://example.test/x"}],
    "leagues": [{"id": "L1"}],
    "pages": {"terms": "Terms\n\nFirst <b>rule</b>.\nSecond line.\n\nLast.",
              "privacy": "Privacy\n\nWe keep little.", "contact": "Contact\n\nWrite to us."}
  })"),
                                      &error);
  if (!seed) throw std::runtime_error(error);
  return *seed;
}

InProcessServer::InProcessServer(api::ApiSettings settings, std::optional<api::SeedData> seed) {
  api::InitCrypto();
  std::string path = dir_.path() + "/api.sqlite3";
  // The path is captured by value because the store keeps the factory and may open connections
  // after this constructor has returned.
  store_ = std::make_unique<api::Store>([path] { return api::OpenSqlite(path); });
  auto sms = std::make_unique<RecordingGateway>();
  auto resend = std::make_unique<RecordingGateway>();
  // The service takes ownership of both gateways below, so plain pointers are kept to read the
  // codes. They are valid only as long as service_ is.
  sms_ = sms.get();
  resend_sms_ = resend.get();
  // The service reads its time from now_, which the test moves by hand, so expiries can be tested
  // without waiting. The value is loaded atomically because the server's thread reads it.
  service_ = std::make_unique<api::ApiService>(*store_, seed ? std::move(*seed) : TestSeed(),
                                               settings, std::move(sms), std::move(resend),
                                               [this] { return now_.load(); });
  server_ = std::make_unique<svc::HttpServer>(ioc_, settings.http,
                                              [this](svc::HttpRequest r, svc::HttpReply reply) {
                                                service_->Handle(std::move(r), std::move(reply));
                                              });
  if (!settings.service_key.empty()) server_->ReserveFor("x-service-key", settings.service_key);
  std::string error;
  // Listening comes before the thread starts. A connection made right after the constructor waits
  // in the queue, so no test has to poll for the server to be up.
  if (!server_->Listen("127.0.0.1", 0, &error)) throw std::runtime_error(error);
  port_ = server_->LocalPort();
  thread_ = std::thread([this] { ioc_.run(); });
}

// The order matters. The loop is stopped and its thread joined first, so no handler is running any
// more; then the server goes, since its handler calls into the service, and then the service,
// which works on the store.
InProcessServer::~InProcessServer() {
  ioc_.stop();
  thread_.join();
  server_.reset();
  service_.reset();
}

// Takes a new player through the real endpoints. checkuser in mode 2 sends a code, verifyotp
// trades it for a registration token, and registration needs that token and returns the player's
// id and session token.
std::pair<std::string, std::string> InProcessServer::Register(const std::string& mobile,
                                                              const std::string& name,
                                                              const std::string& refer_code) {
  auto check = PostForm(port_, "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
  if (check.status != 200 || check.json.value("otp_sent", "") != "1") {
    throw std::runtime_error("checkuser: " + check.body);
  }
  auto verify =
      PostForm(port_, "api/mobile/verifyotp",
               {{"mobilenumber", mobile}, {"otp", sms_->Last(mobile)}, {"device_token", "d"}});
  // Not checked here: without a valid token the registration below is refused, and its answer is
  // what the exception shows.
  std::string reg_token = verify.json.value("token", "");
  auto reg = PostForm(port_, "api/mobile/registration",
                      {{"device_token", "d"},
                       {"email", name + "@example.test"},
                       {"mobilenumber", mobile},
                       {"playername", name},
                       {"refer_code", refer_code},
                       {"adult", "1"}},
                      reg_token);
  if (reg.json.value("message", "") != "User Created Successfully !") {
    throw std::runtime_error("registration: " + reg.body);
  }
  return {reg.json.value("playerid", ""), reg.json.value("token", "")};
}

// The same chain for a player who exists, in mode 1 and without the registration step. The
// server's clock is moved on by 60 first, so the new code isn't asked for at the same instant as
// an earlier one.
std::pair<std::string, std::string> InProcessServer::SignIn(const std::string& mobile) {
  Advance(60);
  auto check = PostForm(port_, "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "1"}});
  if (check.json.value("otp_sent", "") != "1") throw std::runtime_error("checkuser: " + check.body);
  auto verify =
      PostForm(port_, "api/mobile/verifyotp",
               {{"mobilenumber", mobile}, {"otp", sms_->Last(mobile)}, {"device_token", "d2"}});
  if (verify.json.value("message", "") != "OTP Verified") {
    throw std::runtime_error("verifyotp: " + verify.body);
  }
  return {verify.json.value("playerid", ""), verify.json.value("token", "")};
}

// Starts the API program with its standard output appended to a file and its error output left on
// the test's own. The caller has to wait for the returned process, or it stays behind as a zombie.
pid_t SpawnApi(const std::vector<std::string>& args, const std::string& stdout_path) {
  std::vector<std::string> argv_text = {LB_API_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings, so the list of arguments must be complete before this
  // loop; a later insert could move them. The null pointer marks the end.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv_text[0]);
  return pid;
}

// Returns the exit code, or -1 when the process was ended by a signal. With kill_at_once that is
// the usual result, unless the command finished first. The process has been waited for by the time
// this returns, so pid_out then names one that has ended.
int RunApiCommand(const std::vector<std::string>& args, pid_t* pid_out, bool kill_at_once) {
  pid_t pid = SpawnApi(args, "/dev/null");
  if (pid_out != nullptr) *pid_out = pid;
  if (kill_at_once) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ServerProcess::ServerProcess(const std::string& data_dir, const std::vector<std::string>& extra) {
  std::string out = data_dir + "/stdout.log";
  std::error_code ec;
  // The output file is opened for appending, so a line left by an earlier server in the same
  // folder would be taken for this one's and give an old port.
  fs::remove(out, ec);
  std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", data_dir};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = SpawnApi(args, out);
  // Wait for the first line; bounded so a broken start fails the test instead of hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out);
    std::string line;
    if (std::getline(in, line) && in.good() && line.rfind("listening on ", 0) == 0) {
      port_ = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(':') + 1)));
      return;
    }
    int status = 0;
    // Checks without blocking whether the process has already ended, which reports a failed start
    // at once instead of after 20 seconds. The wait has collected it, so pid_ is cleared and isn't
    // signalled later.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("ludobrisk-api exited at start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  throw std::runtime_error("ludobrisk-api did not start");
}

ServerProcess::~ServerProcess() { Stop(); }

// SIGKILL can't be handled, so the server gets no chance to finish or flush anything, as in a
// crash. Waiting afterwards ensures it is gone before a test starts another one on the same data.
void ServerProcess::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Asks for an orderly end and waits for it without a limit. As in Kill, clearing pid_ makes
// further calls do nothing, the one from the destructor included.
void ServerProcess::Stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Each matching line replaces the one before, so the most recent code for this number is returned.
// The result is empty when there is no such line or no file yet.
std::string LastSandboxCode(const std::string& data_dir, const std::string& mobile) {
  std::ifstream in(data_dir + "/sms.log");
  std::string line, code;
  const std::string prefix = mobile + " " + api::kOtpTextPrefix;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) code = line.substr(prefix.size());
  }
  return code;
}

api::DbPool::Factory DatabaseFactory(const std::string& engine, const std::string& sqlite_path) {
  if (engine == "sqlite") return [sqlite_path] { return api::OpenSqlite(sqlite_path); };
  // The database is created here, once, and not inside the returned function. Every connection the
  // factory opens therefore leads to the same database, while each call of DatabaseFactory gives a
  // new one.
  const std::string url = PgCluster::Get().NewDatabase();
  return [url] { return api::OpenPostgres(url); };
}

// What Register does, for a server in another process, whose codes can only be read from its log.
// Nothing is checked on the way; a refused registration gives empty strings where the answer lacks
// the fields.
std::pair<std::string, std::string> SignUpWithSandboxCode(unsigned short port,
                                                          const std::string& data_dir,
                                                          const std::string& mobile) {
  PostForm(port, "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
  auto verify = PostForm(port, "api/mobile/verifyotp",
                         {{"mobilenumber", mobile},
                          {"otp", LastSandboxCode(data_dir, mobile)},
                          {"device_token", "d"}});
  auto reg = PostForm(port, "api/mobile/registration",
                      {{"device_token", "d"},
                       {"email", "e@example.test"},
                       {"mobilenumber", mobile},
                       {"playername", "P" + mobile.substr(6)},
                       {"adult", "1"}},
                      verify.json.value("token", ""));
  return {reg.json.value("playerid", ""), reg.json.value("token", "")};
}

namespace {

// Runs a command to its end with its output thrown away, as the postgres user when asked to. The
// result is its exit code, or -1 when it couldn't be started or was ended by a signal.
int Run(const std::vector<std::string>& args, bool as_postgres) {
  std::vector<std::string> full;
  if (as_postgres) full = {"/usr/sbin/runuser", "-u", "postgres", "--"};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding to port 0 makes the system pick a number nobody is using. The acceptor is closed on
// return, so the number can then be given to another program.
unsigned short FreePort() {
  net::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace

// Started by the first test that asks for it and shared by the whole process; the language makes
// sure this happens once even with several threads. It is shut down when the program exits.
PgCluster& PgCluster::Get() {
  static PgCluster cluster;
  return cluster;
}

// Never throws for a cluster it can't provide: each failure sets skip_reason_ and returns, and
// url_base_ is filled in only once a connection has worked. installed_ tells a missing package
// from an installed one that failed to start.
PgCluster::PgCluster() {
  const std::string bin = "/usr/lib/postgresql/15/bin";
  if (!fs::exists(bin + "/initdb") || !fs::exists(bin + "/postgres")) {
    skip_reason_ = "PostgreSQL 15 is not installed (scripts/setup.sh installs postgresql)";
    return;
  }
  installed_ = true;
  // initdb and postgres refuse to run as root: then they run as the package's postgres user.
  const bool root = geteuid() == 0;
  // The server's socket is created in this folder, and the system allows only about a hundred
  // bytes for a socket's path, so the name has to be short.
  std::string tmpl = "/tmp/lbpg-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) {
    skip_reason_ = "mkdtemp failed";
    return;
  }
  // Set before the next step that can fail, so the destructor removes the folder after every early
  // return below.
  dir_ = tmpl;
  if (root) {
    passwd* pw = getpwnam("postgres");
    if (pw == nullptr) {
      skip_reason_ = "running as root and there is no postgres user";
      return;
    }
    // mkdtemp gives access to its owner only, so the postgres user couldn't even enter the folder
    // if it stayed with root.
    if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      skip_reason_ = "cannot hand the cluster folder to postgres";
      return;
    }
  }
  const std::string data = dir_ + "/data";
  // With trust authentication the server asks for no password, which is why the connection strings
  // built below carry none. Skipping the syncs, here and with fsync off below, gives up surviving
  // a crash of the machine, and these data don't need that.
  if (Run({bin + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync"},
          root) != 0) {
    skip_reason_ = "initdb failed";
    return;
  }
  unsigned short port = FreePort();
  // The empty listen_addresses switches TCP off, so the server can be reached only through the
  // socket in dir_. The port is still needed because it is part of that socket's file name.
  std::vector<std::string> args = {
      bin + "/postgres",   "-D", data,       "-k", dir_, "-p", std::to_string(port), "-c",
      "listen_addresses=", "-c", "fsync=off"};
  if (root) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // PostgreSQL logs to its error output by default. The file lies in the cluster's folder and is
  // removed along with it.
  posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/server.log").c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    skip_reason_ = "cannot start postgres";
    return;
  }
  std::string base = "?host=" + dir_ + "&port=" + std::to_string(port) + "&user=postgres";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // The server refuses connections until it has started up, so this tries again every 20
    // milliseconds for up to 30 seconds. The connection that works is closed again at once.
    try {
      pqxx::connection c("postgresql:///postgres" + base);
      url_base_ = base;
      // Under runuser the child we started is not the postmaster; its pid file names it.
      std::ifstream pid_file(data + "/postmaster.pid");
      pid_file >> postmaster_;
      return;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  skip_reason_ = "postgres did not accept connections";
}

// The signal goes to the server itself, but the wait is for the process started here, which under
// runuser is its parent; only a child can be waited for. The folder is removed after that, when
// nothing writes to it any more.
PgCluster::~PgCluster() {
  if (pid_ > 0) {
    kill(postmaster_ > 0 ? postmaster_ : pid_, SIGQUIT);  // immediate shutdown: thrown away
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

// The process id and a counter make the name, so no two calls give the same one. The cluster must
// have started, as url_base_ is empty otherwise. The databases aren't dropped one by one; they go
// with the cluster.
std::string PgCluster::NewDatabase() {
  std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  pqxx::connection admin("postgresql:///postgres" + url_base_);
  // PostgreSQL refuses CREATE DATABASE inside a transaction block, so an ordinary pqxx transaction
  // wouldn't do here.
  pqxx::nontransaction tx(admin);
  tx.exec("CREATE DATABASE " + name);
  return "postgresql:///" + name + url_base_;
}

}  // namespace apitest
