#include "net_device.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "cricket/hand_cricket_game.h"
#include "match/net/net_table_channel.h"
#include "match/net/room_client.h"
#include "match/net/room_pump.h"
#include "platform/preference_store.h"
#include "platform/web_socket.h"

namespace cricket_sim {
namespace {

constexpr int kStartEvent = 174;

int Stop(const std::string& why) {
  std::fprintf(stderr, "cricket-sim: %s\n", why.c_str());
  return 1;
}

// The player's identity: a signed-in store's, or a stand-in by device.
bool Identity(const NetDevice& d, match::net::RoomClient::Identity* id) {
  if (d.store.empty()) {
    *id = match::net::SimIdentity(d.device == 0 ? "Asha|2001" : "Ravi|2002");
    return true;
  }
  const platform::PreferenceStore prefs(d.store);
  id->playerId = prefs.GetString("PID");
  id->token = prefs.GetString("session_token");
  std::string name = prefs.GetString("g_name", "Player");
  if (name.empty() || name.find('|') != std::string::npos) name = "Player";
  id->nickname = name + "|" + id->playerId;
  return !id->playerId.empty() && !id->token.empty();
}

}  // namespace

int PlayNetDevice(const NetDevice& d, cricket::CricketGameLog* log) {
  using Clock = std::chrono::steady_clock;
  using match::net::PumpRoomsUntil;
  platform::MainLoop loop;
  platform::IoPump pump(loop);
  match::net::RoomClient client(pump);
  match::net::NetTableChannel channel(loop, client);
  match::net::RoomClient::Identity me;
  if (!Identity(d, &me)) return Stop("no signed-in player in " + d.store);
  client.Connect(d.url, me);
  if (!PumpRoomsUntil(pump, loop, [&] { return client.Settled(); }))
    return Stop("the room service at " + d.url + " did not welcome this device");
  if (d.resume) {
    // The seat and the game so far; the game plays it when it starts.
    client.ResumeRoom(d.room);
    PumpRoomsUntil(pump, loop, [&] { return client.Settled(); });
  } else {
    // The creator may not have made the room yet (nor, in a cluster, reported it to the
    // other nodes): ask again every 200 ms, for up to 30 s.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!client.InRoom() && Clock::now() < giveUp) {
      const std::string key = "HandCricketTwoPlayer" + std::to_string(d.fee);
      const std::string kind = d.random ? "menu" : "private";
      if (d.device == 0) {
        match::net::CreateOptions o;
        o.name = d.room;
        o.maxMembers = 2;
        o.memberTtlMs = d.memberTtlMs;
        o.props = {{"m", key, true}, {"tk", kind, false}, {"seed", std::to_string(d.seed), false}};
        if (d.fee > 0) o.props.push_back({"pc", std::to_string(d.fee), true});
        client.CreateRoom(o);
      } else if (d.random) {
        // Whichever open table of this kind and stake the cluster has (none yet: ask again).
        client.JoinRandom({{"m", key, true}, {"tk", kind, false}});
      } else {
        client.JoinRoom(d.room);
      }
      PumpRoomsUntil(pump, loop, [&] { return client.Settled(); });
      const auto next = Clock::now() + std::chrono::milliseconds(200);
      while (!client.InRoom() && Clock::now() < next) pump.WaitForActivity(20);
    }
  }
  if (!client.InRoom()) return Stop("cannot enter room " + d.room);
  if (!PumpRoomsUntil(
          pump, loop, [&] { return client.Members().size() == 2; }, 60))
    return Stop("the other device did not come to room " + d.room);

  cricket::CricketConfig config;
  config.me = {me.playerId, "Me", false};
  for (const auto& [number, m] : client.Members())
    if (number != client.LocalMember())
      config.opponent = {match::IdOfNickname(m.nickname), "Opponent", false};
  config.tableSeed = d.seed;
  cricket::CricketSimPerson person(loop, d.habits, d.seed * 7919 + static_cast<unsigned>(d.device));
  person.game = std::make_unique<cricket::HandCricketGame>(loop, config, person, &channel);
  cricket::HandCricketGame& game = *person.game;
  if (log != nullptr) game.SetRecorder(log);
  // The creator starts the table once both are in (at a paid table the service then opens
  // its session, charging each seat, and tosses).
  if (d.device == 0 && !d.resume) channel.SendEvent(kStartEvent, "", match::Receivers::kAll);
  game.Start();

  const auto until = Clock::now() + std::chrono::minutes(10);
  auto last = Clock::now();
  while (!game.Result()) {
    if (Clock::now() > until) return Stop("the game did not end within 10 minutes");
    if (d.killAt > 0 && game.Match().BallsPlayed() >= d.killAt)
      std::raise(SIGKILL);  // what it wrote so far is lost, as on a real device
    pump.WaitForActivity(2);
    const auto now = Clock::now();
    const auto real = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
    last = now;
    loop.AdvanceBy(
        platform::Duration(static_cast<std::int64_t>(static_cast<double>(real.count()) * d.speed)));
  }
  // Let the last frames go out before the connection closes.
  PumpRoomsUntil(
      pump, loop, [&] { return client.Settled(); }, 5);
  const cricket::CricketResult& r = *game.Result();
  std::printf("device=%d end=%s balls=%d totals=%d,%d winner=%d\n", d.device,
              std::string(cricket::EndWhyText(r.why)).c_str(), game.Match().BallsPlayed(),
              r.totals[0], r.totals[1], r.winner);
  person.game.reset();
  return 0;
}

}  // namespace cricket_sim
