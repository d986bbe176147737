// Competitions at the backend, in process on a clock the tests move: challenges between two
// players, contests with a second prize, a tournament of eight with absences and a void
// table, a league with chances and ties, the leaderboard, bad input; and a random run whose
// ledger must stay whole with every fee taken once and every prize paid once.
#include "api/compete.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "api/token.h"
#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::HttpResult;

constexpr const char* kKey = "compete-test-service-key";

struct Who {
  std::string id;
  std::string token;
  int64_t num() const { return std::stoll(id); }
};

api::SeedData CompeteSeed() {
  std::string error;
  auto seed = api::SeedData::FromJson(nlohmann::json::parse(R"({
    "app_version": "1", "website_url": "https://example.test/get", "stakes": [10],
    "bots": [{"username": "Asha", "playerid": "901", "photo": "https://example.test/a.png"}],
    "banners": [],
    "fixed_prizes": [
      {"kind": "contest", "id": "c2", "entry_fee": 10, "seats": 2, "first_prize": 16},
      {"kind": "contest", "id": "c4", "entry_fee": 25, "seats": 4, "first_prize": 60,
       "second_prize": 20}],
    "tournaments": [{"id": "T8", "title": "Eight", "entry_fee": 10, "rounds": 2, "prize1": 40,
                     "prize2": 20, "prize3": 10, "start_in": 1000}],
    "leagues": [{"id": "LG", "game": 2, "entry_fee": 10, "total_spots": 5, "total_chances": 2,
                 "prizepool": 30, "start_in": 100, "end_in": 1000, "result_in": 1100,
                 "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 20},
                          {"rank_from": 2, "rank_to": 2, "prize_amount": 10}]}]
  })"),
                                      &error);
  if (!seed) throw std::runtime_error(error);
  return *seed;
}

class CompeteTest : public ::testing::Test {
 protected:
  CompeteTest() : server_(Settings(), CompeteSeed()) {}

