// Load generator for ludobrisk-rooms. Starts the service as a child process pinned
// to one core, connects N clients in rooms of four, and has every client send a
// 40-byte event to all members of its room every 250 ms. Reports deliveries per
// second, the latency from send to delivery (p50, p99), the service's CPU use and
// its memory per idle connection. The send time travels in the payload; the
// monotonic clock is shared by processes on one machine. Each generator thread runs
// its own io_context and counts into its own histogram, so the generator does not
// contend with itself and is not what limits the figures.
//
// --mode rss instead plays every room to the middle of a game (a number of short events
// per room, kept by the service in every member's window and the room's replay), then
// adds idle connections (a hello, nothing more) from a helper process, and reports the
// service's resident memory at each step.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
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

using bench::NowNs;

// Latency histogram in 10 µs buckets up to 2 s, one per generator thread (only that
// thread adds to it; relaxed atomics let the main thread read it meanwhile).
constexpr std::size_t kBuckets = 200'000;
struct Stats {
  // Sized on construction because atomics cannot be moved, so the vector could not grow later. At
  // 8 bytes a bucket this takes 1.6 MB per thread.
  std::vector<std::atomic<std::uint64_t>> histogram =
      std::vector<std::atomic<std::uint64_t>>(kBuckets);
  std::atomic<std::uint64_t> delivered{0};
};
// main fills this before it starts a thread or a client and leaves it alone afterwards, so reading
// the vector needs no lock. The clients keep references to the Stats, whose addresses are stable
// behind the pointers.
std::vector<std::unique_ptr<Stats>> gStats;
// True only during the measured window; events that arrive outside it are dropped from the
// figures.
std::atomic<bool> gMeasuring{false};
// Counts Welcome and Joined frames together, and main waits on the sum. With 200 clients it
// reaches 200 after the hellos, 250 once the creators are in their rooms and 400 when everyone is.
std::atomic<int> gReady{0};
std::atomic<int> gFailed{0};
std::atomic<bool> gStopping{false};  // the run is over: closed connections are expected

std::uint64_t Delivered() {
  std::uint64_t n = 0;
  for (const auto& s : gStats) n += s->delivered.load(std::memory_order_relaxed);
  return n;
}

// Walks the merged buckets until the running count passes q * total, then returns that bucket's
// lower edge. With 1000 deliveries and q = 0.99 it stops where the count first exceeds 990; bucket
// 250 gives 2.5 ms. Without deliveries the result is 0.
double Percentile(double q) {
  std::vector<std::uint64_t> merged(kBuckets);
  std::uint64_t total = 0;
  for (const auto& s : gStats)
    for (std::size_t i = 0; i < kBuckets; ++i) {
      merged[i] += s->histogram[i].load(std::memory_order_relaxed);
      total += s->histogram[i].load(std::memory_order_relaxed);
    }
  if (total == 0) return 0;
  const auto want = static_cast<std::uint64_t>(q * static_cast<double>(total));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kBuckets; ++i) {
    seen += merged[i];
    if (seen > want) return static_cast<double>(i) * 0.01;  // ms
  }
  return static_cast<double>(kBuckets) * 0.01;
}

// One thread per io_context.
class BenchClient : public bench::BenchSocket<BenchClient> {
 public:
  BenchClient(asio::io_context& io, Stats& stats, tcp::endpoint server, int index)
      : BenchSocket(io, server), stats_(stats), index_(index) {}

  void Start() {
    Connect(rooms::Hello{rooms::kProtocolVersion, std::to_string(index_ + 1), "bench",
                         "b|" + std::to_string(index_ + 1), ""});
  }

