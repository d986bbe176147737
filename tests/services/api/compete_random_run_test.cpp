// A random run of competitions whose ledger must stay whole with every fee taken once and
// every prize paid once.
#include <gtest/gtest.h>

#include <random>

#include "compete_backend_rig.h"

namespace {

using namespace competerig;

// Random joins, accepts, sessions, records, voids and clock jumps: the ledger stays whole,
// each fee is taken once per entrant and chance, each prize once, and no pool goes below zero.
TEST_F(CompeteTest, ARandomRunKeepsEveryPoolWhole) {
  // The fixed seed gives the same sequence of draws on each run, so a failing run can be repeated.
  // Adding, removing or reordering a draw below changes every step after it.
  std::mt19937 rng(20270101);
  std::vector<Who> p;
  for (int i = 0; i < 8; ++i) p.push_back(Player(200));
  std::vector<std::string> open_sessions;
  std::vector<std::string> challenges;
  int keys = 0;
  for (int step = 0; step < 300; ++step) {
    // Both draws can pick the same player. Session opening then puts that player against the
    // computer, whose seat is written 0.
    const Who& w = p[rng() % p.size()];
    const Who& v = p[rng() % p.size()];
    switch (rng() % 9) {
      case 0:
        As(w, "api/join/tournament", {{"league_id", "T8"}});
        break;
      case 1:
        As(w, "api/join/handleague", {{"league_id", "LG"}});
        break;
      case 2: {
        auto made = As(w, "api/player/createchallange",
                       {{"game_mode", "Master"}, {"bidamount", "10"}, {"win_amount", "16"}});
        if (made.json.contains("id")) challenges.push_back(made.json["id"]);
        break;
      }
      case 3:
        if (!challenges.empty())
          As(w, "api/player/acceptchallange",
             {{"id", challenges[rng() % challenges.size()]}, {"roomid", "room"}});
        break;
      case 4: {
        std::string seats = w.id == v.id ? w.id + ",0" : w.id + "," + v.id;
        std::string kind = rng() % 2 ? "league" : "challenge";
        // Before the first challenge exists the reference falls back to id 1. A refused open does
        // no harm here, as nothing but a 200 adds to the session list.
        std::string ref = kind == "league" ? "LG" : (challenges.empty() ? "1" : challenges.back());
        auto opened = Open("k" + std::to_string(++keys), seats, kind == "league" ? 10 : 10, kind,
                           ref, "r", kind == "league" ? "cricket" : "ludo");
        if (opened.status == 200) open_sessions.push_back(opened.json["gs"]);
        break;
      }
      case 5: {
        auto table = As(w, "api/player/tournament_table", {{"league_id", "T8"}});
        // Only a player with a table to play gets "Success" with seats and a room, so those are
        // read after this check.
        if (table.json.value("message", "") == "Success") {
          auto opened = Open("k" + std::to_string(++keys), table.json["seats"], 0, "tournament",
                             "T8", table.json["room_id"]);
          if (opened.status == 200) open_sessions.push_back(opened.json["gs"]);
        }
        break;
      }
      case 6:
        if (!open_sessions.empty()) {
          // Sessions stay in the list after they are recorded or void, so later steps record them
          // again, often with the opposite order. No answer is checked, because the ledger at the
          // end is the test.
          const std::string gs = open_sessions[rng() % open_sessions.size()];
          auto seats = std::to_string(rng() % 2);
          Service("svc/session/record",
                  {{"gs", gs}, {"places", rng() % 2 ? "0,1" : "1,0"}, {"points", "5,3"}});
          // Four places fit a table of four seats, such as a tournament's final, and not a table
          // of two.
          Service("svc/session/record", {{"gs", gs}, {"places", "0,1,2,3"}});
        }
        break;
      case 7:
        // A jump is 0 to 299 seconds, so deadlines fall between other steps at varying distances.
        server_.Advance(static_cast<int64_t>(rng() % 300));
        server_.Sweep();
        break;
      default:
        As(w, "api/player/getchallanges", {});
        break;
    }
  }
  // The long jump and repeated sweeps let everything still running end before the pools are read.
  server_.Advance(5000);
  server_.Sweep();
  server_.Sweep();
  server_.Sweep();
  ExpectWhole();
  EXPECT_EQ(Balance(api::LeaguePool("LG")), 0);
  // Each entrant paid its entry once.
  auto db = server_.store().Pool().Acquire();
  // An account charged twice under one prefix makes the plain count larger than the distinct one,
  // say 4 against 3.
  for (const char* prefix : {"tfee:T8:%", "ljoin:LG:%"}) {
    auto rows = db->Query(
        "SELECT COUNT(*), COUNT(DISTINCT from_account) FROM movements WHERE op_key LIKE $1",
        {prefix});
    EXPECT_EQ(rows[0][0], rows[0][1]) << prefix;
  }
  auto entrants = db->Query(
      "SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = 'T8' AND player_id > 0", {});
  // The check above would miss an entrant who never paid. Comparing fees with entries finds that
  // too, and ids above 0 leave out the computer's places.
  auto fees = db->Query("SELECT COUNT(*) FROM movements WHERE op_key LIKE 'tfee:T8:%'", {});
  EXPECT_EQ(entrants[0][0], fees[0][0]);
}

}  // namespace