  static api::ApiSettings Settings() {
    api::ApiSettings s;
    s.service_key = kKey;
    return s;
  }
  Who Player(int64_t coins) {
    char token[65];
    std::snprintf(token, sizeof token, "%064x", ++players_);
    auto id = server_.store().CreatePlayer(
        {"70000" + std::to_string(10000 + players_), "P" + std::to_string(players_), "", "", {}},
        coins, 0, api::HashSecret(token), 4'000'000'000, "", 0);
    EXPECT_TRUE(id);
    return {std::to_string(id.value_or(0)), token};
  }
  HttpResult As(const Who& who, const std::string& path, Fields fields) {
    fields.emplace_back("playerid", who.id);
    return apitest::PostForm(server_.port(), path, fields, who.token);
  }
  std::string Msg(const Who& who, const std::string& path, const Fields& fields) {
    return As(who, path, fields).json.value("message", "");
  }
  HttpResult Service(const std::string& path, const Fields& fields) {
    return apitest::PostFormWith(server_.port(), path, fields, {{"x-service-key", kKey}});
  }
  HttpResult Open(const std::string& key, const std::string& seats, int64_t stake,
                  const std::string& kind, const std::string& ref, const std::string& room = "r",
                  const std::string& game = "ludo") {
    return Service("svc/session/open", {{"key", key},
                                        {"room", room},
                                        {"seats", seats},
                                        {"stake", std::to_string(stake)},
                                        {"kind", kind},
                                        {"ref", ref},
                                        {"game", game}});
  }
  int64_t Balance(const std::string& account) { return server_.store().Balance(account); }
  int64_t Coins(const Who& w) { return server_.store().PlayerBalance(w.num()); }
  void ExpectWhole() {
    api::LedgerAudit audit = server_.store().Audit();
    EXPECT_EQ(audit.sum_of_balances, 0);
    EXPECT_EQ(audit.accounts_off_ledger, 0);
    EXPECT_EQ(audit.totals_off_ledger, 0);
    EXPECT_EQ(audit.negative_players, 0);
    EXPECT_EQ(audit.duplicate_keys, 0);
  }
  nlohmann::json Challenge(const Who& who, int64_t id) {
    const HttpResult list = As(who, "api/player/getchallanges", {});
    for (const auto& row : list.json["contest"]) {
      if (row["id"] == id) return row;
    }
    return nullptr;
  }

  apitest::InProcessServer server_;
  int players_ = 0;
};

TEST_F(CompeteTest, AChallengeIsItsTwoPlayersGameOncePaidByTheServersPrize) {
  const Who owner = Player(100), taker = Player(100), other = Player(100), poor = Player(5);
  struct Bad {
    Fields form;
    const char* message;
  };
  const Bad bad[] = {
      {{{"game_mode", "Classic"}, {"bidamount", ""}, {"win_amount", "16"}},
       "Please fill Entry Fee"},
      {{{"game_mode", "Classic"}, {"bidamount", "abc"}, {"win_amount", "16"}},
       "Please fill Entry Fee"},
      {{{"game_mode", "Classic"}, {"bidamount", "9"}, {"win_amount", "14"}},
       "Please fill Entry Fee"},
      {{{"game_mode", "Classic"}, {"bidamount", "-10"}, {"win_amount", "16"}},
       "Please fill Entry Fee"},
      {{{"game_mode", ""}, {"bidamount", "10"}, {"win_amount", "16"}}, "Please Select a Game Mode"},
      {{{"game_mode", "Turbo"}, {"bidamount", "10"}, {"win_amount", "16"}},
       "Please Select a Game Mode"},
      {{{"game_mode", "Classic"}, {"bidamount", "10"}, {"win_amount", "20"}}, "Wrong Win Amount"},
      {{{"game_mode", "Classic"}, {"bidamount", "101"}, {"win_amount", "162"}},
       "You don't have enough Money "},
  };
  for (const Bad& b : bad) EXPECT_EQ(Msg(owner, "api/player/createchallange", b.form), b.message);
  auto made = As(owner, "api/player/createchallange",
                 {{"game_mode", "Classic"}, {"bidamount", "13"}, {"win_amount", "21"}});
  ASSERT_EQ(made.json.value("message", ""), "Success") << made.body;
  const int64_t id = std::stoll(made.json["id"].get<std::string>());
  EXPECT_EQ(Challenge(other, id)["staus"], "0");

  EXPECT_EQ(Msg(owner, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "x"}}),
            "Own Challange");
  EXPECT_EQ(Msg(poor, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "x"}}),
            "Low Balance");
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", "x1"}, {"roomid", "x"}}),
            "Challange Not Open");
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", "999"}, {"roomid", "x"}}),
            "Challange Not Open");
  EXPECT_EQ(As(taker, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "a b"}})
                .status,
            400);
  EXPECT_EQ(
      Msg(taker, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "ch-1"}}),
      "Success");
  EXPECT_EQ(
      Msg(other, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "ch-2"}}),
      "Challange Not Open");
  // The room and the taker are the two players' only; an accepted one is not listed to others.
  EXPECT_EQ(Challenge(owner, id)["room_id"], "ch-1");
  EXPECT_EQ(Challenge(owner, id)["opoonent_id"], taker.id);
  EXPECT_EQ(Challenge(taker, id)["staus"], "1");
  EXPECT_TRUE(Challenge(other, id).is_null());

  const std::string ref = std::to_string(id);
  const std::string pair = owner.id + "," + taker.id;
  EXPECT_EQ(Open("k1", owner.id + "," + other.id, 13, "challenge", ref).json["status"],
            "unlike_challenge");
  EXPECT_EQ(Open("k2", pair, 10, "challenge", ref).json["status"], "unlike_challenge");
  EXPECT_EQ(Open("k3", owner.id + ",0", 13, "challenge", ref).json["status"], "unlike_challenge");
  EXPECT_EQ(Coins(owner), 100);
  auto opened = Open("k4", taker.id + "," + owner.id, 13, "challenge", ref);
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(opened.json["firstPrize"], "21");
  EXPECT_EQ(Open("k5", pair, 13, "challenge", ref).json["status"], "challenge_played");
  ASSERT_EQ(Service("svc/session/record", {{"gs", opened.json["gs"]}, {"places", "1,0"}}).status,
            200);
  EXPECT_EQ(Coins(owner), 108);
  EXPECT_EQ(Coins(taker), 87);
  EXPECT_EQ(Challenge(owner, id)["staus"], "2");

  // Unplayed ten minutes: expired, and nobody can take it any more.
  auto later = As(owner, "api/player/createchallange",
                  {{"game_mode", "Quick"}, {"bidamount", "10"}, {"win_amount", "16"}});
  const std::string late = later.json["id"];
  server_.Advance(api::kChallengeUnplayedSeconds);
  server_.Sweep();
  EXPECT_EQ(Challenge(owner, std::stoll(late))["staus"], "3");
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", late}, {"roomid", "ch-3"}}),
            "Challange Not Open");
  ExpectWhole();
}