  // After every client said hello: the first of each four creates, the others join.
  void EnterRoom() {
    // main calls this from its own thread, so the work is posted to the io_context's thread, where
    // queue_ is used.
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      const std::string name = "bench" + std::to_string(self->index_ / 4);
      // Clients 4 to 7 share the room "bench1": client 4 creates it and the other three join by
      // name, so the room has to exist before they ask.
      if (self->index_ % 4 == 0) {
        rooms::CreateRoom c;
        c.name = name;
        c.maxMembers = 4;
        self->Send(c);
      } else {
        self->Send(rooms::JoinRoom{name});
      }
    });
  }

  void StartSending(std::int64_t offsetMs) {
    timer_.expires_after(std::chrono::milliseconds(offsetMs));
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Tick();
    });
  }

  bool welcomed = false;
  bool joined = false;
  int remaining = -1;            // events still to send; -1: no end
  std::size_t payloadSize = 40;  // at least the 8 bytes of the send time
  int intervalMs = 250;

 private:
  friend class bench::BenchSocket<BenchClient>;

  void Tick() {
    if (remaining == 0) return;
    if (remaining > 0) --remaining;
    std::string payload(payloadSize, 'x');
    const std::int64_t now = NowNs();
    std::memcpy(payload.data(), &now, sizeof now);
    Send(rooms::SendEvent{1, rooms::Receivers::kAll, false, payload});
    next_ += std::chrono::milliseconds(intervalMs);
    if (next_ < std::chrono::steady_clock::now()) next_ = std::chrono::steady_clock::now();
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Tick();
    });
  }

  void OnFrame() {
    const auto* p = static_cast<const std::uint8_t*>(buf_.cdata().data());
    const std::size_t n = buf_.size();
    if (n == 0) return;
    if (p[0] == static_cast<std::uint8_t>(rooms::ServerType::kEvent) && n >= 6 + 8) {
      // Event: type, u16 sender, u8 code, u16 length, payload.
      std::int64_t sent = 0;
      std::memcpy(&sent, p + 6, sizeof sent);
      if (gMeasuring.load(std::memory_order_relaxed)) {
        const std::int64_t us = (NowNs() - sent) / 1000;
        const std::size_t bucket =
            std::min<std::size_t>(static_cast<std::size_t>(us / 10), kBuckets - 1);
        stats_.histogram[bucket].fetch_add(1, std::memory_order_relaxed);
        stats_.delivered.fetch_add(1, std::memory_order_relaxed);
      }
      return;
    }
    auto d = rooms::DecodeServer(p, n);
    if (!d.frame) return;
    if (std::holds_alternative<rooms::Welcome>(*d.frame)) {
      welcomed = true;
      ++gReady;
    } else if (std::holds_alternative<rooms::Joined>(*d.frame)) {
      joined = true;
      ++gReady;
    } else if (auto* e = std::get_if<rooms::Error>(&*d.frame)) {
      std::fprintf(stderr, "client %d: error %d %s\n", index_, static_cast<int>(e->code),
                   e->message.c_str());
    }
  }
  void Fail(const char* what) {
    if (failed_ || gStopping) return;
    failed_ = true;
    ++gFailed;
    std::fprintf(stderr, "client %d: %s failed\n", index_, what);
  }

  Stats& stats_;
  int index_;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
  bool failed_ = false;
};

// A process of its own for the idle connections (each process may hold only so many
// descriptors): forked before any socket or thread, it connects `count` clients once told
// to, answers with one byte when they all said hello (0 when some did not), and holds them
// until it is killed.
struct IdleHelper {
  pid_t pid = -1;
  int go = -1;    // the parent writes a byte here
  int done = -1;  // and reads one from here
};

