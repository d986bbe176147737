// Hundreds of seeded simulated games of every kind, mode and variant: each ends, on
// every device, with a log that follows the format line by line, and online devices
// agree line for line.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "sim_test_util.h"

namespace ludo {
namespace {

using nlohmann::json;

// One row of the test matrix. Local rows have humans set to 1 whatever their seat count, yet
// CheckLog accepts no computer seat in them.
struct Table {
  const char* name;
  LudoKind kind;
  int seats;
  int humans;
  int fee;
};

constexpr Table kTables[] = {
    {"offline2", LudoKind::kOffline, 2, 1, 0},    {"offline4", LudoKind::kOffline, 4, 1, 0},
    {"local2", LudoKind::kLocal, 2, 1, 0},        {"local3", LudoKind::kLocal, 3, 1, 0},
    {"local4", LudoKind::kLocal, 4, 1, 0},        {"online2", LudoKind::kOnline, 2, 2, 0},
    {"online4", LudoKind::kOnline, 4, 2, 0},      {"online4solo", LudoKind::kOnline, 4, 1, 0},
    {"online4paid", LudoKind::kOnline, 4, 3, 20},
};
// Nine tables, three modes, three variants and four games each make 324 games.
constexpr int kGamesEach = 4;

// True when the key holds a whole number from lo to hi; passing the same bound twice asks for one
// exact value. The contains test must come first, because reading a missing key of a const json
// object is undefined.
bool IsInt(const json& j, const char* key, int lo, int hi) {
  if (!j.contains(key) || !j[key].is_number_integer()) return false;
  const int v = j[key].get<int>();
  return v >= lo && v <= hi;
}

// Checks one device's log of one game; returns what is wrong, or empty.
std::string CheckLog(const std::string& text, int game, const Table& t, bool wantBoard) {
  // Reads the log as a small state machine: an optional board line, a start line, then play until
  // the end line. The first broken rule returns at once with the line's number and text.
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool ended = false;
  bool wantTurn = true;  // a turn line opens the game and follows every pass
  const int last = 56;
  while (std::getline(in, line)) {
    ++n;
    const std::string at = "line " + std::to_string(n) + " " + line + ": ";
    json j;
    try {
      j = json::parse(line);
    } catch (const std::exception&) {
      return at + "not JSON";
    }
    if (!j.is_object() || !j.contains("e") || !j["e"].is_string()) return at + "no event";
    const std::string e = j["e"];
    if (ended) return at + "line after the end";
    // The board line is handled before the check of the game number and skips it with continue.
    if (n == 1 && wantBoard) {
      // Since j is not const, a missing key reads as null here, so the type test fails and the
      // fault is reported instead of thrown.
      if (e != "board" || !j["paths"].is_array() || static_cast<int>(j["paths"].size()) != t.seats)
        return at + "board line expected first";
      for (int s = 0; s < t.seats; ++s) {
        const auto& p = j["paths"][s];
        // A path is 51 track cells and 6 home stretch cells. Its last cell is 105 for seat 0 and
        // 405 for seat 3.
        if (!p.is_array() || p.size() != 57u) return at + "a path has 57 cells";
        if (p.back().get<int>() != 100 * (s + 1) + 5) return at + "a path ends at its home cell";
      }
      continue;
    }
    if (e == "board") return at + "board line twice";
    if (!IsInt(j, "game", game, game)) return at + "wrong game number";
    // The start line leaves wantTurn true, so the line after it must open a turn or end the game.
    if (n == (wantBoard ? 2 : 1)) {
      if (e != "start" || !j["seats"].is_array() || static_cast<int>(j["seats"].size()) != t.seats)
        return at + "start line expected";
      for (const auto& s : j["seats"]) {
        if (!s["bot"].is_boolean() || !s["id"].is_string()) return at + "seat entry";
        if (t.kind == LudoKind::kLocal && s["bot"].get<bool>())
          return at + "a person marked as computer";
      }
      const char* kind = t.kind == LudoKind::kLocal
                             ? "local"
                             : (t.kind == LudoKind::kOffline ? "offline" : "online");
      if (j["kind"] != kind || !IsInt(j, "fee", t.fee, t.fee)) return at + "kind or fee";
      continue;
    }
    if (e == "start") return at + "start line twice";
    // An end line is about the whole table and needs no seat.
    if (!IsInt(j, "seat", 0, t.seats - 1) && e != "end") return at + "seat out of range";
    // A missed turn is counted between the pass and the next turn.
    if (wantTurn && e != "turn" && e != "end" && e != "missed") return at + "turn line expected";
    if (e == "turn") {
      // Rolls and moves leave wantTurn alone, so one turn may hold several of them, but a second
      // turn line needs a pass before it.
      if (!wantTurn) return at + "turn line without a pass";
      wantTurn = false;
    } else if (e == "roll") {
      if (!IsInt(j, "value", 1, 6)) return at + "roll value";
    } else if (e == "move") {
      if (!IsInt(j, "pawn", 0, 3) || !IsInt(j, "value", 1, 6) || !IsInt(j, "from", -1, last) ||
          !IsInt(j, "to", 0, last) || !j["joint"].is_boolean() || !j["home"].is_boolean() ||
          !j["captures"].is_array())
        return at + "move fields";
      // The flag must agree with the position in both directions: set on 56 and clear everywhere
      // else.
      if (j["home"].get<bool>() != (j["to"].get<int>() == last)) return at + "home flag";
    } else if (e == "pass") {
      static const std::set<std::string> whys = {"nomove", "threesixes", "clock", "moved"};
      if (!j["why"].is_string() || !whys.count(j["why"])) return at + "pass why";
      wantTurn = true;
    } else if (e == "missed") {
      if (t.kind != LudoKind::kOnline) return at + "missed turn counted off the table";
      if (!IsInt(j, "count", 1, 3)) return at + "missed count";
    } else if (e == "end") {
      static const std::set<std::string> whys = {"pawns", "clock", "turns", "skips", "stalled"};
      if (!j["why"].is_string() || !whys.count(j["why"])) return at + "end why";
      if (!j["places"].is_array() || static_cast<int>(j["places"].size()) != t.seats)
        return at + "places";
      // With as many entries as seats, no duplicates, lowest 0 and highest seats - 1, the places
      // must name every seat once. For four seats 0, 0, 2, 3 leaves three distinct values and is
      // refused.
      std::set<int> seen;
      for (const auto& p : j["places"]) seen.insert(p.get<int>());
      if (static_cast<int>(seen.size()) != t.seats || *seen.begin() != 0 ||
          *seen.rbegin() != t.seats - 1)
        return at + "places are not the seats";
      // There are four scores whatever the number of seats, and those beyond the last seat must be
      // 0.
      if (!j["scores"].is_array() || j["scores"].size() != 4u) return at + "scores";
      for (int s = t.seats; s < 4; ++s)
        if (j["scores"][s] != 0) return at + "score of a missing seat";
      // Reading goes on after the end line so that a line written later is caught.
      ended = true;
    } else {
      return at + "unknown event";
    }
  }
  // An empty log also comes here and is reported as having no end.
  return ended ? std::string() : "no end line";
}

TEST(SimulatedGames, EveryKindModeAndVariantEndsWithValidMatchingLogs) {
  std::map<std::string, int> ends;
  int games = 0;
  for (const Table& t : kTables) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
      for (LudoVariant variant :
           {LudoVariant::kClassic, LudoVariant::kTimer, LudoVariant::kSkill}) {
        SimSetup setup;
        setup.kind = t.kind;
        setup.seats = t.seats;
        setup.humans = t.humans;
        setup.fee = t.fee;
        setup.mode = mode;
        setup.variant = variant;
        // The counter grows by four per setup, so the seeds run 1000, 1004, 1008 and so on. The
        // games of one setup share a seed and differ in the game number g.
        setup.seed = 1000 + static_cast<std::uint64_t>(games);
        ASSERT_EQ(SimTable::Check(setup), "");
        for (int g = 1; g <= kGamesEach; ++g, ++games) {
          test::LoggedTable logged(setup, g);
          SimTable& table = logged.table;
          table.Start();
          const std::string what = std::string(t.name) + " " + std::string(ModeText(mode)) +
                                   " variant " + std::to_string(static_cast<int>(variant)) +
                                   " game " + std::to_string(g);
          // A game that did not end is reported and left before its result is read below; the loop
          // still counts it, which keeps later seeds unchanged.
          if (!table.Run()) {
            ADD_FAILURE() << what << " did not end";
            continue;
          }
          for (int d = 0; d < table.DeviceCount(); ++d) {
            EXPECT_EQ(CheckLog(logged.Log(d), g, t, true), "") << what << ", device " << d;
            if (d > 0) {
              // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print
              // both whole logs.
              EXPECT_TRUE(logged.Log(d) == logged.Log(0)) << what << ": device " << d << " differs";
            }
          }
          ++ends[std::string(EndWhyText(table.Game(0).Result()->why))];
        }
      }
    }
  }
  std::string summary;
  for (const auto& [why, count] : ends) summary += why + "=" + std::to_string(count) + " ";
  // The tally of end reasons is for the reader; no test depends on how the games spread over them.
  RecordProperty("ends", summary);
  std::cout << "[ simulated ] " << games << " games: " << summary << "\n";
}

