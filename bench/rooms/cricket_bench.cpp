// Paid hand-cricket tables on ludobrisk-rooms: starts the service pinned to one core (its
// tables paced up with --cricket-pace, so a game takes seconds), seats two clients at each
// of N paid tables (no backend: development tables start without a session), starts them,
// and has each seat send its sealed number (CricketChoice) at a drawn moment of every
// ball. Each "RPC_ShowResult" is timed as it arrives at each seat; after the games every
// table's record gives the service's own time of each close. Reports, over every ball,
// the time from its close to its result at both seats (the later seat): p50, p99, max,
// and the service's CPU. The record's times are whole milliseconds of the same monotonic
// clock, so a figure may be up to 1 ms high, never low.
#include <sys/resource.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_service.h"
#include "bench_socket.h"
#include "rooms/wire.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

std::atomic<int> gWelcomed{0}, gJoined{0}, gFailed{0}, gRecords{0};
std::atomic<long> gResults{0};
std::atomic<bool> gStopping{false};

using bench::NowNs;

class Seat : public bench::BenchSocket<Seat> {
 public:
  Seat(asio::io_context& io, tcp::endpoint server, int index, int ballClockMs)
      : BenchSocket(io, server),
        index_(index),
        ballClockMs_(ballClockMs),
        draw_(static_cast<unsigned>(index) * 7919u + 1u) {}

  std::string Room() const { return "ct" + std::to_string(index_ / 2); }
  bool Host() const { return index_ % 2 == 0; }