TEST_F(CompeteTest, AContestIsPlayedAtItsFeeAndSeatsAndPaysItsSecondPlace) {
  std::vector<Who> p;
  for (int i = 0; i < 4; ++i) p.push_back(Player(100));
  const std::string four = p[0].id + "," + p[1].id + "," + p[2].id + "," + p[3].id;
  EXPECT_EQ(Open("a", p[0].id + "," + p[1].id, 25, "contest", "c4").json["status"],
            "unlike_contest");
  EXPECT_EQ(Open("b", four, 10, "contest", "c4").json["status"], "unlike_contest");
  EXPECT_EQ(Open("c", four, 25, "contest", "nope").json["status"], "unknown_contest");
  EXPECT_EQ(Coins(p[0]), 100);
  auto opened = Open("d", four, 25, "contest", "c4");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(opened.json["firstPrize"], "60");
  EXPECT_EQ(opened.json["secondPrize"], "20");
  ASSERT_EQ(
      Service("svc/session/record", {{"gs", opened.json["gs"]}, {"places", "2,3,0,1"}}).status,
      200);
  EXPECT_EQ(Coins(p[2]), 135);
  EXPECT_EQ(Coins(p[3]), 95);
  EXPECT_EQ(Coins(p[0]), 75);
  EXPECT_EQ(Balance(api::kHouseCommission), 20);

  auto list = apitest::PostForm(server_.port(), "api/player/getludocontest", {{"type", "3"}});
  ASSERT_EQ(list.json["ludobidlist"].size(), 1u);
  EXPECT_EQ(list.json["ludobidlist"][0], (nlohmann::json{{"id", "c4"},
                                                         {"entry_fee", "25"},
                                                         {"first_prize", "60"},
                                                         {"second_prize", "20"},
                                                         {"game_type", "3"}}));
  EXPECT_EQ(apitest::PostForm(server_.port(), "api/player/getludocontest", {{"type", "ALL"}})
                .json["ludobidlist"]
                .size(),
            2u);
  EXPECT_EQ(apitest::PostForm(server_.port(), "api/player/getludocontest", {{"type", "2"}}).status,
            400);
  ExpectWhole();
}

