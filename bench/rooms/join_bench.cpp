// Random joins across room nodes: against a running cluster (scripts/run_cluster.sh
// --no-api --no-app), each of N hosts opens a two-seat room on node k (its own matching
// key) and, once every node's heartbeat has listed the seats, N seekers on the next node
// ask for a random join at once: each is found through Redis, redirected, reconnects to
// the host's node and enters with its ticket. Reports the joins per second (all seekers'
// joins over the time from the first ask to the last Joined) and p50/p99 of one seeker's
// ask to its Joined.
//   join_bench --rooms ws://127.0.0.1:PORT/rooms --nodes 4 --pairs 1000 [--rate 1000]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ludo/sim_net/net_sim_table.h"
#include "match/net/room_client.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Seeker final : match::net::RoomClient::Listener {
  std::unique_ptr<match::net::RoomClient> client;
  Clock::time_point asked{};
  double ms = -1;
  bool noRoom = false;
  void OnJoined(bool, bool) override {
    ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  }
  void OnNoRoom() override { noRoom = true; }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"join_bench: random joins across room nodes through Redis"};
  std::string rooms;
  int nodes = 4;
  int pairs = 1000;
  app.add_option("--rooms", rooms, "the cluster's rooms address (ws://HOST:PORT/rooms)")
      ->required();
  app.add_option("--nodes", nodes, "room nodes r1..rN behind it")->capture_default_str();
  app.add_option("--pairs", pairs, "hosts and seekers")->capture_default_str();
  double rate = 0;
  app.add_option("--rate", rate, "seekers asking per second (0: all at once)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  platform::MainLoop loop;
  platform::IoPump pump(loop);
  std::vector<std::unique_ptr<match::net::RoomClient>> hosts;
  std::vector<std::unique_ptr<Seeker>> seekers;
  auto key = [](int i) {
    return match::net::RoomProps{{"m", "bench-" + std::to_string(i), false}, {"tk", "menu", false}};
  };
  for (int i = 0; i < pairs; ++i) {
    const int node = i % nodes;
    hosts.push_back(std::make_unique<match::net::RoomClient>(pump));
    hosts.back()->Connect(rooms + "/r" + std::to_string(node + 1),
                          ludo::SimIdentity("Host|h" + std::to_string(i)));
    seekers.push_back(std::make_unique<Seeker>());
    Seeker& s = *seekers.back();
    s.client = std::make_unique<match::net::RoomClient>(pump);
    s.client->AddListener(&s);
    s.client->Connect(rooms + "/r" + std::to_string((node + 1) % nodes + 1),
                      ludo::SimIdentity("Seeker|s" + std::to_string(i)));
  }
  auto settled = [&] {
    for (auto& h : hosts)
      if (!h->Settled()) return false;
    for (auto& s : seekers)
      if (!s->client->Settled()) return false;
    return true;
  };
  if (!ludo::PumpRoomsUntil(pump, loop, settled, 60)) {
    std::fprintf(stderr, "not every client was welcomed\n");
    return 1;
  }
  for (int i = 0; i < pairs; ++i) {
    match::net::CreateOptions o;
    o.maxMembers = 2;
    o.props = key(i);
    hosts[static_cast<std::size_t>(i)]->CreateRoom(o);
  }
  if (!ludo::PumpRoomsUntil(
          pump, loop,
          [&] {
            return std::all_of(hosts.begin(), hosts.end(), [](auto& h) { return h->InRoom(); });
          },
          60)) {
    std::fprintf(stderr, "not every host has its room\n");
    return 1;
  }
  // Two heartbeats (a fifth of the 5 s time-to-live each): every seat is listed.
  ludo::PumpRoomsUntil(
      pump, loop, [] { return false; }, 2.5);
  const auto start = Clock::now();
  for (int i = 0; i < pairs; ++i) {
    if (rate > 0) {
      const auto at = start + std::chrono::microseconds(static_cast<long>(1e6 * i / rate));
      ludo::PumpRoomsUntil(
          pump, loop, [&] { return Clock::now() >= at; }, 60);
    }
    Seeker& s = *seekers[static_cast<std::size_t>(i)];
    s.asked = Clock::now();
    s.client->JoinRandom(key(i));
  }
  ludo::PumpRoomsUntil(
      pump, loop,
      [&] {
        return std::all_of(seekers.begin(), seekers.end(),
                           [](auto& s) { return s->ms >= 0 || s->noRoom; });
      },
      120);
  std::vector<double> ms;
  int missed = 0;
  double last = 0;
  for (auto& s : seekers) {
    if (s->ms < 0) {
      ++missed;
      continue;
    }
    ms.push_back(s->ms);
    last =
        std::max(last, std::chrono::duration<double, std::milli>(s->asked - start).count() + s->ms);
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&ms](double p) {
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))];
  };
  std::printf("pairs %d  nodes %d  joined %zu  missed %d  joins/s %.0f  p50 %.1f ms  p99 %.1f ms\n",
              pairs, nodes, ms.size(), missed, last > 0 ? 1000.0 * ms.size() / last : 0.0,
              pct(0.50), pct(0.99));
  return missed == 0 ? 0 : 1;
}
