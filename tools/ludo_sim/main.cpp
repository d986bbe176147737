// ludo-sim: plays whole Ludo games headless on the virtual clock, as fast as the
// machine allows, writes one game log per device and prints one summary line.
//
// Every game is one SimTable: the same engine, table channel and person policy the
// tests use. A game that has not ended after six hours of play time, or whose loop
// runs dry, counts as stuck and makes the exit status 1. With --kind net the devices of
// each game meet in a room of a running room service instead of an in-process table.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/sim_options.h"
#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "ludo/sim_net/net_sim_table.h"

namespace {

// Printed whole to stdout by --help. The defaults are written out by hand, so a change to a field
// such as OneDevice::speed, which starts at 20, has to be repeated here.
constexpr const char* kHelp =
    "usage: ludo-sim [options]\n"
    "  --seats N        seats at the table: 2 or 4 (2, 3 or 4 in local play); default 2\n"
    "  --mode M         rule mode: classic, master or quick; default classic\n"
    "  --variant V      classic, timer or skill; default classic\n"
    "  --kind K         offline (against the computer), local (pass-and-play), online (devices in\n"
    "                   one process) or net (online through the room service); default offline\n"
    "  --rooms-url URL  net: the room service, ws://HOST:PORT/\n"
    "  --device K       net: play only device K (0: the room's creator) of one game in room\n"
    "                   --room, on the real clock sped up --speed times; the other devices\n"
    "                   are other ludo-sim processes\n"
    "  --room NAME      net, one device: the room's name\n"
    "  --speed X        net, one device: loop seconds per real second, 1 to 100; default 20\n"
    "  --member-ttl MS  net, one device, creator: the room's member time-to-live; default the\n"
    "                   service's\n"
    "  --vanish-at N    net, one device: stop dead after N turns (no leave, exit status 3), as\n"
    "                   a killed process would\n"
    "  --kill-at N      net, one device: kill itself with SIGKILL after N turns\n"
    "  --resume         net, one device: come back to the game in --room that this device's\n"
    "                   player still holds a seat in (after --kill-at), and play it on\n"
    "  --humans N       online: devices with a person, 1 to seats; the rest are computer seats; "
    "default 1\n"
    "  --fee N          online entry fee in whole rupees (above 0: computer seats roll a fair "
    "die); default 0\n"
    "  --games N        games to play; default 1\n"
    "  --seed N         seed of the whole run; default 1\n"
    "  --idle P         chance a simulated person lets the turn clock run out, 0 to 1; default "
    "0.01\n"
    "  --difficulty D   computer seats: easy, medium or hard; default hard\n"
    "  --latency MS     online: table-to-device delay in milliseconds; default 50\n"
    "  --jitter MS      online: extra delay per message, up to this many milliseconds; default 0\n"
    "  --log-dir DIR    write one JSON Lines log per device: DIR/device<k>.jsonl\n"
    "  --help           this text\n";

using sim_options::ParseInt;

// Puts the program name on the shared usage failure and returns its status 2. PlayOneDevice uses
// it too, so a room that cannot be entered also ends with 2.
int Fail(const std::string& why) { return sim_options::Fail("ludo-sim", why); }

// One device of a table whose other devices are other processes: it joins (device 0
// creates) the named room, waits for every person's device, then plays on the real
// clock sped up `speed` times until its game has a result. Exit 0 with a result.
struct OneDevice {
  // Filled from --rooms-url, which main parses into a variable of its own because both net modes
  // need it.
  std::string url;
  std::string room;
  // A factor on real time: at 20, one real second moves the game's loop on by 20 seconds.
  double speed = 20;
  // Passed on in the create request, so it has an effect on device 0 alone, and there when it
  // makes a new room.
  std::uint32_t memberTtlMs = 0;
  int vanishAt = 0;  // 0: never
  int killAt = 0;    // 0: never
  // Enters the room with ResumeRoom instead of creating or joining it, and skips the wait for the
  // other devices.
  bool resume = false;
};

// Works in four steps: the table's constructor calls back to connect and enter the room, the other
// devices are awaited, the loop is driven by the real clock until there is a result, and a paid
// table is closed and its seed logged. The log may be null. Failing to enter, gather or finish
// gives status 2.
int PlayOneDevice(const ludo::SimSetup& setup, const OneDevice& one, ludo::LudoGameLog* log) {
  const std::string& url = one.url;
  const std::string& room = one.room;
  using Clock = std::chrono::steady_clock;
  // Declared before the table because its constructor runs the callback that fills them; they are
  // kept out here because the rest of the function pumps the same connection.
  std::unique_ptr<platform::IoPump> pump;
  std::unique_ptr<match::net::RoomClient> client;
  std::unique_ptr<match::net::NetTableChannel> channel;
  // The callback has to return a channel whether or not it got into the room, so success is
  // reported through this flag and tested once the table is built.
  bool seated = false;
  // The callback gets the table's own loop, which the pump and the channel must share with the
  // game. It blocks until the room is entered or the tries run out, so the constructor can take a
  // while.
  ludo::SimTable table(setup, 1,
                       [&](platform::MainLoop& loop, int device, const std::string& nickname,
                           const std::string& seed) -> match::TableChannel& {
                         pump = std::make_unique<platform::IoPump>(loop);
                         client = std::make_unique<match::net::RoomClient>(*pump);
                         channel = std::make_unique<match::net::NetTableChannel>(loop, *client);
                         // The connection has to settle before a room is asked for. The outcome is
                         // not tested here: without a welcome the room is not entered, and seated
                         // stays false.
                         client->Connect(url, ludo::SimIdentity(nickname));
                         ludo::PumpRoomsUntil(*pump, loop, [&] { return client->Settled(); });
                         // One request is enough when resuming: the room already exists, so there
                         // is no creator to wait for.
                         if (one.resume) {
                           // The seat and the game so far; the game catches up when it starts.
                           client->ResumeRoom(room);
                           ludo::PumpRoomsUntil(*pump, loop, [&] { return client->Settled(); });
                           seated = client->InRoom();
                           return *channel;
                         }
                         // The creator may not have made the room yet: ask again, a bounded number
                         // of times.
                         for (int attempt = 0; attempt < 100 && !client->InRoom(); ++attempt) {
                           if (device == 0) {
                             match::net::CreateOptions o;
                             o.name = room;
                             // Computer seats have no device of their own in the room: a table of
                             // 4 seats with 2 humans makes a room for 2.
                             o.maxMembers = setup.humans;
                             o.memberTtlMs = one.memberTtlMs;
                             // The table's seed travels as a room property, set by the creator
                             // when the room is made.
                             o.props = {{"seed", seed, false}};
                             // A paid table: the service draws its dice.
                             if (setup.fee > 0)
                               o.props.push_back({"pc", std::to_string(setup.fee), true});
                             client->CreateRoom(o);
                           } else {
                             client->JoinRoom(room);
                           }
                           // Waits for the answer to this request before InRoom is asked;
                           // otherwise the next round could send a second request while the first
                           // is still open.
                           ludo::PumpRoomsUntil(*pump, loop, [&] { return client->Settled(); });
                           // A pause between tries, so that a room not yet made does not cause a
                           // burst of requests.
                           if (!client->InRoom()) pump->WaitForActivity(100);
                         }
                         seated = client->InRoom();
                         return *channel;
                       });
  const int me = setup.onlyDevice;
  // Tested before anything else uses the table, as the game needs a room to play in.
  if (!seated) return Fail("cannot enter room " + room);
  // The game may start when every person's device is a member. A resumed device skips this: its
  // game is already under way, and the member count need not match at that moment.
  if (!one.resume &&
      !ludo::PumpRoomsUntil(
          *pump, table.Loop(),
          [&] { return static_cast<int>(client->Members().size()) == setup.humans; }, 60))
    return Fail("the other devices did not come to room " + room);
  if (log != nullptr) {
    // Attached before Start so that the first events are recorded.
    table.SetRecorder(me, log);
    // A paid table's log names the room and the dice hash published before any roll.
    const auto& props = client->Properties();
    // count is asked first because at throws on a missing key; a room without the hash is logged
    // with an empty one.
    if (setup.fee > 0)
      log->SetRoom(room, props.count("diceHash") != 0 ? props.at("diceHash") : std::string());
  }
  table.Start();
  // Measured in real time, whatever the speed: at 20, ten minutes allow 12,000 loop seconds, or 3
  // hours 20 minutes of play.
  const auto until = Clock::now() + std::chrono::minutes(10);
  auto last = Clock::now();
  // Nothing moves between rounds by itself: each round lets the network in, then advances the
  // game's clock by the real time that has passed.
  while (!table.Game(me).Result()) {
    if (Clock::now() > until) return Fail("the game did not end within 10 minutes");
    // Compared with >= because several turns can pass within one round. 0 turns the option off.
    // _Exit runs no destructors and flushes no streams, and status 3 tells this end from the
    // failures.
    if (one.vanishAt > 0 && table.Game(me).TurnsTaken() >= one.vanishAt) {
      std::_Exit(3);  // no leave, no close: the service finds the connection gone
    }
    // Unlike --vanish-at this ends by signal, so the parent process sees a killed child and not an
    // exit status.
    if (one.killAt > 0 && table.Game(me).TurnsTaken() >= one.killAt) {
      std::raise(SIGKILL);  // what it wrote so far is lost, as on a real device
    }
    // A short wait, so that messages are taken in promptly while the clock still advances when the
    // network is quiet.
    pump->WaitForActivity(2);
    // The same reading ends this step and starts the next, so time spent inside AdvanceBy is
    // counted in the following round and not lost.
    const auto now = Clock::now();
    const auto real = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
    last = now;
    // Both sides are in microseconds: 2 ms of real time is 2,000, and at speed 20 the loop moves
    // on by 40,000, or 40 ms.
    table.Loop().AdvanceBy(platform::Duration(
        static_cast<std::int64_t>(static_cast<double>(real.count()) * one.speed)));
  }
  // Runs with or without a log, so a paid game whose seed is not revealed fails even when nothing
  // is recorded.
  if (setup.fee > 0) {
    // The master ends the paid table and the service reveals its dice seed: the log's last
    // line, so the log alone replays every roll. Whoever is master by then asks, once.
    bool asked = false;
    // The condition is evaluated again and again while pumping. That is why the master is looked
    // up inside it: the role can pass to this device during the wait.
    const bool revealed = ludo::PumpRoomsUntil(
        *pump, table.Loop(),
        [&] {
          // The asked flag is set with the first request, so later passes just watch for the
          // property. A device that is not master sends nothing and waits for the seed to appear.
          if (!asked && client->LocalMember() == client->MasterClient()) {
            client->EndTable();
            asked = true;
          }
          return client->Properties().count("diceSeed") != 0;
        },
        30);
    // Must come before the seed is read below, since at throws when the property is absent.
    if (!revealed) return Fail("the room service did not reveal the dice seed of room " + room);
    if (log != nullptr) log->OnDiceSeed(client->Properties().at("diceSeed"));
  }
  // Let the last frames go out before the connection closes.
  ludo::PumpRoomsUntil(
      *pump, table.Loop(), [&] { return client->Settled(); }, 5);
  // The result can be read without a test here, because the loop above ends normally only once
  // there is one.
  std::printf("device=%d end=%s turns=%d\n", me,
              std::string(ludo::EndWhyText(table.Game(me).Result()->why)).c_str(),
              table.Game(me).TurnsTaken());
  return 0;
}

}  // namespace

