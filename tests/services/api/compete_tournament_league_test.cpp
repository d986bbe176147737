// A tournament of eight with absences and a void table, and a league with chances and ties.
#include <gtest/gtest.h>

#include "compete_backend_rig.h"

namespace {

using namespace competerig;

// Five players join and the computer fills the other three of eight places. Four tables of two
// send one each to a final of four, and each first round table ends in its own way: by a record,
// by an absence, by a void session, or at the draw. Clock jumps followed by sweeps move the
// tournament on.
TEST_F(CompeteTest, ATournamentOfEightWithAbsencesAndAVoidTablePaysItsFinalOnce) {
  std::vector<Who> p;
  for (int i = 0; i < 5; ++i) p.push_back(Player(50));
  const Who poor = Player(5), late = Player(50);
  for (const Who& w : p) {
    // The form claims a bid of 1, yet 10 coins are taken, as the balance of 40 below shows: the
    // fee comes from the server.
    EXPECT_EQ(As(w, "api/join/tournament", {{"league_id", "T8"}, {"bidamount", "1"}})
                  .json.value("notice", ""),
              "Coin Updated");
  }
  // Joining again is answered without the coin notice and without a second charge.
  auto again = As(p[0], "api/join/tournament", {{"league_id", "T8"}});
  EXPECT_EQ(again.json["message"], "Already Joined");
  EXPECT_FALSE(again.json.contains("notice"));
  EXPECT_EQ(Coins(p[0]), 40);
  EXPECT_EQ(Msg(poor, "api/join/tournament", {{"league_id", "T8"}}), "Low Balance");
  EXPECT_EQ(As(late, "api/join/tournament", {{"league_id", "T8"}, {"isbot", "1"}}).status, 400);
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "T9"}}), "Unknown Tournament");
  // Quotes and other signs in an id are plain text that matches no tournament.
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "'; --"}}), "Unknown Tournament");
  EXPECT_EQ(Msg(p[0], "api/player/tournament_table", {{"league_id", "T8"}}), "Wait");
  EXPECT_EQ(Msg(late, "api/player/tournament_table", {{"league_id", "T8"}}), "Not Joined");

  server_.Advance(1000);
  server_.Sweep();
  EXPECT_EQ(Msg(late, "api/join/tournament", {{"league_id", "T8"}}), "Tournament Started");
  EXPECT_EQ(Coins(poor), 5);
  // All eight places count at 10 coins each, the computer's three included, though only five
  // players paid.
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
  // The seats come in the order of the draw, whichever of the two players asks.
  EXPECT_EQ(t01.json["seats"], p[0].id + "," + p[1].id);
  const std::string room01 = t01.json["room_id"];
  // Two opens that must fail: one with a player from another table, one with a stake, since the
  // entry was paid on joining and a tournament session has a stake of 0.
  EXPECT_EQ(Open("t-bad", p[0].id + "," + p[2].id, 0, "tournament", "T8", room01).json["status"],
            "unlike_tournament");
  EXPECT_EQ(Open("t-fee", p[0].id + "," + p[1].id, 10, "tournament", "T8", room01).status, 400);
  // Opened with the seats reversed, so seat 0 is p1, and the record "0,1" below sends p1 on and p0
  // out.
  auto s01 = Open("t01", p[1].id + "," + p[0].id, 0, "tournament", "T8", room01);
  ASSERT_EQ(s01.status, 200) << s01.body;
  // A single table pays nothing. The prizes come from the tournament's pool after the final.
  EXPECT_EQ(s01.json["firstPrize"], "0");
  ASSERT_EQ(Service("svc/session/record", {{"gs", s01.json["gs"]}, {"places", "0,1"}}).status, 200);
  EXPECT_EQ(Msg(p[0], "api/player/tournament_table", {{"league_id", "T8"}}), "Eliminated");
  EXPECT_EQ(Msg(p[1], "api/player/tournament_table", {{"league_id", "T8"}}), "Wait");

  // Asking for the table is how p2 shows up. p3 does not ask before the deadline, and that decides
  // their table.
  EXPECT_EQ(Msg(p[2], "api/player/tournament_table", {{"league_id", "T8"}}), "Success");
  auto t4 = As(p[4], "api/player/tournament_table", {{"league_id", "T8"}});
  EXPECT_EQ(t4.json["seats"], p[4].id + ",0");
  // This session is opened and left without a record, so that it turns void later.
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
  // The finalists stand in the order of their first round tables: p1, p2, p4 and the computer.
  EXPECT_EQ(final_table.json["seats"], p[1].id + "," + p[2].id + "," + p[4].id + ",0");

  const std::string four = p[1].id + "," + p[2].id + "," + p[4].id + ",0";
  // Taken before the final, so the later check sees only what the final adds to the commission.
  const int64_t commission = Balance(api::kHouseCommission);
  auto fin = Open("final", four, 0, "tournament", "T8", final_table.json["room_id"]);
  ASSERT_EQ(fin.status, 200) << fin.body;
  // Seat 3, the computer, is first, then seat 2 (p4), seat 0 (p1) and seat 1 (p2). The same record
  // is sent twice: the repeat is answered with 200 as well, and must not pay again.
  ASSERT_EQ(Service("svc/session/record", {{"gs", fin.json["gs"]}, {"places", "3,2,0,1"}}).status,
            200);
  ASSERT_EQ(Service("svc/session/record", {{"gs", fin.json["gs"]}, {"places", "3,2,0,1"}}).status,
            200);
  server_.Sweep();
  // The computer won (its prize to the house's bot account), p4 second, p1 third.
  EXPECT_EQ(Coins(p[4]), 60);
  // p1 ends at 50 - 10 + 10 = 50 with the third prize, while p2 has only paid its entry. p4, with
  // the second prize of 20, ends at 60.
  EXPECT_EQ(Coins(p[1]), 50);
  EXPECT_EQ(Coins(p[2]), 40);
  // The 80 coins are gone in full: 40 for first place, 20 and 10 for the next two, and 10 as
  // commission.
  EXPECT_EQ(Balance(api::TournamentPool("T8")), 0);
  EXPECT_EQ(Balance(api::kHouseCommission), commission + 10);
  EXPECT_EQ(Msg(p[4], "api/player/tournament_table", {{"league_id", "T8"}}), "Finished");
  auto done = As(p[0], "api/player/get_tournaments", {{"status", "2"}}).json["tournamentlist"];
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["round"], "2");
  ExpectWhole();
}

