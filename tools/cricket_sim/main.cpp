// cricket-sim: plays whole hand-cricket games headless on the virtual clock, as fast
// as the machine allows, writes one game log per device and prints one summary line.
//
// Every game is one CricketSimTable: the same game, table channel and simulated
// person the tests use. With --kind net one device plays one game in a room of a running
// room service (see net_device.h). A game that has not ended after an hour of play time, or
// whose loop runs dry, counts as stuck and makes the exit status 1.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/sim_options.h"
#include "cricket/sim/cricket_game_log.h"
#include "cricket/sim/cricket_sim_table.h"
#include "net_device.h"
#include "platform/web_socket.h"

namespace {

// Printed whole to stdout by --help. The defaults are spelled out by hand here, so they must be
// changed together with the fields that hold them, such as speed in NetDevice, which starts at 20.
constexpr const char* kHelp =
    "usage: cricket-sim [options]\n"
    "  --kind K        offline (against the computer, no room), inprocess (two people's\n"
    "                  devices through an in-process table), paid (the same, the table run\n"
    "                  by the service's authority in process) or net (one device of a table\n"
    "                  of the real room service; the other device is another cricket-sim);\n"
    "                  default offline\n"
    "  --games N       games to play; default 1 (net: 1)\n"
    "  --seed N        seed of the whole run; default 1\n"
    "  --idle P        chance a simulated person chooses nothing on a ball, 0 to 1; default 0.05\n"
    "  --late P        chance a person chooses just after the ball clock, 0 to 1; default 0.03\n"
    "  --latency MS    inprocess, paid: table-to-device delay in milliseconds; default 50\n"
    "  --jitter MS     inprocess, paid: extra delay per message, up to this many milliseconds; "
    "default 0\n"
    "  --rooms-url URL net: the room service, ws://HOST:PORT/\n"
    "  --room NAME     net: the room's name\n"
    "  --device K      net: 0 creates the room and starts the table, 1 joins; default 0\n"
    "  --fee N         net: the entry fee in whole rupees (above 0: a paid table the service\n"
    "                  runs); default 0\n"
    "  --random        net: a table found by random matchmaking (device 1 joins whichever\n"
    "                  open table has this kind and fee) instead of by name\n"
    "  --store PATH    net: the preference store of a signed-in player (tools/sign_in); none: a\n"
    "                  stand-in player, for a room service without a backend\n"
    "  --speed X       net: loop seconds per real second, 1 to 1000; default 20\n"
    "  --member-ttl MS net, device 0: the room's member time-to-live; default the service's\n"
    "  --kill-at N     net: kill this process with SIGKILL after N balls\n"
    "  --resume        net: come back to the game in --room this player still holds a seat in\n"
    "  --log-dir DIR   write one JSON Lines log per device: DIR/device<k>.jsonl\n"
    "  --help          this text\n";

using sim_options::ParseChance;
using sim_options::ParseInt;

// Puts the program name on the shared usage failure and passes on its status 2, so main can write
// "return Fail(...)" for a bad option.
int Fail(const std::string& why) { return sim_options::Fail("cricket-sim", why); }

}  // namespace