TEST_F(CompeteTest, ATournamentOfEightWithAbsencesAndAVoidTablePaysItsFinalOnce) {
  std::vector<Who> p;
  for (int i = 0; i < 5; ++i) p.push_back(Player(50));
  const Who poor = Player(5), late = Player(50);
  for (const Who& w : p) {
    EXPECT_EQ(As(w, "api/join/tournament", {{"league_id", "T8"}, {"bidamount", "1"}})
                  .json.value("notice", ""),
              "Coin Updated");
  }
  auto again = As(p[0], "api/join/tournament", {{"league_id", "T8"}});
  EXPECT_EQ(again.json["message"], "Already Joined");
  EXPECT_FALSE(again.json.contains("notice"));
  EXPECT_EQ(Coins(p[0]), 40);
  EXPECT_EQ(Msg(poor, "api/join/tournament", {{"league_id", "T8"}}), "Low Balance");
  EXPECT_EQ(As(late, "api/join/tournament", {{"league_id", "T8"}, {"isbot", "1"}}).status, 400);
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "T9"}}), "Unknown Tournament");
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "'; --"}}), "Unknown Tournament");
  EXPECT_EQ(Msg(p[0], "api/player/tournament_table", {{"league_id", "T8"}}), "Wait");
  EXPECT_EQ(Msg(late, "api/player/tournament_table", {{"league_id", "T8"}}), "Not Joined");

  server_.Advance(1000);
  server_.Sweep();
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "T8"}}), "Tournament Started");
  EXPECT_EQ(Coins(poor), 5);
  EXPECT_EQ(Balance(api::TournamentPool("T8")), 80);
  auto players = As(p[0], "api/player/get_tournament_player", {{"league_id", "T8"}});
  ASSERT_EQ(players.json["playerlist"].size(), 8u);
  EXPECT_EQ(players.json["playerlist"][7]["is_bot"], 1);
  auto live = As(p[0], "api/player/get_tournaments", {{"status", "1"}}).json["tournamentlist"];
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]["round"], "1");
  EXPECT_EQ(live[0]["joined"], "8");

  // Round 1: (p0, p1) play; (p2, p3): only p2 comes; (p4, computer): the session goes void;
  // (computer, computer) went on at the draw.
  auto t01 = As(p[1], "api/player/tournament_table", {{"league_id", "T8"}});
  ASSERT_EQ(t01.json["message"], "Success") << t01.body;
  EXPECT_EQ(t01.json["seats"], p[0].id + "," + p[1].id);
  const std::string room01 = t01.json["room_id"];
  EXPECT_EQ(Open("t-bad", p[0].id + "," + p[2].id, 0, "tournament", "T8", room01).json["status"],
            "unlike_tournament");
  EXPECT_EQ(Open("t-fee", p[0].id + "," + p[1].id, 10, "tournament", "T8", room01).status, 400);
  auto s01 = Open("t01", p[1].id + "," + p[0].id, 0, "tournament", "T8", room01);
  ASSERT_EQ(s01.status, 200) << s01.body;
  EXPECT_EQ(s01.json["firstPrize"], "0");
  ASSERT_EQ(Service("svc/session/record", {{"gs", s01.json["gs"]}, {"places", "0,1"}}).status, 200);
  EXPECT_EQ(Msg(p[0], "api/player/tournament_table", {{"league_id", "T8"}}), "Eliminated");
  EXPECT_EQ(Msg(p[1], "api/player/tournament_table", {{"league_id", "T8"}}), "Wait");

  EXPECT_EQ(Msg(p[2], "api/player/tournament_table", {{"league_id", "T8"}}), "Success");
  auto t4 = As(p[4], "api/player/tournament_table", {{"league_id", "T8"}});
  EXPECT_EQ(t4.json["seats"], p[4].id + ",0");
  auto s4 = Open("t4", p[4].id + ",0", 0, "tournament", "T8", t4.json["room_id"]);
  ASSERT_EQ(s4.status, 200) << s4.body;
  server_.Advance(api::kTournamentAbsentSeconds);
  server_.Sweep();
  // The absent p3 lost; the table with a session waits for it.
  EXPECT_EQ(Msg(p[3], "api/player/tournament_table", {{"league_id", "T8"}}), "Eliminated");
  EXPECT_EQ(Msg(p[2], "api/player/tournament_table", {{"league_id", "T8"}}), "Wait");
  server_.Advance(600);
  server_.Sweep();  // the session is void: both came, the first drawn goes on
  auto final_table = As(p[4], "api/player/tournament_table", {{"league_id", "T8"}});
  ASSERT_EQ(final_table.json["message"], "Success") << final_table.body;
  EXPECT_EQ(final_table.json["round"], "2");
  EXPECT_EQ(final_table.json["seats"], p[1].id + "," + p[2].id + "," + p[4].id + ",0");

  const std::string four = p[1].id + "," + p[2].id + "," + p[4].id + ",0";
  const int64_t commission = Balance(api::kHouseCommission);
  auto fin = Open("final", four, 0, "tournament", "T8", final_table.json["room_id"]);
  ASSERT_EQ(fin.status, 200) << fin.body;
  ASSERT_EQ(Service("svc/session/record", {{"gs", fin.json["gs"]}, {"places", "3,2,0,1"}}).status,
            200);
  ASSERT_EQ(Service("svc/session/record", {{"gs", fin.json["gs"]}, {"places", "3,2,0,1"}}).status,
            200);
  server_.Sweep();
  // The computer won (its prize to the house's bot account), p4 second, p1 third.
  EXPECT_EQ(Coins(p[4]), 60);
  EXPECT_EQ(Coins(p[1]), 50);
  EXPECT_EQ(Coins(p[2]), 40);
  EXPECT_EQ(Balance(api::TournamentPool("T8")), 0);
  EXPECT_EQ(Balance(api::kHouseCommission), commission + 10);
  EXPECT_EQ(Msg(p[4], "api/player/tournament_table", {{"league_id", "T8"}}), "Finished");
  auto done = As(p[0], "api/player/get_tournaments", {{"status", "2"}}).json["tournamentlist"];
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["round"], "2");
  ExpectWhole();
}