IdleHelper ForkIdleHelper(unsigned short port, int count, int firstIndex) {
  int toChild[2];
  int toParent[2];
  if (pipe(toChild) != 0 || pipe(toParent) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(toChild[1]);
    close(toParent[0]);
    char byte = 0;
    if (read(toChild[0], &byte, 1) != 1) _exit(1);
    asio::io_context io(1);
    gStats.push_back(std::make_unique<Stats>());
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    std::vector<std::shared_ptr<BenchClient>> idle;
    std::thread runner([&io] {
      auto guard = asio::make_work_guard(io);
      io.run();
    });
    for (int i = 0; i < count; ++i) {
      idle.push_back(std::make_shared<BenchClient>(io, *gStats[0], endpoint, firstIndex + i));
      asio::post(io, [c = idle.back()] { c->Start(); });
      if (i % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool all = WaitFor([&] { return gReady.load() + gFailed.load() >= count; }, 120);
    byte = all && gFailed == 0 ? 1 : 0;
    if (write(toParent[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(toChild[0]);
  close(toParent[1]);
  return IdleHelper{pid, toChild[1], toParent[0]};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rooms_bench: load on ludobrisk-rooms"};
  int clients = 200;
  int seconds = 10;
  int threads = 8;
  std::string program = "ludobrisk-rooms";
  std::string core = "0";
  app.add_option("--clients", clients, "clients, in rooms of four")->capture_default_str();
  app.add_option("--seconds", seconds, "measured time")->capture_default_str();
  app.add_option("--threads", threads, "load generator threads")->capture_default_str();
  app.add_option("--program", program, "the service program")->capture_default_str();
  app.add_option("--core", core,
                 "core the service is pinned to; with --nodes, a comma list (node n on the n-th)")
      ->capture_default_str();
  int nodes = 1;
  app.add_option("--nodes", nodes,
                 "relay: services started side by side, each room's four clients on one of "
                 "them (rooms spread in turn), as room nodes of a cluster without a proxy")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  bool spin = false;
  app.add_flag("--spin", spin,
               "generator threads poll instead of sleeping: on loopback the sender wakes the "
               "receiving thread, so a sleeping generator bills the service for its wake-ups");
  std::string mode = "relay";
  int gameEvents = 200;
  int idleCount = 10000;
  std::string keptMemoryMib;
  app.add_option("--mode", mode,
                 "relay: throughput and latency; rss: memory with rooms mid-game and idle "
                 "connections")
      ->check(CLI::IsMember({"relay", "rss"}))
      ->capture_default_str();
  app.add_option("--game-events", gameEvents,
                 "rss: events each room relays before it is measured (16-byte payloads, to all)")
      ->capture_default_str();
  app.add_option("--idle", idleCount, "rss: idle connections added after the games")
      ->capture_default_str();
  app.add_option("--kept-memory-mib", keptMemoryMib, "passed to the service (its default if none)");
  CLI11_PARSE(app, argc, argv);
  clients = (clients + 3) / 4 * 4;
  const bool rss = mode == "rss";

  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  setrlimit(RLIMIT_NOFILE, &lim);

  if (rss && nodes != 1) {
    std::fprintf(stderr, "--mode rss measures one service: no --nodes\n");
    return 2;
  }
  std::vector<std::string> cores;
  for (std::size_t at = 0; at <= core.size();) {
    const auto comma = std::min(core.find(',', at), core.size());
    cores.push_back(core.substr(at, comma - at));
    at = comma + 1;
  }
  std::vector<std::string> extra;
  if (!keptMemoryMib.empty()) extra = {"--kept-memory-mib", keptMemoryMib};
  std::vector<Child> services;
  for (int n = 0; n < nodes; ++n) {
    services.push_back(
        StartService(program, cores[static_cast<std::size_t>(n) % cores.size()], extra));
    if (services.back().port == 0) {
      std::fprintf(stderr, "service %d did not start\n", n);
      for (auto& s : services)
        if (s.pid > 0) kill(s.pid, SIGTERM);
      return 1;
    }
  }
  const Child& service = services[0];
  auto cpuTicks = [&services] {
    long sum = 0;
    for (const auto& s : services) sum += CpuTicks(s.pid);
    return sum;
  };
  auto rssKb = [&services] {
    long sum = 0;
    for (const auto& s : services) sum += RssKb(s.pid);
    return sum;
  };
  // Forked before any thread or socket of this process exists.
  const IdleHelper helper = rss ? ForkIdleHelper(service.port, idleCount, 1'000'000) : IdleHelper{};
  const long rssBefore = rssKb();
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    ios.push_back(std::make_unique<asio::io_context>(1));
    gStats.push_back(std::make_unique<Stats>());
    guards.push_back(asio::make_work_guard(*ios.back()));
  }
  for (auto& io : ios)
    pool.emplace_back([&io, spin] {
      if (!spin) {
        io->run();
        return;
      }
      while (!io->stopped()) io->poll();
    });
  std::vector<tcp::endpoint> endpoints;
  for (const auto& s : services)
    endpoints.emplace_back(asio::ip::make_address("127.0.0.1"), s.port);
  std::vector<std::shared_ptr<BenchClient>> all;
  for (int i = 0; i < clients; ++i) {
    const auto t = static_cast<std::size_t>(i % threads);
    const auto& endpoint = endpoints[static_cast<std::size_t>(i / 4) % endpoints.size()];
    all.push_back(std::make_shared<BenchClient>(*ios[t], *gStats[t], endpoint, i));
    all.back()->Start();
    if (i % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int code = 0;
  if (!WaitFor([&] { return gReady.load() + gFailed.load() >= clients; }, 60) || gFailed > 0) {
    std::fprintf(stderr, "only %d of %d clients said hello\n", gReady.load(), clients);
    code = 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rssIdle = rssKb();
  if (code == 0) {
    for (int i = 0; i < clients; i += 4) all[static_cast<std::size_t>(i)]->EnterRoom();
    WaitFor([&] { return gReady.load() >= clients + clients / 4; }, 60);
    for (int i = 0; i < clients; ++i)
      if (i % 4 != 0) all[static_cast<std::size_t>(i)]->EnterRoom();
    if (!WaitFor([&] { return gReady.load() >= 2 * clients; }, 60)) {
      std::fprintf(stderr, "only %d of %d clients in rooms\n", gReady.load() - clients, clients);
      code = 1;
    }
  }
  if (code == 0 && rss) {
    const long rssRooms = RssKb(service.pid);
    // Each member sends its share of the game's events, one every 500 ms: slow enough that
    // no send queue is still full when the memory is read.
    const int each = (gameEvents + 3) / 4;
    for (auto& c : all) {
      c->remaining = each;
      c->payloadSize = 16;
      c->intervalMs = 500;
    }
    std::mt19937 rng(7);
    for (auto& c : all) c->StartSending(std::uniform_int_distribution<int>(0, 499)(rng));
    std::this_thread::sleep_for(std::chrono::milliseconds(500LL * each + 5000));
    const long rssGame = RssKb(service.pid);
    char byte = 1;
    if (write(helper.go, &byte, 1) != 1 || read(helper.done, &byte, 1) != 1 || byte != 1) {
      std::fprintf(stderr, "the idle connections did not all say hello\n");
      code = 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssIdleToo = RssKb(service.pid);
    auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf(
        "rooms %d of four, %d events each, then %d idle connections: service RSS %.1f MiB at "
        "start, %.1f MiB with the rooms, %.1f MiB mid-game (the game %.1f KiB a room), %.1f MiB "
        "with the idle connections (%.2f KiB each)  failed %d\n",
        clients / 4, each * 4, idleCount, mib(rssBefore), mib(rssRooms), mib(rssGame),
        static_cast<double>(rssGame - rssRooms) / (clients / 4.0), mib(rssIdleToo),
        static_cast<double>(rssIdleToo - rssGame) / idleCount, gFailed.load());
  }
  if (helper.pid > 0) {
    kill(helper.pid, SIGKILL);
    waitpid(helper.pid, nullptr, 0);
  }
  if (code == 0 && !rss) {
    std::mt19937 rng(7);
    for (auto& c : all) c->StartSending(std::uniform_int_distribution<int>(0, 249)(rng));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // warm-up
    const long cpu0 = cpuTicks();
    const auto t0 = std::chrono::steady_clock::now();
    gMeasuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    gMeasuring = false;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long cpu1 = cpuTicks();
    const double cpuPct = 100.0 * static_cast<double>(cpu1 - cpu0) /
                          static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
    const double expected = clients * 4.0 * 4.0;  // 4 sends/s, 4 receivers each
    std::printf(
        "clients %5d  nodes %d  deliveries/s %8.0f (of %8.0f offered)  p50 %6.2f ms  p99 %7.2f "
        "ms  service CPU %5.1f%% (all nodes)  idle connection %5.1f KiB  failed %d\n",
        clients, nodes, static_cast<double>(Delivered()) / elapsed, expected, Percentile(0.50),
        Percentile(0.99), cpuPct,
        static_cast<double>(rssIdle - rssBefore) / static_cast<double>(clients), gFailed.load());
  }
  gStopping = true;
  for (const auto& s : services) {
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
  }
  guards.clear();
  for (auto& io : ios) io->stop();
  for (auto& t : pool) t.join();
  return code;
}