// Reads all options first, then takes one of two paths: a net device hands over to PlayNetDevice
// and returns its status, while the other kinds play their games in a loop in this process and add
// up the results. A bad option or an unwritable log gives status 2 before any game starts.
int main(int argc, char** argv) {
  cricket::CricketSimSetup setup;
  long long games = 1;
  std::string logDir;
  bool net = false;
  cricket_sim::NetDevice one;
  // Options are applied from left to right, so a repeated one overrides the earlier: "--seed 3
  // --seed 4" runs with seed 4. Checks that involve two options wait until after this loop, which
  // lets them come in any order.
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
    if (opt == "--random") {
      one.random = true;
      continue;
    }
    // Options without a value must be handled above this test. It also comes before the name is
    // looked at, so a misspelt last option is reported as needing a value, not as unknown.
    if (i + 1 >= argc) return Fail("option " + opt + " needs a value");
    // Takes the next argument as it stands, even one that starts with dashes: "--room --resume"
    // names the room "--resume".
    const std::string val = argv[++i];
    long long n = 0;
    if (opt == "--kind") {
      // "net" is not a word for ParseCricketSimKind, so it is kept in its own flag and setup gets
      // kInProcess to fill the field. The net path returns before setup.kind is read. A later
      // --kind sets the flag again, so the last one decides.
      net = val == "net";
      const auto k = net ? std::optional(cricket::CricketSimKind::kInProcess)
                         : cricket::ParseCricketSimKind(val);
      if (!k) return Fail("--kind takes offline, inprocess, paid or net");
      setup.kind = *k;
    } else if (opt == "--rooms-url") {
      // The parsed parts are dropped: the call serves to refuse a malformed URL now, and the whole
      // text is what the client gets.
      std::string host, port, target;
      if (!platform::ParseWsUrl(val, &host, &port, &target))
        return Fail("--rooms-url takes ws://HOST:PORT/");
      one.url = val;
    } else if (opt == "--room") {
      // size() counts bytes, not characters: 21 characters of three bytes make 63 and pass, 22
      // make 66 and are refused.
      if (val.empty() || val.size() > 64) return Fail("--room takes a name of 1 to 64 bytes");
      one.room = val;
    } else if (opt == "--device") {
      if (!ParseInt(val, 0, 1, &n)) return Fail("--device takes 0 or 1");
      one.device = static_cast<int>(n);
    } else if (opt == "--fee") {
      // The upper limit keeps the cast to int exact, as a 32-bit int holds up to 2,147,483,647.
      if (!ParseInt(val, 0, 1'000'000'000, &n)) return Fail("--fee takes a whole number of rupees");
      one.fee = static_cast<int>(n);
    } else if (opt == "--store") {
      if (val.empty()) return Fail("--store needs a file");
      one.store = val;
    } else if (opt == "--speed") {
      if (!ParseInt(val, 1, 1000, &n)) return Fail("--speed takes 1 to 1000");
      one.speed = static_cast<double>(n);
    } else if (opt == "--member-ttl") {
      if (!ParseInt(val, 1, 300'000, &n)) return Fail("--member-ttl takes 1 to 300000 ms");
      one.memberTtlMs = static_cast<std::uint32_t>(n);
    } else if (opt == "--kill-at") {
      if (!ParseInt(val, 1, 1000, &n)) return Fail("--kill-at takes a number of balls");
      one.killAt = static_cast<int>(n);
    } else if (opt == "--games") {
      // Goes straight into games, which ParseInt leaves alone on failure. The limit also keeps
      // each game number within int for the casts in the loop below.
      if (!ParseInt(val, 1, 1'000'000'000, &games)) return Fail("--games takes a positive number");
    } else if (opt == "--seed") {
      // Parsed as a signed number from 0 up, so the cast to unsigned keeps its value; seeds above
      // INT64_MAX cannot be given.
      if (!ParseInt(val, 0, INT64_MAX, &n)) return Fail("--seed takes a number");
      setup.seed = static_cast<std::uint64_t>(n);
    } else if (opt == "--idle") {
      // ParseChance writes its result on success alone, so it can fill the habit directly.
      if (!ParseChance(val, &setup.habits.idle)) return Fail("--idle takes a chance from 0 to 1");
    } else if (opt == "--late") {
      if (!ParseChance(val, &setup.habits.late)) return Fail("--late takes a chance from 0 to 1");
    } else if (opt == "--latency") {
      if (!ParseInt(val, 0, 10'000, &n)) return Fail("--latency takes 0 to 10000 milliseconds");
      // Duration counts microseconds, hence the factor: "--latency 50" becomes 50,000.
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

  if (net) {
    // A net device has no default for where to play, so both must be given, also with --random,
    // where device 1 does not use the name to join.
    if (one.url.empty() || one.room.empty()) return Fail("--kind net needs --rooms-url and --room");
    if (games != 1) return Fail("--kind net plays one game");
    // --seed, --idle and --late are parsed into setup for every kind; a net device reads its own
    // struct, so they are copied over here.
    one.seed = setup.seed;
    one.habits = setup.habits;
    // The stream is declared before the log that writes to it, so the log is destroyed first. Both
    // stay null without --log-dir.
    std::unique_ptr<std::ofstream> file;
    std::unique_ptr<cricket::CricketGameLog> log;
    if (!logDir.empty()) {
      // The error code keeps create_directories from throwing. It is not looked at here: a folder
      // that could not be made shows up as a file that does not open.
      std::error_code ec;
      std::filesystem::create_directories(logDir, ec);
      const auto path =
          std::filesystem::path(logDir) / ("device" + std::to_string(one.device) + ".jsonl");
      // Truncating starts the log afresh on each run, including a --resume run pointed at the same
      // folder.
      file = std::make_unique<std::ofstream>(path, std::ios::trunc);
      if (!*file) return Fail("cannot write " + path.string());
      log = std::make_unique<cricket::CricketGameLog>(*file);
    }
    const auto began = std::chrono::steady_clock::now();
    // A null log means that nothing is recorded.
    const int code = cricket_sim::PlayNetDevice(one, log.get());
    if (file) file->flush();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Any status but 0 is reported as stuck=1, so a device that never got into its room counts
    // too. A game of 4 seconds prints games_per_second=0.25.
    std::printf("games=1 stuck=%d games_per_second=%.2f\n", code == 0 ? 0 : 1,
                seconds > 0 ? 1.0 / seconds : 0.0);
    return code;
  }
  // Refused for the other kinds, whose loop below does not read them.
  if (one.resume || one.killAt > 0) return Fail("--resume and --kill-at are for --kind net");

  // Used for the number of log files: offline has one device, the other kinds have two.
  const int devices = setup.kind == cricket::CricketSimKind::kOffline ? 1 : 2;
  // Held by pointer so that each stream keeps its address while the vector grows; the logs go on
  // writing to it. Both vectors stay empty without --log-dir.
  std::vector<std::unique_ptr<std::ofstream>> files;
  std::vector<std::unique_ptr<cricket::CricketGameLog>> logs;
  if (!logDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(logDir, ec);
    if (ec) return Fail("cannot make the log folder " + logDir + ": " + ec.message());
    for (int d = 0; d < devices; ++d) {
      const auto path = std::filesystem::path(logDir) / ("device" + std::to_string(d) + ".jsonl");
      files.push_back(std::make_unique<std::ofstream>(path, std::ios::trunc));
      if (!*files.back()) return Fail("cannot write " + path.string());
      logs.push_back(std::make_unique<cricket::CricketGameLog>(*files.back()));
    }
  }

  long long stuck = 0, ties = 0, forfeits = 0, balls = 0;
  // The clock starts after option parsing and log setup, so the rate covers the games alone.
  const auto began = std::chrono::steady_clock::now();
  for (long long g = 1; g <= games; ++g) {
    // A new table for each game, so nothing carries over from the last one. The setup stays the
    // same and the game number is what differs.
    cricket::CricketSimTable table(setup, static_cast<int>(g));
    // Recorders are attached before Start so that the log has the game from its first event. The
    // loop runs over logs, so it does nothing when no logs are kept.
    for (int d = 0; d < static_cast<int>(logs.size()); ++d) {
      logs[d]->SetGame(static_cast<int>(g));
      table.SetRecorder(d, logs[d].get());
    }
    table.Start();
    // A stuck game is counted and named with its seed, then skipped, because there may be no
    // result to read. The remaining games are still played.
    if (!table.Run()) {
      ++stuck;
      std::fprintf(stderr, "cricket-sim: game %lld did not end (seed %llu)\n", g,
                   static_cast<unsigned long long>(setup.seed));
      continue;
    }
    // Device 0 speaks for the table, so a game with two devices is counted once. A negative winner
    // is a tie.
    const auto& r = *table.Game(0).Result();
    if (r.winner < 0) ++ties;
    if (r.why == cricket::EndWhy::kForfeit) ++forfeits;
    balls += table.Game(0).Match().BallsPlayed();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The summary is printed after the flush, so whoever waits for that line finds the logs handed
  // to the system.
  for (auto& f : files) f->flush();
  // The mean divides by all games asked for, and a stuck one adds no balls: 8 games of 12 balls
  // and 2 stuck give 96 / 10 = 9.6.
  std::printf(
      "games=%lld ties=%lld forfeits=%lld stuck=%lld mean_balls=%.1f games_per_second=%.0f\n",
      games, ties, forfeits, stuck, static_cast<double>(balls) / static_cast<double>(games),
      seconds > 0 ? static_cast<double>(games) / seconds : 0.0);
  return stuck > 0 ? 1 : 0;
}
