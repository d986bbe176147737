// Deposits credited from signed provider notices, end to end over HTTP: the service
// in-process on a loopback port (one request thread, SQLite in a temporary folder,
// LB_BENCH_SQLITE_SYNC=normal for the faster, less durable commit; or PostgreSQL when
// LB_BENCH_DATABASE holds a URL, with LB_BENCH_THREADS request threads, default 4, as a
// single writer does not bind it), 64 client threads each on
// its own keep-alive connection posting one signed notice after another for orders made
// beforehand. items/s counts notices answered "credited" (each one durable transaction: the
// order decided and its movement); p50/p99 are each notice's round trip in milliseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/api_service.h"
#include "api/seed_data.h"
#include "api/store.h"
#include "api/token.h"
#include "api/wallet_crypto.h"
#include "common/http_call.h"
#include "common/http_server.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr int kConnections = 64;
constexpr int kOrders = 400'000;  // more than any run credits
constexpr const char* kSecret = "bench-payment-secret-0123456789abcdef";

class NullGateway : public api::SmsGateway {
 public:
  bool Send(const std::string&, const std::string&) override { return true; }
};

struct Rig {
  std::unique_ptr<api::Store> store;
  std::unique_ptr<api::ApiService> service;
  boost::asio::io_context ioc;
  std::unique_ptr<svc::HttpServer> server;
  int threads = 1;
  std::vector<std::thread> pool;
  unsigned short port = 0;
  std::vector<std::string> orders;
};

Rig& SharedRig() {
  static Rig* rig = [] {
    api::InitCrypto();
    auto* r = new Rig;
    const char* url = std::getenv("LB_BENCH_DATABASE");
    if (url != nullptr && *url != '\0') {
      std::string u = url;
      r->store = std::make_unique<api::Store>([u] { return api::OpenPostgres(u); });
      const char* threads = std::getenv("LB_BENCH_THREADS");
      r->threads = threads != nullptr ? std::clamp(std::atoi(threads), 1, 64) : 4;
    } else {
      std::string dir =
          std::filesystem::temp_directory_path() / ("lbnotice-" + std::to_string(getpid()));
      std::filesystem::create_directories(dir);
      std::string path = dir + "/bench.sqlite3";
      const char* sync = std::getenv("LB_BENCH_SQLITE_SYNC");
      bool full = sync == nullptr || std::string(sync) != "normal";
      r->store = std::make_unique<api::Store>([path, full] { return api::OpenSqlite(path, full); });
    }
    // As many players as connections, the orders dealt round: one player's deposits all at once
    // would queue on that one balance, which is not how deposits arrive.
    std::vector<int64_t> players;
    for (int i = 0; i < kConnections; ++i) {
      const std::string mobile = std::to_string(9876500000LL + i);
      players.push_back(*r->store->CreatePlayer({mobile, "Bench", "", "", std::nullopt}, 0, 0,
                                                api::HashSecret(mobile), 0, "", 0));
    }
    {
      // The orders in one transaction: making them is not what is measured.
      auto db = r->store->Pool().Acquire();
      api::InTransaction(*db, true, [&] {
        for (int i = 0; i < kOrders; ++i) {
          std::string id = api::NewToken().substr(0, 32);
          db->Query(
              "INSERT INTO payment_orders(order_id, player_id, amount, status, created_at)"
              " VALUES ($1, CAST($2 AS BIGINT), 100, 'pending', 0)",
              {id, std::to_string(players[static_cast<size_t>(i % kConnections)])});
          r->orders.push_back(std::move(id));
        }
      });
    }
    std::string error;
    auto seed = api::SeedData::FromJson(
        nlohmann::json::parse(R"({"app_version":"1.0","website_url":"https://x.test/","stakes":[10],
          "bots":[],"banners":[]})"),
        &error);
    api::ApiSettings settings;
    settings.payment_secret = kSecret;
    settings.http.per_address = 256;
    r->service = std::make_unique<api::ApiService>(
        *r->store, *seed, settings, std::make_unique<NullGateway>(),
        std::make_unique<NullGateway>(), [] { return static_cast<int64_t>(std::time(nullptr)); });
    r->server = std::make_unique<svc::HttpServer>(
        r->ioc, settings.http,
        [r](svc::HttpRequest q, svc::HttpReply reply) { r->service->Handle(std::move(q), reply); });
    if (!r->server->Listen("127.0.0.1", 0, &error)) std::abort();
    r->port = r->server->LocalPort();
    for (int i = 0; i < r->threads; ++i) r->pool.emplace_back([r] { r->ioc.run(); });
    return r;
  }();
  return *rig;
}

std::atomic<size_t> g_next{0};
std::mutex g_mutex;
std::vector<double> g_ms;

void BM_SignedNoticesCredited(benchmark::State& state) {
  Rig& rig = SharedRig();
  boost::asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), rig.port));
  std::vector<double> local;
  beast::flat_buffer buffer;
  for (auto _ : state) {
    const size_t n = g_next++;
    if (n >= rig.orders.size()) {
      state.SkipWithError("out of orders");
      break;
    }
    const std::string& order = rig.orders[n];
    const std::string pid = "bench_" + std::to_string(getpid()) + "_" + std::to_string(n);
    const std::string time = std::to_string(std::time(nullptr));
    http::request<http::string_body> req{http::verb::post, "/api/payment/notify", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    req.body() = svc::UrlEncode(
        {{"order_id", order},
         {"payment_id", pid},
         {"amount", "100"},
         {"status", "paid"},
         {"time", time},
         {"signature", api::SignHex(kSecret, api::NoticeText(order, pid, "100", "paid", time))}});
    req.prepare_payload();
    const auto start = std::chrono::steady_clock::now();
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    local.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (res.result_int() != 200 || res.body().find("credited") == std::string::npos) {
      state.SkipWithError(("notice refused: " + res.body()).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  std::lock_guard lock(g_mutex);
  g_ms.insert(g_ms.end(), local.begin(), local.end());
}

BENCHMARK(BM_SignedNoticesCredited)->Threads(kConnections)->UseRealTime()->MinTime(3.0);

struct Report {
  ~Report() {
    std::lock_guard lock(g_mutex);
    if (g_ms.empty()) return;
    std::sort(g_ms.begin(), g_ms.end());
    auto at = [](double q) {
      return g_ms[std::min(g_ms.size() - 1,
                           static_cast<size_t>(q * static_cast<double>(g_ms.size())))];
    };
    std::printf("notice round trip over %zu notices: p50 %.2f ms, p99 %.2f ms\n", g_ms.size(),
                at(0.50), at(0.99));
  }
} g_report;

}  // namespace