TEST_F(CompeteTest, ALeagueChargesLaterChancesRanksTiesAndPaysItsTableOnce) {
  const Who a = Player(100), b = Player(100), c = Player(100), outsider = Player(100);
  // b joins a second after c: with equal points and chances, c stands before b.
  for (const Who* w : {&a, &c, &b}) {
    EXPECT_EQ(As(*w, "api/join/handleague", {{"league_id", "LG"}, {"bidamount", "1"}})
                  .json.value("notice", ""),
              "Coin Updated");
    if (w == &c) server_.Advance(1);
  }
  EXPECT_EQ(Msg(a, "api/join/handleague", {{"league_id", "LG"}}), "Already Joined");
  EXPECT_EQ(Msg(a, "api/join/handleague", {{"league_id", "NOPE"}}), "Unknown League");
  EXPECT_EQ(Coins(a), 90);
  const std::string ab = a.id + "," + b.id;
  EXPECT_EQ(Open("early", ab, 10, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  server_.Advance(99);
  EXPECT_EQ(
      Open("out", a.id + "," + outsider.id, 10, "league", "LG", "r", "cricket").json["status"],
      "unlike_league");
  EXPECT_EQ(Open("fee", ab, 20, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  EXPECT_EQ(Open("ludo", ab, 10, "league", "LG", "r", "ludo").json["status"], "unlike_league");

  auto record = [&](const std::string& key, const std::string& seats, const std::string& points) {
    auto opened = Open(key, seats, 10, "league", "LG", "r", "cricket");
    EXPECT_EQ(opened.status, 200) << opened.body;
    EXPECT_EQ(opened.json["firstPrize"], "0");
    EXPECT_EQ(Service("svc/session/record",
                      {{"gs", opened.json["gs"]}, {"places", "0,1"}, {"points", points}})
                  .status,
              200);
  };
  // First chances are free; c's and b's second chances cost the fee.
  record("g1", ab, "30,20");
  EXPECT_EQ(Coins(a), 90);
  EXPECT_EQ(Coins(b), 90);
  record("g2", c.id + ",0", "10,40");
  record("g3", c.id + "," + b.id, "20,10");
  EXPECT_EQ(Coins(c), 80);
  EXPECT_EQ(Coins(b), 80);
  // b has used both chances; a void game gives a chance and its fee back.
  EXPECT_EQ(Open("g4", ab, 10, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  auto dropped = Open("g5", a.id + ",0", 10, "league", "LG", "r", "cricket");
  ASSERT_EQ(dropped.status, 200);
  EXPECT_EQ(Coins(a), 80);
  server_.Advance(600);
  server_.Sweep();
  EXPECT_EQ(Coins(a), 90);

  // a: 30 in one chance; c: 30 in two, joined before b; b: 30 in two.
  auto board = As(c, "api/player/getleagueusers", {{"matchid", "LG"}}).json["leagueleaderboard"];
  ASSERT_EQ(board.size(), 3u);
  EXPECT_EQ(board[0]["player_id"], a.id);
  EXPECT_EQ(board[1]["player_id"], c.id);
  EXPECT_EQ(board[2]["player_id"], b.id);
  EXPECT_EQ(board[2]["rank"], 3);
  EXPECT_EQ(board[1]["chances_used"], 2);

  server_.Advance(1100);
  server_.Sweep();
  server_.Sweep();
  EXPECT_EQ(Coins(a), 110);
  EXPECT_EQ(Coins(c), 90);
  EXPECT_EQ(Coins(b), 80);
  EXPECT_EQ(Balance(api::LeaguePool("LG")), 0);
  EXPECT_EQ(Msg(outsider, "api/join/handleague", {{"league_id", "LG"}}), "League Closed");
  auto finished = As(a, "api/player/getleague", {{"status", "3"}, {"game", "2"}});
  ASSERT_EQ(finished.json["leaguelist"].size(), 1u);
  EXPECT_EQ(finished.json["leaguelist"][0]["is_joined"], 1);
  EXPECT_EQ(As(a, "api/player/getleague", {{"status", "2"}, {"game", "2"}}).status, 400);

  auto leaders = apitest::Get(server_.port(), "api/player/leaderboard");
  ASSERT_EQ(leaders.status, 200);
  ASSERT_GE(leaders.json["leaderboard"].size(), 1u);
  EXPECT_EQ(leaders.json["leaderboard"][0]["username"], "P1");
  EXPECT_EQ(leaders.json["leaderboard"][0]["wincoin"], "20");
  ExpectWhole();
}

// Random joins, accepts, sessions, records, voids and clock jumps: the ledger stays whole,
// each fee is taken once per entrant and chance, each prize once, and no pool goes below zero.
TEST_F(CompeteTest, ARandomRunKeepsEveryPoolWhole) {
  std::mt19937 rng(20270101);
  std::vector<Who> p;
  for (int i = 0; i < 8; ++i) p.push_back(Player(200));
  std::vector<std::string> open_sessions;
  std::vector<std::string> challenges;
  int keys = 0;
  for (int step = 0; step < 300; ++step) {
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
        std::string ref = kind == "league" ? "LG" : (challenges.empty() ? "1" : challenges.back());
        auto opened = Open("k" + std::to_string(++keys), seats, kind == "league" ? 10 : 10, kind,
                           ref, "r", kind == "league" ? "cricket" : "ludo");
        if (opened.status == 200) open_sessions.push_back(opened.json["gs"]);
        break;
      }
      case 5: {
        auto table = As(w, "api/player/tournament_table", {{"league_id", "T8"}});
        if (table.json.value("message", "") == "Success") {
          auto opened = Open("k" + std::to_string(++keys), table.json["seats"], 0, "tournament",
                             "T8", table.json["room_id"]);
          if (opened.status == 200) open_sessions.push_back(opened.json["gs"]);
        }
        break;
      }
      case 6:
        if (!open_sessions.empty()) {
          const std::string gs = open_sessions[rng() % open_sessions.size()];
          auto seats = std::to_string(rng() % 2);
          Service("svc/session/record",
                  {{"gs", gs}, {"places", rng() % 2 ? "0,1" : "1,0"}, {"points", "5,3"}});
          Service("svc/session/record", {{"gs", gs}, {"places", "0,1,2,3"}});
        }
        break;
      case 7:
        server_.Advance(static_cast<int64_t>(rng() % 300));
        server_.Sweep();
        break;
      default:
        As(w, "api/player/getchallanges", {});
        break;
    }
  }
  server_.Advance(5000);
  server_.Sweep();
  server_.Sweep();
  server_.Sweep();
  ExpectWhole();
  EXPECT_EQ(Balance(api::LeaguePool("LG")), 0);
  // Each entrant paid its entry once.
  auto db = server_.store().Pool().Acquire();
  for (const char* prefix : {"tfee:T8:%", "ljoin:LG:%"}) {
    auto rows = db->Query(
        "SELECT COUNT(*), COUNT(DISTINCT from_account) FROM movements WHERE op_key LIKE $1",
        {prefix});
    EXPECT_EQ(rows[0][0], rows[0][1]) << prefix;
  }
  auto entrants = db->Query(
      "SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = 'T8' AND player_id > 0", {});
  auto fees = db->Query("SELECT COUNT(*) FROM movements WHERE op_key LIKE 'tfee:T8:%'", {});
  EXPECT_EQ(entrants[0][0], fees[0][0]);
}

TEST(CompeteSeed, PrizesAboveTheFeesAreRefusedOnLoad) {
  const char* rows[] = {
      R"("fixed_prizes": [{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2,
          "first_prize": 15, "second_prize": 6}])",
      R"("fixed_prizes": [{"kind": "contest", "id": "1", "entry_fee": 9, "seats": 2,
          "first_prize": 10}])",
      R"("tournaments": [{"id": "t", "entry_fee": 10, "rounds": 1, "prize1": 30, "prize2": 10,
          "prize3": 1, "start_in": 5}])",
      R"("tournaments": [{"id": "t", "entry_fee": 10, "rounds": 1, "prize1": 5, "prize2": 10,
          "prize3": 1, "start_in": 5}])",
      R"("tournaments": [{"id": "t", "entry_fee": 10, "rounds": 0, "prize1": 5, "prize2": 1,
          "prize3": 1, "start_in": 5}])",
      R"("leagues": [{"id": "l", "game": 2, "entry_fee": 10, "total_spots": 2,
          "total_chances": 1, "prizepool": 30, "start_in": 1, "end_in": 2, "result_in": 3,
          "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 30}]}])",
      R"("leagues": [{"id": "l", "game": 2, "entry_fee": 10, "total_spots": 2,
          "total_chances": 1, "prizepool": 20, "start_in": 1, "end_in": 2, "result_in": 3,
          "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 15}]}])",
      R"("leagues": [{"id": "l", "game": 3, "entry_fee": 10, "total_spots": 2,
          "total_chances": 1, "prizepool": 10, "start_in": 1, "end_in": 2, "result_in": 3,
          "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 10}]}])",
      R"("leagues": [{"id": "l", "game": 2, "entry_fee": 10, "total_spots": 2,
          "total_chances": 1, "prizepool": 10, "start_in": 5, "end_in": 2, "result_in": 3,
          "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 10}]}])",
      R"("leagues": [{"id": "l", "game": 2, "entry_fee": 10, "total_spots": 2,
          "total_chances": 1, "prizepool": 10, "start_in": 1, "end_in": 2, "result_in": 3,
          "pool": [{"rank_from": 1, "rank_to": 3, "prize_amount": 10}]}])",
  };
  for (const char* row : rows) {
    std::string error;
    auto json = nlohmann::json::parse(std::string(R"({"app_version": "1", "website_url": "",
        "stakes": [10], "bots": [], "banners": [], )") +
                                      row + "}");
    EXPECT_FALSE(api::SeedData::FromJson(json, &error)) << row;
  }
  EXPECT_EQ(api::ParseUtc("2027-01-01 00:00:00"), 1798761600);
  EXPECT_EQ(api::FormatUtc(1798761600), "2027-01-01 00:00:00");
  EXPECT_FALSE(api::ParseUtc("2027-13-01 00:00:00"));
}

}  // namespace

