#include "contract_backend.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace test_support {
namespace {

using Json = nlohmann::json;

StubResponse Answer(const Json& j, int status = 200) { return StubResponse{status, j.dump()}; }

bool TenDigits(const std::string& s) {
  if (s.size() != 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Gives an empty string when the header is missing or has another scheme. Token keys come from
// NewToken and are 64 characters long, so the empty string matches no session and ends in a 401.
std::string Bearer(const StubRequest& r) {
  const std::string h = r.Header("authorization");
  return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
}

}  // namespace

std::optional<std::string> BackendUnderTest::LastOtp(const std::string& number) const {
  std::ifstream in(DataDir() + "/sms.log");
  std::string line;
  std::optional<std::string> last;
  while (std::getline(in, line)) {
    // The space after the number keeps a shorter number from matching a longer one. The code is
    // the line's last five characters, and later lines overwrite earlier ones; a missing log
    // leaves the result empty.
    if (line.rfind(number + " ", 0) == 0 && line.size() >= 5) last = line.substr(line.size() - 5);
  }
  return last;
}

int BackendUnderTest::SmsCount(const std::string& number) const {
  std::ifstream in(DataDir() + "/sms.log");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.rfind(number + " ", 0) == 0 ? 1 : 0;
  return n;
}

ContractStub::ContractStub() {
  char tmpl[] = "/tmp/lb-contract-XXXXXX";
  const char* made = mkdtemp(tmpl);
  dir_ = made != nullptr ? made : "/tmp";
  http_ = std::make_unique<HttpStub>([this](const StubRequest& r) { return Handle(r); });
}

ContractStub::~ContractStub() {
  http_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void ContractStub::AddPlayer(const std::string& number, const std::string& name, long balance) {
  std::lock_guard<std::mutex> lock(mu_);
  players_[number] = Player{std::to_string(next_id_++), name, number, balance};
}

// checkuser alone looks at the ban, so a code sent earlier can still be verified.
void ContractStub::Ban(const std::string& number) {
  std::lock_guard<std::mutex> lock(mu_);
  banned_.insert(number);
}

void ContractStub::FailSms() {
  std::lock_guard<std::mutex> lock(mu_);
  sms_fails_ = true;
}

void ContractStub::OverrideOnce(const std::string& path, StubResponse answer) {
  std::lock_guard<std::mutex> lock(mu_);
  overrides_[path] = std::move(answer);
}

std::string ContractStub::NewToken() {
  char buf[65];
  // A counter in hex, padded to 64 digits with one byte left for the terminator: tokens are
  // predictable but differ between calls. The caller holds mu_.
  std::snprintf(buf, sizeof buf, "%064x", next_token_++);
  return buf;
}

void ContractStub::SendOtp(const std::string& number) {
  char code[6];
  // The remainder keeps five digits, with leading zeros: 40321 goes first, then 40321 * 7 + 13 =
  // 282260 gives 82260.
  std::snprintf(code, sizeof code, "%05u", next_code_ % 100000);
  next_code_ = next_code_ * 7 + 13;
  otps_[number] = code;
  tries_[number] = 0;
  // The temporary stream closes at the end of the statement, so the line is in the file before the
  // answer goes out and a test can read it right after.
  std::ofstream(dir_ + "/sms.log", std::ios::app)
      << number << " Your OTP for Pavix is " << code << "\n";
}

StubResponse ContractStub::Handle(const StubRequest& r) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string path = r.target.size() > 1 ? r.target.substr(1) : std::string();
  if (auto it = overrides_.find(path); it != overrides_.end()) {
    StubResponse once = it->second;
    overrides_.erase(it);
    return once;
  }
  if (path == "api/mobile/checkuser") {
    const std::string number = r.Field("mobilenumber");
    const std::string mode = r.Field("mode").empty() ? "1" : r.Field("mode");
    if (!TenDigits(number)) return Answer({{"message", "Invalid Mobile Number"}}, 400);
    if (banned_.count(number) > 0) return Answer({{"message", "User Banned"}, {"otp_sent", "0"}});
    const bool known = players_.count(number) > 0;
    Json j = {{"message", known ? "User Already Exist !" : "User Not Exist !"}, {"otp_sent", "0"}};
    if ((mode == "1") == known) {
      if (sms_fails_) {
        j["otp_error"] = "SMS Failed";
      } else {
        SendOtp(number);
        j["otp_sent"] = "1";
      }
    }
    return Answer(j);
  }
  if (path == "api/mobile/resendotp") {
    const std::string number = r.Field("mobilenumber");
    if (sms_fails_) return Answer({{"message", "SMS Failed"}});
    // A number that was never sent a code has nothing to resend; a used or dead code may be.
    if (tries_.count(number) == 0) return Answer({{"message", "Please Wait"}});
    SendOtp(number);
    return Answer({{"message", "OTP Sent"}});
  }
  if (path == "api/mobile/verifyotp") {
    const std::string number = r.Field("mobilenumber");
    auto code = otps_.find(number);
    if (code == otps_.end()) return Answer({{"message", "OTP Expired"}});
    if (code->second != r.Field("otp")) {
      const int left = 5 - ++tries_[number];
      if (left <= 0) otps_.erase(code);
      return Answer(
          {{"message", "OTP Verification Failed!"}, {"tries_left", std::to_string(left)}});
    }
    otps_.erase(code);
    const std::string token = NewToken();
    if (auto p = players_.find(number); p != players_.end()) {
      // One device per player: the sessions of earlier sign-ins end with this one.
      for (auto s = sessions_.begin(); s != sessions_.end();) {
        if (s->second != p->second.id) {
          ++s;
          continue;
        }
        replaced_.insert(*s);
        s = sessions_.erase(s);
      }
      sessions_[token] = p->second.id;
      return Answer({{"message", "OTP Verified"},
                     {"playerid", p->second.id},
                     {"playername", p->second.name},
                     {"token", token}});
    }
    reg_tokens_[token] = number;
    return Answer(
        {{"message", "OTP Verified"}, {"playerid", ""}, {"playername", ""}, {"token", token}});
  }
  if (path == "api/mobile/registration") {
    const std::string number = r.Field("mobilenumber");
    auto reg = reg_tokens_.find(Bearer(r));
    if (reg == reg_tokens_.end() || reg->second != number) {
      return Answer({{"message", "Unauthorized"}}, 401);
    }
    const std::string refer = r.Field("refer_code");
    if (!refer.empty() && refer != "FRIEND1") return Answer({{"message", "Invalid Refer Code"}});
    if (r.Field("adult") != "1") {
      return Answer({{"message", "Something is wrong"}, {"error", "Confirm you are 18 or older"}});
    }
    if (r.Field("playername").empty() || players_.count(number) > 0) {
      return Answer({{"message", "Something is wrong"}});
    }
    reg_tokens_.erase(reg);
    Player p{std::to_string(next_id_++), r.Field("playername"), number, 100};
    players_[number] = p;
    const std::string token = NewToken();
    sessions_[token] = p.id;
    return Answer(
        {{"message", "User Created Successfully !"}, {"playerid", p.id}, {"token", token}});
  }
  if (path == "api/player/details" || path == "api/player/logout") {
    auto s = sessions_.find(Bearer(r));
    if (s == sessions_.end() || s->second != r.Field("playerid")) {
      auto old = replaced_.find(Bearer(r));
      if (old != replaced_.end() && old->second == r.Field("playerid")) {
        return Answer({{"message", "User Used Diffrent Device"}}, 401);
      }
      return Answer({{"message", "Unauthorized"}}, 401);
    }
    if (path == "api/player/logout") {
      sessions_.erase(s);
      return Answer({{"message", "Logged Out"}});
    }
    for (const auto& [number, p] : players_) {
      if (p.id != s->second) continue;
      return Answer({{"message", "All Details Fetched Successfully"},
                     {"playerdata",
                      {{"username", p.name},
                       {"userphone", number},
                       {"playcoin", std::to_string(p.balance)},
                       {"totalcoin", std::to_string(p.balance)}}}});
    }
    return Answer({{"message", "Unauthorized"}}, 401);
  }
  if (path == "api/player/getbots") return Answer({{"bots", Json::array()}});
  if (path == "api/check/app/version") {
    return Answer(
        {{"gameconfig", {{"app_version", "1.0"}, {"website_url", "https://dl.example.test/"}}}});
  }
  if (path == "health") return Answer({{"status", "ok"}});
  return Answer({{"message", "Not Found"}}, 404);
}

std::unique_ptr<ApiProcess> ApiProcess::Start(const std::string& program, std::string* error) {
  // dir_, out_ and pid_ are set as their resources come to exist, so on an early return the
  // destructor releases what there is.
  std::unique_ptr<ApiProcess> p(new ApiProcess());
  char tmpl[] = "/tmp/lb-api-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (made == nullptr) {
    *error = "no temporary folder";
    return nullptr;
  }
  p->dir_ = made;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    *error = "no pipe";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // Two devices of one test sign in within seconds of each other; the one-minute
  // wait between codes is the service's own rule, tested there on its clock.
  const std::string settings = p->dir_ + "/settings.json";
  if (FILE* f = std::fopen(settings.c_str(), "w")) {
    std::fputs("{\"otp_resend_after_seconds\": 0}\n", f);
    std::fclose(f);
  }
  std::string listen = "127.0.0.1:0";
  std::vector<std::string> args = {program, "--listen",   listen,  "--data",
                                   p->dir_, "--settings", settings};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a child that dies early makes read return 0 and ends the
  // wait below; otherwise it would last the full ten seconds.
  close(pipe_fds[1]);
  p->out_ = pipe_fds[0];
  if (rc != 0) {
    *error = "cannot start " + program;
    return nullptr;
  }
  p->pid_ = pid;
  // The first line names the port; read it with a bound instead of blocking.
  std::string line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd pfd{p->out_, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(p->out_, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  const std::string prefix = "listening on 127.0.0.1:";
  const std::size_t at = line.find(prefix);
  if (at == std::string::npos) {
    *error = program + " did not say where it listens";
    return nullptr;
  }
  const std::string port =
      line.substr(at + prefix.size(), line.find('\n', at) - at - prefix.size());
  p->base_url_ = "http://127.0.0.1:" + port + "/";
  return p;
}

ApiProcess::~ApiProcess() {
  if (pid_ > 0) {
    // The child is reaped before its folder goes, so it no longer writes there during the removal.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::unique_ptr<BackendUnderTest> MakeBackendUnderTest() {
  const char* program = std::getenv("LB_API_BIN");
  if (program == nullptr || *program == '\0') return std::make_unique<ContractStub>();
  std::string error;
  std::unique_ptr<ApiProcess> api = ApiProcess::Start(program, &error);
  if (!api) {
    std::fprintf(stderr, "backend under test: %s\n", error.c_str());
    // No fallback to the stub here, or a run meant for the real service would pass without it.
    // Callers have to check for null.
    return nullptr;
  }
  return api;
}

}  // namespace test_support