  void Start() {
    const std::string id = std::to_string(index_ + 1);
    Connect(rooms::Hello{rooms::kProtocolVersion, id, "bench", "c|" + id, ""});
  }
  // Posted to the seat's thread: create (host) or join (guest) its table, or start it.
  void Enter() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      if (self->Host()) {
        rooms::CreateRoom c;
        c.name = self->Room();
        c.maxMembers = 2;
        c.flags = 3;
        c.properties = {{"pc", "10", true},
                        {"m", "HandCricketTwoPlayer10", true},
                        {"tk", "private", false},
                        {"seed", std::to_string(self->index_), false}};
        self->Send(c);
      } else {
        self->Send(rooms::JoinRoom{self->Room()});
      }
    });
  }
  void StartTable() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->Send(rooms::SendEvent{174, rooms::Receivers::kAll, false, ""});
    });
  }
  void AskRecord() {
    asio::post(ws_.get_executor(),
               [self = shared_from_this()] { self->Send(rooms::QueryRecord{self->Room()}); });
  }

  std::map<int, std::int64_t> resultAt;  // ball -> when its result arrived (ns)
  std::map<int, std::int64_t> closedAt;  // host: ball -> the service's close (ms)

 private:
  friend class bench::BenchSocket<Seat>;

  static int Ball(const std::string& payload) {
    int b = 0;
    for (char c : payload) {
      if (c < '0' || c > '9') break;
      b = b * 10 + (c - '0');
    }
    return b;
  }
  void OnFrame() {
    const std::int64_t now = NowNs();
    const auto* p = static_cast<const std::uint8_t*>(buf_.cdata().data());
    auto d = rooms::DecodeServer(p, buf_.size());
    if (!d.frame) return;
    if (std::holds_alternative<rooms::Welcome>(*d.frame)) {
      ++gWelcomed;
    } else if (std::holds_alternative<rooms::Joined>(*d.frame)) {
      ++gJoined;
    } else if (auto* c = std::get_if<rooms::CallDelivery>(&*d.frame)) {
      if (c->sender != 0) return;
      const int ball = Ball(c->payload);
      if (c->method == "RPC_ShowResult") {
        resultAt[ball] = now;
        ++gResults;
      } else if (c->method == "RPC_NextBall") {
        // The number at a drawn moment of the ball's first 80%; never a third use (six
        // balls an innings, each number once).
        const int number = (ball + index_) % 6 + 1;
        std::uniform_int_distribution<int> at(0, std::max(1, ballClockMs_ * 8 / 10));
        timer_.expires_after(std::chrono::milliseconds(at(draw_)));
        timer_.async_wait([self = shared_from_this(), ball, number](beast::error_code ec) {
          if (!ec)
            self->Send(rooms::CricketChoice{static_cast<std::uint8_t>(ball),
                                            static_cast<std::uint8_t>(number)});
        });
      }
    } else if (auto* r = std::get_if<rooms::Record>(&*d.frame)) {
      const auto j = nlohmann::json::parse(r->json, nullptr, false);
      if (j.is_object())
        for (const auto& e : j["entries"]) {
          const std::string detail = e.value("detail", "");
          const std::string prefix = "RPC_ShowResult:";
          if (e.value("what", "") == "call" && detail.rfind(prefix, 0) == 0)
            closedAt[Ball(detail.substr(prefix.size()))] = e.value("at", std::int64_t{0});
        }
      ++gRecords;
    } else if (auto* e = std::get_if<rooms::Error>(&*d.frame)) {
      if (e->code != rooms::ErrorCode::kChoiceRefused)
        std::fprintf(stderr, "seat %d: error %d %s\n", index_, static_cast<int>(e->code),
                     e->message.c_str());
    }
  }
  void Fail(const char* what) {
    if (failed_ || gStopping) return;
    failed_ = true;
    ++gFailed;
    std::fprintf(stderr, "seat %d: %s failed\n", index_, what);
  }

  int index_;
  int ballClockMs_;
  std::mt19937 draw_;
  bool failed_ = false;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"cricket_bench: paid hand-cricket tables on ludobrisk-rooms"};
  int tables = 1000;
  int threads = 4;
  int pace = 10;
  std::string program = "ludobrisk-rooms";
  std::string core = "0";
  app.add_option("--tables", tables, "paid two-seat tables")->capture_default_str();
  app.add_option("--threads", threads, "load generator threads")->capture_default_str();
  app.add_option("--pace", pace, "the service's --cricket-pace")->capture_default_str();
  app.add_option("--program", program, "the service program")->capture_default_str();
  app.add_option("--core", core, "core the service is pinned to")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);

  const Child service = StartService(program, core, {"--cricket-pace", std::to_string(pace)});
  if (service.port == 0) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    ios.push_back(std::make_unique<asio::io_context>(1));
    guards.push_back(asio::make_work_guard(*ios.back()));
  }
  for (auto& io : ios) pool.emplace_back([&io] { io->run(); });
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), service.port);
  const int seats = tables * 2;
  const int ballClockMs = 10000 / pace;
  std::vector<std::shared_ptr<Seat>> all;
  for (int i = 0; i < seats; ++i) {
    all.push_back(std::make_shared<Seat>(*ios[static_cast<std::size_t>(i % threads)], endpoint, i,
                                         ballClockMs));
    asio::post(*ios[static_cast<std::size_t>(i % threads)], [s = all.back()] { s->Start(); });
  }
  auto stop = [&](int code) {
    gStopping = true;
    kill(service.pid, SIGTERM);
    waitpid(service.pid, nullptr, 0);
    for (auto& g : guards) g.reset();
    for (auto& io : ios) io->stop();
    for (auto& t : pool) t.join();
    return code;
  };
  if (!WaitFor([&] { return gWelcomed.load() >= seats; }, 60) || gFailed > 0) return stop(1);
  for (auto& s : all)
    if (s->Host()) s->Enter();
  if (!WaitFor([&] { return gJoined.load() >= tables; }, 60)) return stop(1);
  for (auto& s : all)
    if (!s->Host()) s->Enter();
  if (!WaitFor([&] { return gJoined.load() >= seats; }, 60)) return stop(1);
  const long cpuBefore = CpuTicks(service.pid);
  const auto began = std::chrono::steady_clock::now();
  for (auto& s : all)
    if (s->Host()) s->StartTable();
  // Played out once no result arrived for three balls' time.
  long last = -1;
  auto quietSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - began < std::chrono::minutes(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long now = gResults.load();
    if (now != last) {
      last = now;
      quietSince = std::chrono::steady_clock::now();
    } else if (now > 0 && std::chrono::steady_clock::now() - quietSince >
                              std::chrono::milliseconds(3 * ballClockMs + 3000)) {
      break;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const long cpu = CpuTicks(service.pid) - cpuBefore;
  for (auto& s : all)
    if (s->Host()) s->AskRecord();
  WaitFor([&] { return gRecords.load() >= tables; }, 30);

  std::vector<double> bothMs;
  long balls = 0, missing = 0;
  for (int t = 0; t < tables; ++t) {
    Seat& host = *all[static_cast<std::size_t>(2 * t)];
    Seat& guest = *all[static_cast<std::size_t>(2 * t + 1)];
    for (const auto& [ball, atMs] : host.closedAt) {
      ++balls;
      auto a = host.resultAt.find(ball);
      auto b = guest.resultAt.find(ball);
      if (a == host.resultAt.end() || b == guest.resultAt.end()) {
        ++missing;
        continue;
      }
      const double later = static_cast<double>(std::max(a->second, b->second));
      bothMs.push_back((later - static_cast<double>(atMs) * 1e6) / 1e6);
    }
  }
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf(
      "tables=%d balls=%ld missing=%ld pace=%d ball_clock_ms=%d close_to_both_seats_ms p50=%.2f "
      "p99=%.2f max=%.2f service_cpu=%.1f%% over %.1f s\n",
      tables, balls, missing, pace, ballClockMs, Quantile(bothMs, 0.5), Quantile(bothMs, 0.99),
      Quantile(bothMs, 1.0), 100.0 * static_cast<double>(cpu) / ticksPerSecond / wall, wall);
  return stop(missing == 0 && balls > 0 ? 0 : 1);
}