namespace {

// ludobrisk-api as a process with the shipped seed: a contest with a second prize and a
// league's join and chance settled, the league's join refused twice, then `ludobrisk-api audit`.
class CompeteProcess : public ::testing::TestWithParam<std::string> {};

TEST_P(CompeteProcess, ContestAndLeagueMoneyPassesTheAudit) {
  api::InitCrypto();
  apitest::TempDir dir;
  std::ofstream(dir.path() + "/settings.json") << R"({"service_key": ")" << kKey << R"("})";
  nlohmann::json seed = nlohmann::json::parse(std::ifstream(LB_API_SHIPPED_SEED));
  seed["leagues"][0]["start_in"] = 0;
  std::ofstream(dir.path() + "/seed.json") << seed.dump();
  std::vector<std::string> args = {"--settings", dir.path() + "/settings.json"};
  std::vector<std::string> where = {"--data", dir.path()};
  api::DbPool::Factory factory;
  if (GetParam() == "sqlite") {
    const std::string path = dir.path() + "/api.sqlite3";
    factory = [path] { return api::OpenSqlite(path); };
  } else {
    auto& cluster = apitest::PgCluster::Get();
    LB_NEED_POSTGRES(cluster);
    const std::string url = cluster.NewDatabase();
    factory = [url] { return api::OpenPostgres(url); };
    where = {"--database", url};
    args.insert(args.end(), where.begin(), where.end());
  }
  std::vector<Who> p;
  {
    apitest::ServerProcess server(dir.path(), args);
    {
      api::Store store(factory);
      for (int i = 0; i < 4; ++i) {
        char token[65];
        std::snprintf(token, sizeof token, "%064x", i + 1);
        auto id = store.CreatePlayer({"71000" + std::to_string(10000 + i), "Q", "", "", {}}, 100, 0,
                                     api::HashSecret(token), 4'000'000'000, "", 0);
        ASSERT_TRUE(id);
        p.push_back({std::to_string(*id), token});
      }
    }
    auto as = [&](const Who& w, const std::string& path, Fields f) {
      f.emplace_back("playerid", w.id);
      return apitest::PostForm(server.port(), path, f, w.token);
    };
    auto service = [&](const Fields& f, const std::string& path = "svc/session/open") {
      return apitest::PostFormWith(server.port(), path, f, {{"x-service-key", kKey}});
    };
    const std::string four = p[0].id + "," + p[1].id + "," + p[2].id + "," + p[3].id;
    auto opened = service({{"key", "c"},
                           {"room", "r"},
                           {"seats", four},
                           {"stake", "25"},
                           {"kind", "contest"},
                           {"ref", "2"}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    EXPECT_EQ(opened.json["secondPrize"], "20");
    ASSERT_EQ(
        service({{"gs", opened.json["gs"]}, {"places", "3,2,1,0"}}, "svc/session/record").status,
        200);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(as(p[0], "api/join/handleague", {{"league_id", "1"}}).json["message"],
                i == 0 ? "Coin Updated" : "Already Joined");
    EXPECT_EQ(as(p[1], "api/join/handleague", {{"league_id", "1"}}).json["totalcoin"], "55");
    auto game = service({{"key", "l"},
                         {"room", "r2"},
                         {"seats", p[0].id + "," + p[1].id},
                         {"stake", "20"},
                         {"kind", "league"},
                         {"ref", "1"},
                         {"game", "cricket"}});
    ASSERT_EQ(game.status, 200) << game.body;
    ASSERT_EQ(service({{"gs", game.json["gs"]}, {"places", "0,1"}, {"points", "12,3"}},
                      "svc/session/record")
                  .status,
              200);
    auto board = as(p[1], "api/player/getleagueusers", {{"matchid", "1"}});
    ASSERT_EQ(board.json["leagueleaderboard"].size(), 2u);
    EXPECT_EQ(board.json["leagueleaderboard"][0]["player_id"], p[0].id);
    EXPECT_EQ(as(p[3], "api/player/getleaguepool", {{"matchid", "1"}}).json["leaguepool"].size(),
              4u);
    // A challenge between p2 and p3, and a tournament's entry.
    auto made = as(p[2], "api/player/createchallange",
                   {{"game_mode", "Classic"}, {"bidamount", "10"}, {"win_amount", "16"}});
    ASSERT_EQ(made.json["message"], "Success") << made.body;
    const std::string cid = made.json["id"];
    EXPECT_EQ(
        as(p[3], "api/player/acceptchallange", {{"id", cid}, {"roomid", "c1"}}).json["message"],
        "Success");
    auto duel = service({{"key", "d"},
                         {"room", "c1"},
                         {"seats", p[3].id + "," + p[2].id},
                         {"stake", "10"},
                         {"kind", "challenge"},
                         {"ref", cid}});
    ASSERT_EQ(duel.status, 200) << duel.body;
    ASSERT_EQ(service({{"gs", duel.json["gs"]}, {"places", "1,0"}}, "svc/session/record").status,
              200);
    EXPECT_EQ(as(p[2], "api/player/getchallanges", {}).json["contest"][0]["staus"], "2");
    EXPECT_EQ(as(p[3], "api/join/tournament", {{"league_id", "1"}}).json["notice"], "Coin Updated");
    EXPECT_EQ(as(p[3], "api/player/get_tournaments", {{"status", "0"}})
                  .json["tournamentlist"][0]["is_joined"],
              "1");
    // Prizes won: p3 the contest's 60; p2 its second 20 and the challenge's 16.
    auto leaders = apitest::Get(server.port(), "api/player/leaderboard").json["leaderboard"];
    ASSERT_EQ(leaders.size(), 2u);
    EXPECT_EQ(leaders[0]["wincoin"], "60");
    EXPECT_EQ(leaders[1]["wincoin"], "36");
    server.Stop();
  }
  std::vector<std::string> audit = {"audit"};
  audit.insert(audit.end(), where.begin(), where.end());
  EXPECT_EQ(apitest::RunApiCommand(audit), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, CompeteProcess, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
