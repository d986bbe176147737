// ludobrisk-rooms: the room service as a program. The first line on standard
// output is "listening on ADDR:PORT" so scripts can read the chosen port.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/forwarded.h"
#include "common/http_server.h"
#include "rooms/game_backend.h"
#include "rooms/redis_directory.h"
#include "rooms/seat_ticket.h"
#include "rooms/server.h"
#include "rooms/token_checker.h"

int main(int argc, char** argv) {
  CLI::App app{"ludobrisk-rooms: the real-time room service (lobby, rooms, events, calls)"};
  std::string listen = "127.0.0.1:0";
  std::string api;
  std::size_t perAddress = 64;
  std::size_t roomsPerAddress = 16;
  std::size_t keptMemoryMib = rooms::Limits{}.keptMemoryBytes >> 20;
  app.add_option("--listen", listen, "ADDR:PORT to listen on; port 0 picks a free one")
      ->capture_default_str();
  app.add_option("--api", api,
                 "base URL of the backend that checks session tokens (with the key in "
                 "LUDOBRISK_SERVICE_KEY); without it every token is accepted (development only)");
  app.add_option("--connections-per-address", perAddress, "most connections from one address")
      ->capture_default_str();
  app.add_option("--rooms-per-address", roomsPerAddress, "most live rooms created from one address")
      ->capture_default_str();
  app.add_option("--kept-memory-mib", keptMemoryMib,
                 "memory for every member's kept frames and every room's replay together; past "
                 "it the away members' windows go first")
      ->capture_default_str()
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20));
  int cricketPace = 1;
  app.add_option("--cricket-pace", cricketPace,
                 "paid hand-cricket tables run their toss, ball clock and pauses this many times "
                 "faster (tests and tools only)")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  std::string redis;
  std::string node;
  std::string publicPath;
  std::int64_t clusterTtlMs = 5000;
  app.add_option("--redis", redis,
                 "Redis of the cluster (redis://HOST:PORT or unix:PATH); without it the node "
                 "serves alone. Needs --node and LUDOBRISK_CLUSTER_SECRET");
  app.add_option("--node", node, "this node's name in the cluster (letters, digits, - and _)");
  app.add_option("--public", publicPath,
                 "where clients reach this node: a path on the proxy's address (/rooms/NAME) or "
                 "a ws:// address; without it, the address it listens on");
  app.add_option("--cluster-ttl-ms", clusterTtlMs,
                 "how long the cluster keeps this node's entries without a heartbeat")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{500}, std::int64_t{600'000}));
  std::string trusted;
  app.add_option("--trusted-proxy", trusted,
                 "ADDR[,ADDR...]: proxies whose X-Forwarded-For names the client (for the "
                 "per-address limits); without it the socket's peer is the client");
  CLI11_PARSE(app, argc, argv);
  // Standard output carries only the listening line; the log goes to standard error.
  spdlog::set_default_logger(spdlog::stderr_color_mt("rooms"));

  const auto colon = listen.rfind(':');
  rooms::ServerOptions options;
  try {
    if (colon == std::string::npos) throw std::invalid_argument("no port");
    options.address = listen.substr(0, colon);
    if (options.address.size() > 2 && options.address.front() == '[')
      options.address = options.address.substr(1, options.address.size() - 2);
    const int port = std::stoi(listen.substr(colon + 1));
    if (port < 0 || port > 65535) throw std::out_of_range("port");
    options.port = static_cast<unsigned short>(port);
  } catch (const std::exception&) {
    std::cerr << "--listen wants ADDR:PORT, got " << listen << "\n";
    return 2;
  }
  std::string badProxy;
  if (!svc::ParseTrustedProxies(trusted, &options.trustedProxies, &badProxy)) {
    std::cerr << "--trusted-proxy: " << badProxy << " is not an IP address\n";
    return 2;
  }
  options.limits.connectionsPerAddress = perAddress;
  options.limits.roomsPerAddress = roomsPerAddress;
  options.limits.keptMemoryBytes = keptMemoryMib << 20;
  options.limits.cricketPace = cricketPace;
  if (cricketPace > 1) {
    // The time rules run often enough for the faster balls.
    options.tickMs = std::max<std::int64_t>(5, options.tickMs / cricketPace);
    spdlog::warn("rooms: paid hand-cricket tables run {} times faster (not for real play)",
                 cricketPace);
  }

  // The backend's token checks and game sessions are service calls; the key comes only from
  // the environment.
  const char* serviceKey = std::getenv("LUDOBRISK_SERVICE_KEY");
  const bool keyed = serviceKey != nullptr && *serviceKey != '\0';
  std::unique_ptr<rooms::TokenChecker> tokens;
  if (api.empty()) {
    spdlog::warn("rooms: no --api given: development mode, every token is accepted");
    tokens = std::make_unique<rooms::AcceptAnyToken>();
  } else if (!keyed) {
    std::cerr << "--api needs LUDOBRISK_SERVICE_KEY: the backend checks tokens only for the "
                 "room service\n";
    return 2;
  } else {
    tokens = rooms::MakeBackendTokenChecker(api, serviceKey);
  }

  // Paid tables need the backend's game sessions.
  std::unique_ptr<rooms::GameBackend> games;
  if (keyed && !api.empty()) {
    games = rooms::MakeHttpGameBackend(api, serviceKey);
    options.games = games.get();
  } else {
    spdlog::warn("rooms: no --api: paid tables start without a game session (development only)");
  }

  // One descriptor per client: take all the system allows this process.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // A write to a Redis connection that broke would end the process with SIGPIPE: it is an
  // error to handle (the node serves on and connects again), not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  boost::asio::io_context io(1);
  // A node of a cluster: its lookups and heartbeat go through Redis; the seat tickets it
  // issues and takes are signed with the cluster's secret from the environment.
  std::unique_ptr<rooms::RedisDirectory> directory;
  std::unique_ptr<rooms::SeatTickets> tickets;
  if (!redis.empty()) {
    const char* secret = std::getenv("LUDOBRISK_CLUSTER_SECRET");
    if (!rooms::UsableNodeName(node)) {
      std::cerr << "--redis needs --node NAME (letters, digits, - and _, at most 32)\n";
      return 2;
    }
    if (!publicPath.empty() && !rooms::UsablePublicPath(publicPath)) {
      std::cerr << "--public wants a path (/rooms/NAME) or a ws://HOST:PORT/ address\n";
      return 2;
    }
    if (secret == nullptr || std::strlen(secret) < 32) {
      std::cerr << "--redis needs LUDOBRISK_CLUSTER_SECRET (at least 32 characters), the "
                   "same on every node\n";
      return 2;
    }
    rooms::RedisOptions ro;
    ro.url = redis;
    ro.node = node;
    ro.path = publicPath;
    ro.ttlMs = clusterTtlMs;
    ro.heartbeatMs = std::max<std::int64_t>(100, clusterTtlMs / 5);
    directory = std::make_unique<rooms::RedisDirectory>(io, ro);
    tickets = std::make_unique<rooms::SeatTickets>(secret);
    options.cluster = directory.get();
    options.tickets = tickets.get();
  }
  rooms::SteadyClock clock;
  rooms::Server server(io, *tokens, options, clock);
  if (!server.Start()) return 1;
  if (directory) {
    // Without a proxy in front, clients reach the node where it listens.
    if (publicPath.empty())
      directory->SetPublicPath("ws://" + options.address + ":" + std::to_string(server.Port()) +
                               "/");
    std::string why;
    if (!directory->Start(&why)) {
      std::cerr << "ludobrisk-rooms: " << why << "\n";
      return 1;
    }
    spdlog::info("rooms: node {} of the cluster at {}", node, redis);
  }
  std::printf("listening on %s:%u\n", options.address.c_str(), server.Port());
  std::fflush(stdout);

  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) {
    if (directory) directory->Stop();
    server.Stop();
    io.stop();
  });
  svc::RunServing(io);
  if (directory) directory->Stop();
  // Its pool may still post answers: finish it while the strand it posts to exists.
  games.reset();
  return 0;
}