// Plays a league in which three members end with equal points, so the order rests on chances used
// and then on the time of joining. Joining pays for the first chance, a later chance costs the fee
// again, and prizes are paid once the league is over.
TEST_F(CompeteTest, ALeagueChargesLaterChancesRanksTiesAndPaysItsTableOnce) {
  const Who a = Player(100), b = Player(100), c = Player(100), outsider = Player(100);
  // b joins a second after c: with equal points and chances, c stands before b.
  for (const Who* w : {&a, &c, &b}) {
    EXPECT_EQ(As(*w, "api/join/handleague", {{"league_id", "LG"}, {"bidamount", "1"}})
                  .json.value("notice", ""),
              "Coin Updated");
    // Without this second c and b would have joined at the same moment, and nothing here would set
    // one before the other.
    if (w == &c) server_.Advance(1);
  }
  EXPECT_EQ(Msg(a, "api/join/handleague", {{"league_id", "LG"}}), "Already Joined");
  EXPECT_EQ(Msg(a, "api/join/handleague", {{"league_id", "NOPE"}}), "Unknown League");
  EXPECT_EQ(Coins(a), 90);
  const std::string ab = a.id + "," + b.id;
  // The same open works later, so the start time alone refuses it here.
  EXPECT_EQ(Open("early", ab, 10, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  // With the second spent between the joins this makes 100, enough for the league to have started.
  server_.Advance(99);
  // Three opens differ in one point each: a player who never joined, a stake of 20, and the wrong
  // game.
  EXPECT_EQ(
      Open("out", a.id + "," + outsider.id, 10, "league", "LG", "r", "cricket").json["status"],
      "unlike_league");
  EXPECT_EQ(Open("fee", ab, 20, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  EXPECT_EQ(Open("ludo", ab, 10, "league", "LG", "r", "ludo").json["status"], "unlike_league");

  // Opens a session and records it at once. The places are the same each time and only the points,
  // given in seat order, change, because the league ranks by points. No game pays a prize of its
  // own.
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
  // Both hold 90 as they did after joining, so the first game charged nothing.
  EXPECT_EQ(Coins(a), 90);
  EXPECT_EQ(Coins(b), 90);
  // c scores 10 here and 20 in the next game, 30 in all. The computer's 40 points put nobody on
  // the board, which has three rows.
  record("g2", c.id + ",0", "10,40");
  record("g3", c.id + "," + b.id, "20,10");
  EXPECT_EQ(Coins(c), 80);
  EXPECT_EQ(Coins(b), 80);
  // b has used both chances; a void game gives a chance and its fee back.
  EXPECT_EQ(Open("g4", ab, 10, "league", "LG", "r", "cricket").json["status"], "unlike_league");
  // This is a's second chance, so it costs 10 and leaves 80. No record follows, and 600 seconds
  // later the sweep makes the game void and gives the 10 back.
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
  // Equal points do not share a rank: b is third although all three have 30.
  EXPECT_EQ(board[2]["rank"], 3);
  EXPECT_EQ(board[1]["chances_used"], 2);

  server_.Advance(1100);
  server_.Sweep();
  server_.Sweep();
  // a gets 20 on top of 90 and c gets 10 on top of 80, while b gets nothing.
  EXPECT_EQ(Coins(a), 110);
  EXPECT_EQ(Coins(c), 90);
  EXPECT_EQ(Coins(b), 80);
  // Three entries and two later chances brought in 50 coins and the prizes took 30, so the other
  // 20 must have left the pool too.
  EXPECT_EQ(Balance(api::LeaguePool("LG")), 0);
  EXPECT_EQ(Msg(outsider, "api/join/handleague", {{"league_id", "LG"}}), "League Closed");
  auto finished = As(a, "api/player/getleague", {{"status", "3"}, {"game", "2"}});
  ASSERT_EQ(finished.json["leaguelist"].size(), 1u);
  EXPECT_EQ(finished.json["leaguelist"][0]["is_joined"], 1);
  // Status 2 is refused for leagues, while for tournaments it lists the finished ones.
  EXPECT_EQ(As(a, "api/player/getleague", {{"status", "2"}, {"game", "2"}}).status, 400);

  auto leaders = apitest::Get(server_.port(), "api/player/leaderboard");
  ASSERT_EQ(leaders.status, 200);
  ASSERT_GE(leaders.json["leaderboard"].size(), 1u);
  EXPECT_EQ(leaders.json["leaderboard"][0]["username"], "P1");
  // The board counts winnings, not the balance: 20 is a's league prize, while a holds 110 coins.
  EXPECT_EQ(leaders.json["leaderboard"][0]["wincoin"], "20");
  ExpectWhole();
}

}  // namespace