// A person who never acts: every turn passes when its clock runs out, and off the
// table no missed turn is counted, so against the computer the computer wins.
TEST(SimulatedGames, PersonWhoNeverActsLosesOfflineWithoutMissedTurns) {
  SimSetup setup;
  setup.kind = LudoKind::kOffline;
  setup.habits.idle = 1.0;
  SimTable table(setup, 1);
  std::ostringstream out;
  LudoGameLog log(out);
  // The recorder goes in before Start so that the log holds the game from its beginning.
  table.SetRecorder(0, &log);
  table.Start();
  ASSERT_TRUE(table.Run());
  const auto& result = *table.Game(0).Result();
  // The game must run until the pawns are home, not stop because the person skipped turns.
  EXPECT_EQ(result.why, EndWhy::kPawns);
  EXPECT_TRUE(result.computerWon);
  EXPECT_FALSE(result.localWon);
  const std::string text = out.str();
  EXPECT_EQ(text.find("\"e\":\"missed\""), std::string::npos);
  // Turns really did run out, so the absence of missed lines above means something.
  EXPECT_NE(text.find("\"why\":\"clock\""), std::string::npos);
  EXPECT_EQ(table.Person(0).Rolls(), 0);
  // Idles above 0 shows that the person was given turns, and zero rolls that none was used.
  EXPECT_GT(table.Person(0).Idles(), 0);
}

}  // namespace
}  // namespace ludo
