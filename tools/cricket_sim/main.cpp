// cricket-sim: plays whole hand-cricket games headless on the virtual clock, as fast
// as the machine allows, writes one game log per device and prints one summary line.
//
// Every game is one CricketSimTable: the same game, table channel and simulated
// person the tests use. A game that has not ended after an hour of play time, or
// whose loop runs dry, counts as stuck and makes the exit status 1.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cricket/sim/cricket_game_log.h"
#include "cricket/sim/cricket_sim_table.h"

namespace {

constexpr const char* kHelp =
    "usage: cricket-sim [options]\n"
    "  --kind K        offline (against the computer, no room), inprocess (two people's\n"
    "                  devices through an in-process table); default offline\n"
    "  --games N       games to play; default 1\n"
    "  --seed N        seed of the whole run; default 1\n"
    "  --idle P        chance a simulated person chooses nothing on a ball, 0 to 1; default 0.05\n"
    "  --late P        chance a person chooses just after the ball clock, 0 to 1; default 0.03\n"
    "  --latency MS    inprocess: table-to-device delay in milliseconds; default 50\n"
    "  --jitter MS     inprocess: extra delay per message, up to this many milliseconds; "
    "default 0\n"
    "  --log-dir DIR   write one JSON Lines log per device: DIR/device<k>.jsonl\n"
    "  --help          this text\n";

int Fail(const std::string& why) {
  std::fprintf(stderr, "cricket-sim: %s\n(cricket-sim --help lists the options)\n", why.c_str());
  return 2;
}

bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty() || text.size() > 19) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseChance(const std::string& text, double* out) {
  try {
    std::size_t used = 0;
    const double p = std::stod(text, &used);
    if (used != text.size() || !(p >= 0 && p <= 1)) return false;
    *out = p;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  cricket::CricketSimSetup setup;
  long long games = 1;
  std::string logDir;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Fail("option " + opt + " needs a value");
    const std::string val = argv[++i];
    long long n = 0;
    if (opt == "--kind") {
      const auto k = cricket::ParseCricketSimKind(val);
      if (!k) return Fail("--kind takes offline or inprocess");
      setup.kind = *k;
    } else if (opt == "--games") {
      if (!ParseInt(val, 1, 1'000'000'000, &games)) return Fail("--games takes a positive number");
    } else if (opt == "--seed") {
      if (!ParseInt(val, 0, INT64_MAX, &n)) return Fail("--seed takes a number");
      setup.seed = static_cast<std::uint64_t>(n);
    } else if (opt == "--idle") {
      if (!ParseChance(val, &setup.habits.idle)) return Fail("--idle takes a chance from 0 to 1");
    } else if (opt == "--late") {
      if (!ParseChance(val, &setup.habits.late)) return Fail("--late takes a chance from 0 to 1");
    } else if (opt == "--latency") {
      if (!ParseInt(val, 0, 10'000, &n)) return Fail("--latency takes 0 to 10000 milliseconds");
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

  const int devices = setup.kind == cricket::CricketSimKind::kInProcess ? 2 : 1;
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
  const auto began = std::chrono::steady_clock::now();
  for (long long g = 1; g <= games; ++g) {
    cricket::CricketSimTable table(setup, static_cast<int>(g));
    for (int d = 0; d < static_cast<int>(logs.size()); ++d) {
      logs[d]->SetGame(static_cast<int>(g));
      table.SetRecorder(d, logs[d].get());
    }
    table.Start();
    if (!table.Run()) {
      ++stuck;
      std::fprintf(stderr, "cricket-sim: game %lld did not end (seed %llu)\n", g,
                   static_cast<unsigned long long>(setup.seed));
      continue;
    }
    const auto& r = *table.Game(0).Result();
    if (r.winner < 0) ++ties;
    if (r.why == cricket::EndWhy::kForfeit) ++forfeits;
    balls += table.Game(0).Match().BallsPlayed();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  for (auto& f : files) f->flush();
  std::printf(
      "games=%lld ties=%lld forfeits=%lld stuck=%lld mean_balls=%.1f games_per_second=%.0f\n",
      games, ties, forfeits, stuck, static_cast<double>(balls) / static_cast<double>(games),
      seconds > 0 ? static_cast<double>(games) / seconds : 0.0);
  return stuck > 0 ? 1 : 0;
}