// Parses the options, checks them as a whole, then goes one of two ways. With --device it plays
// one seat of one game through PlayOneDevice; otherwise this process runs every device of every
// game and sums up the ends and turns. Usage errors and failures to seat a net table return 2.
int main(int argc, char** argv) {
  ludo::SimSetup setup;
  long long games = 1;
  std::string logDir;
  std::string roomsUrl;
  OneDevice one;
  bool net = false;
  // Later options overwrite earlier ones, and rules that span several options wait until the loop
  // is done, so their order on the command line does not matter.
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (opt == "--resume") {
      one.resume = true;
      continue;
    }
    // Every option below takes a value, so flags such as --resume have to be handled above. A
    // misspelt last option is therefore reported as needing a value.
    if (i + 1 >= argc) return Fail("option " + opt + " needs a value");
    const std::string val = argv[++i];
    long long n = 0;
    if (opt == "--seats") {
      // Tests the range alone. Whether three seats suit the kind of game cannot be decided here,
      // as --kind may still follow.
      if (!ParseInt(val, 2, 4, &n)) return Fail("--seats takes 2, 3 or 4");
      setup.seats = static_cast<int>(n);
    } else if (opt == "--mode") {
      const auto m = ludo::ParseMode(val);
      if (!m) return Fail("--mode takes classic, master or quick");
      setup.mode = *m;
    } else if (opt == "--variant") {
      const auto v = ludo::ParseVariant(val);
      if (!v) return Fail("--variant takes classic, timer or skill");
      setup.variant = *v;
    } else if (opt == "--kind") {
      // "net" is the online game over another transport, so setup gets kOnline and the flag
      // records the difference. Each --kind sets the flag anew: "--kind net --kind local" leaves
      // it false.
      net = val == "net";
      const auto k = net ? std::optional(ludo::LudoKind::kOnline) : ludo::ParseKind(val);
      if (!k) return Fail("--kind takes offline, local, online or net");
      setup.kind = *k;
    } else if (opt == "--device") {
      // Giving a device at all selects the one-device mode, device 0 included; a negative
      // onlyDevice stands for none.
      if (!ParseInt(val, 0, 3, &n)) return Fail("--device takes 0 to 3");
      setup.onlyDevice = static_cast<int>(n);
    } else if (opt == "--room") {
      if (val.empty() || val.size() > 64) return Fail("--room takes a name of 1 to 64 bytes");
      one.room = val;
    } else if (opt == "--speed") {
      if (!ParseInt(val, 1, 100, &n)) return Fail("--speed takes 1 to 100");
      one.speed = static_cast<double>(n);
    } else if (opt == "--member-ttl") {
      if (!ParseInt(val, 1, 300'000, &n)) return Fail("--member-ttl takes 1 to 300000 ms");
      one.memberTtlMs = static_cast<std::uint32_t>(n);
    } else if (opt == "--vanish-at") {
      if (!ParseInt(val, 1, 100'000, &n)) return Fail("--vanish-at takes a number of turns");
      one.vanishAt = static_cast<int>(n);
    } else if (opt == "--kill-at") {
      if (!ParseInt(val, 1, 100'000, &n)) return Fail("--kill-at takes a number of turns");
      one.killAt = static_cast<int>(n);
    } else if (opt == "--rooms-url") {
      // The parts are thrown away: the call is a check of the form, and the whole URL is kept for
      // the client.
      std::string host, port, target;
      if (!platform::ParseWsUrl(val, &host, &port, &target))
        return Fail("--rooms-url takes ws://HOST:PORT/");
      roomsUrl = val;
    } else if (opt == "--humans") {
      if (!ParseInt(val, 1, 4, &n)) return Fail("--humans takes 1 to 4");
      setup.humans = static_cast<int>(n);
    } else if (opt == "--fee") {
      // The limit fits a 32-bit int, so the cast keeps the value.
      if (!ParseInt(val, 0, 1'000'000'000, &n)) return Fail("--fee takes a whole number of rupees");
      setup.fee = static_cast<int>(n);
    } else if (opt == "--games") {
      // Stored directly, as ParseInt leaves games untouched on failure. The limit also keeps the
      // game number within int where it is cast below.
      if (!ParseInt(val, 1, 1'000'000'000, &games)) return Fail("--games takes a positive number");
    } else if (opt == "--seed") {
      if (!ParseInt(val, 0, INT64_MAX, &n)) return Fail("--seed takes a number");
      setup.seed = static_cast<std::uint64_t>(n);
    } else if (opt == "--idle") {
      // Parsed into a temporary, so the habit changes only after the text has been accepted.
      double p = -1;
      if (!sim_options::ParseChance(val, &p)) return Fail("--idle takes a chance from 0 to 1");
      setup.habits.idle = p;
    } else if (opt == "--difficulty") {
      if (val == "easy")
        setup.difficulty = ludo::BotDifficulty::Easy;
      else if (val == "medium")
        setup.difficulty = ludo::BotDifficulty::Medium;
      else if (val == "hard")
        setup.difficulty = ludo::BotDifficulty::Hard;
      else
        return Fail("--difficulty takes easy, medium or hard");
    } else if (opt == "--latency") {
      if (!ParseInt(val, 0, 10'000, &n)) return Fail("--latency takes 0 to 10000 milliseconds");
      // Milliseconds to the microseconds that Duration counts: 50 becomes 50,000.
      setup.latency = platform::Duration(n * 1000);
    } else if (opt == "--jitter") {
      if (!ParseInt(val, 0, 10'000, &n)) return Fail("--jitter takes 0 to 10000 milliseconds");
      setup.jitter = platform::Duration(n * 1000);
    } else if (opt == "--log-dir") {
      if (val.empty()) return Fail("--log-dir needs a folder");
      logDir = val;
    } else {
      return Fail("unknown option " + opt);
    }
  }
  // Check returns the text of the problem, and an empty one means the setup can be played. It runs
  // before either mode starts, so no table is built and no log file truncated for a setup it
  // refuses.
  if (const std::string problem = ludo::SimTable::Check(setup); !problem.empty())
    return Fail(problem);
  if (net && roomsUrl.empty()) return Fail("--kind net needs --rooms-url");
  // Tested here because the loop that plays many games does not read these two options.
  if ((one.resume || one.killAt > 0) && setup.onlyDevice < 0)
    return Fail("--resume and --kill-at are for one --device");
  if (setup.onlyDevice >= 0) {
    one.url = roomsUrl;
    // Tells the table as well as the connection code that this is a return to a running game; both
    // must agree.
    setup.resumed = one.resume;
    if (!net || one.room.empty() || games != 1)
      return Fail("--device plays one game of --kind net in a --room");
    // The stream comes first so that it outlives the log writing to it. Without --log-dir both are
    // null and nothing is recorded.
    std::unique_ptr<std::ofstream> file;
    std::unique_ptr<ludo::LudoGameLog> log;
    if (!logDir.empty()) {
      // Errors go into ec instead of being thrown; if the folder is not there, opening the file
      // fails and reports it.
      std::error_code ec;
      std::filesystem::create_directories(logDir, ec);
      const auto path =
          std::filesystem::path(logDir) / ("device" + std::to_string(setup.onlyDevice) + ".jsonl");
      // Opened with truncation, so a --resume run given the same folder begins a new log in place
      // of the old one.
      file = std::make_unique<std::ofstream>(path, std::ios::trunc);
      if (!*file) return Fail("cannot write " + path.string());
      log = std::make_unique<ludo::LudoGameLog>(*file);
    }
    return PlayOneDevice(setup, one, log.get());
  }

  // Online play, net included, has one device per person and so one log each: 4 seats with 3
  // humans give device0 to device2. Offline and local play happen on a single device.
  const int devices = setup.kind == ludo::LudoKind::kOnline ? setup.humans : 1;
  // Pointers keep each stream at a fixed address while the vector grows, which the logs depend on.
  std::vector<std::unique_ptr<std::ofstream>> files;
  std::vector<std::unique_ptr<ludo::LudoGameLog>> logs;
  if (!logDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(logDir, ec);
    if (ec) return Fail("cannot make the log folder " + logDir + ": " + ec.message());
    for (int d = 0; d < devices; ++d) {
      const auto path = std::filesystem::path(logDir) / ("device" + std::to_string(d) + ".jsonl");
      files.push_back(std::make_unique<std::ofstream>(path, std::ios::trunc));
      if (!*files.back()) return Fail("cannot write " + path.string());
      logs.push_back(std::make_unique<ludo::LudoGameLog>(*files.back()));
    }
  }

  // Keyed by reason and filled on demand: a reason that did not occur reads as 0 when the summary
  // looks it up.
  std::map<ludo::EndWhy, long long> ends;
  long long stuck = 0;
  long long turns = 0;
  const auto began = std::chrono::steady_clock::now();
  for (long long g = 1; g <= games; ++g) {
    // Exactly one of the two is filled for each game, and both go out of scope at the end of the
    // round, so every game gets a fresh table and, for net, a fresh connection.
    std::unique_ptr<ludo::SimTable> local;
    std::unique_ptr<ludo::NetSimTable> remote;
    if (net) {
      remote = std::make_unique<ludo::NetSimTable>(roomsUrl, setup, static_cast<int>(g));
      // Ends the whole run with status 2 and no summary, unlike a stuck game, which is counted and
      // passed over.
      if (!remote->Ready()) return Fail("cannot seat the devices in a room at " + roomsUrl);
    } else {
      local = std::make_unique<ludo::SimTable>(setup, static_cast<int>(g));
    }
    // A reference to whichever table was made, so recording and counting below are written once
    // for both kinds.
    ludo::SimTable& table = net ? remote->Table() : *local;
    // The game number, the room and the recorder have to be set before Start, so that the game's
    // first entries carry them.
    for (int d = 0; d < static_cast<int>(logs.size()); ++d) {
      logs[d]->SetNextGame(static_cast<int>(g));
      if (net && setup.fee > 0) logs[d]->SetRoom(remote->RoomName(), remote->DiceHash());
      table.SetRecorder(d, logs[d].get());
    }
    table.Start();
    // A net game must be run through NetSimTable, which owns the connections; a local table runs
    // its own loop.
    if (!(net ? remote->Run() : table.Run())) {
      ++stuck;
      std::fprintf(stderr, "ludo-sim: game %lld did not end (seed %llu)\n", g,
                   static_cast<unsigned long long>(setup.seed));
    } else if (net && setup.fee > 0) {
      // Asked for after a game that ended, so a stuck paid game gets no seed line. Every device's
      // log receives the same seed, which lets each be replayed alone.
      const auto seed = remote->RevealDice();
      if (!seed) return Fail("the room service did not reveal the dice seed");
      for (auto& log : logs) log->OnDiceSeed(*seed);
    }
    // Takes the first device still present and stops, so a game is counted once however many
    // devices it has. If device 0 has left, device 1 speaks for the game. A game without a result
    // adds its turns but no end.
    for (int d = 0; d < table.DeviceCount(); ++d) {
      if (!table.Present(d)) continue;
      const auto& game = table.Game(d);
      if (game.Result()) ++ends[game.Result()->why];
      turns += game.TurnsTaken();
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  for (auto& f : files) f->flush();

  std::printf("games=%lld", games);
  // The list fixes the order of the printed fields and shows reasons with a count of 0 too. A new
  // reason has to be added here to appear.
  for (ludo::EndWhy why : {ludo::EndWhy::kPawns, ludo::EndWhy::kClock, ludo::EndWhy::kTurns,
                           ludo::EndWhy::kSkips, ludo::EndWhy::kStalled})
    std::printf(" %s=%lld", std::string(ludo::EndWhyText(why)).c_str(), ends[why]);
  // Turns are averaged over all games, stuck ones included: 420 turns in 4 games print
  // mean_turns=105.0. The rate is 0 when no time was measured, which avoids dividing by zero.
  std::printf(" stuck=%lld mean_turns=%.1f games_per_second=%.0f\n", stuck,
              static_cast<double>(turns) / static_cast<double>(games),
              seconds > 0 ? games / seconds : 0.0);
  return stuck > 0 ? 1 : 0;
}
