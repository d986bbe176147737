// Competitions at the backend, in process on a clock the tests move: challenges between two
// players, contests with a second prize, and prizes above the fees refused on load.
#include <gtest/gtest.h>

#include "compete_backend_rig.h"

namespace {

using namespace competerig;

// Follows a challenge from creation through acceptance, session and record to its end, then lets a
// second one expire. The form's win amount has to agree with the server's own figure, and coins
// move when the session opens, not when the challenge is made or accepted.
TEST_F(CompeteTest, AChallengeIsItsTwoPlayersGameOncePaidByTheServersPrize) {
  const Who owner = Player(100), taker = Player(100), other = Player(100), poor = Player(5);
  struct Bad {
    Fields form;
    const char* message;
  };
  // Each row breaks one thing. The 9 coin row carries the matching win amount 14 and the 101 coin
  // row the matching 162, so what refuses them is the fee itself and the owner's 100 coins. The
  // space that ends the last message is part of the expected text.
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
  // The accepted pairs fit 80 percent of both entries, rounded to a whole coin: 2 x 13 = 26, of
  // which 80 percent is 20.8, so 21.
  auto made = As(owner, "api/player/createchallange",
                 {{"game_mode", "Classic"}, {"bidamount", "13"}, {"win_amount", "21"}});
  ASSERT_EQ(made.json.value("message", ""), "Success") << made.body;
  const int64_t id = std::stoll(made.json["id"].get<std::string>());
  // The key is spelled "staus" in the answer itself, so the test has to read it that way. Here 0
  // is open, and further down 1 is accepted, 2 played and 3 expired.
  EXPECT_EQ(Challenge(other, id)["staus"], "0");

  EXPECT_EQ(Msg(owner, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "x"}}),
            "Own Challange");
  // This player holds 5 coins against an entry of 13. The balance is looked at on acceptance
  // although nothing is charged yet.
  EXPECT_EQ(Msg(poor, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "x"}}),
            "Low Balance");
  // An id that is no number and an id that does not exist get the same answer as a challenge
  // already taken.
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", "x1"}, {"roomid", "x"}}),
            "Challange Not Open");
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", "999"}, {"roomid", "x"}}),
            "Challange Not Open");
  // A room name with a space fails as a bad request, not with a message. The challenge stays open
  // after it, as the next acceptance shows.
  EXPECT_EQ(As(taker, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "a b"}})
                .status,
            400);
  EXPECT_EQ(
      Msg(taker, "api/player/acceptchallange", {{"id", std::to_string(id)}, {"roomid", "ch-1"}}),
      "Success");
  // The first taker keeps the challenge. This later attempt must not replace the room, which is
  // still ch-1 below.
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
  // Three opens each differ from the accepted challenge in one point: another opponent, a stake of
  // 10 instead of 13, and the computer in the taker's seat.
  EXPECT_EQ(Open("k1", owner.id + "," + other.id, 13, "challenge", ref).json["status"],
            "unlike_challenge");
  EXPECT_EQ(Open("k2", pair, 10, "challenge", ref).json["status"], "unlike_challenge");
  EXPECT_EQ(Open("k3", owner.id + ",0", 13, "challenge", ref).json["status"], "unlike_challenge");
  // Still the full 100 after creating, being accepted and three refused opens.
  EXPECT_EQ(Coins(owner), 100);
  // The seats are given in the reverse order, which is allowed because the pair is the same. From
  // here seat 0 is the taker and seat 1 the owner, and the record below counts by these seats.
  auto opened = Open("k4", taker.id + "," + owner.id, 13, "challenge", ref);
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(opened.json["firstPrize"], "21");
  // One session uses the challenge up, even before its result is recorded and under a new key.
  EXPECT_EQ(Open("k5", pair, 13, "challenge", ref).json["status"], "challenge_played");
  ASSERT_EQ(Service("svc/session/record", {{"gs", opened.json["gs"]}, {"places", "1,0"}}).status,
            200);
  // Places list seat numbers from the winner down, so "1,0" makes the owner first: 100 - 13 + 21 =
  // 108. The taker just loses the entry: 100 - 13 = 87.
  EXPECT_EQ(Coins(owner), 108);
  EXPECT_EQ(Coins(taker), 87);
  EXPECT_EQ(Challenge(owner, id)["staus"], "2");

  // Unplayed ten minutes: expired, and nobody can take it any more.
  auto later = As(owner, "api/player/createchallange",
                  {{"game_mode", "Quick"}, {"bidamount", "10"}, {"win_amount", "16"}});
  const std::string late = later.json["id"];
  // The clock moves by exactly the limit, so a challenge must count as expired once that many
  // seconds have passed, not one second later.
  server_.Advance(api::kChallengeUnplayedSeconds);
  server_.Sweep();
  EXPECT_EQ(Challenge(owner, std::stoll(late))["staus"], "3");
  EXPECT_EQ(Msg(taker, "api/player/acceptchallange", {{"id", late}, {"roomid", "ch-3"}}),
            "Challange Not Open");
  ExpectWhole();
}

// Opens a contest with wrong seats, a wrong fee and an unknown id before the right one, then
// checks that both prizes and the commission add up to the fees.
TEST_F(CompeteTest, AContestIsPlayedAtItsFeeAndSeatsAndPaysItsSecondPlace) {
  std::vector<Who> p;
  for (int i = 0; i < 4; ++i) p.push_back(Player(100));
  const std::string four = p[0].id + "," + p[1].id + "," + p[2].id + "," + p[3].id;
  EXPECT_EQ(Open("a", p[0].id + "," + p[1].id, 25, "contest", "c4").json["status"],
            "unlike_contest");
  EXPECT_EQ(Open("b", four, 10, "contest", "c4").json["status"], "unlike_contest");
  EXPECT_EQ(Open("c", four, 25, "contest", "nope").json["status"], "unknown_contest");
  // None of the refused opens may have charged the 25 coins.
  EXPECT_EQ(Coins(p[0]), 100);
  auto opened = Open("d", four, 25, "contest", "c4");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(opened.json["firstPrize"], "60");
  EXPECT_EQ(opened.json["secondPrize"], "20");
  // Seat 2 is first and seat 3 second, so the winners are not the first players in the list.
  ASSERT_EQ(
      Service("svc/session/record", {{"gs", opened.json["gs"]}, {"places", "2,3,0,1"}}).status,
      200);
  // Each player paid 25. First place ends at 100 - 25 + 60 = 135, second at 100 - 25 + 20 = 95,
  // and the others at 75.
  EXPECT_EQ(Coins(p[2]), 135);
  EXPECT_EQ(Coins(p[3]), 95);
  EXPECT_EQ(Coins(p[0]), 75);
  // Fees are 4 x 25 = 100 and prizes 60 + 20 = 80, so the remaining 20 is the commission.
  EXPECT_EQ(Balance(api::kHouseCommission), 20);

  auto list = apitest::PostForm(server_.port(), "api/player/getludocontest", {{"type", "3"}});
  ASSERT_EQ(list.json["ludobidlist"].size(), 1u);
  // The whole object is compared, so an added, missing or renamed field fails here, as does a
  // number sent as a number instead of text.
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

// Puts one faulty entry at a time into otherwise plain seed data and expects the load to refuse
// it.
TEST(CompeteSeed, PrizesAboveTheFeesAreRefusedOnLoad) {
  // The contests have prizes of 21 against fees of 20, then a fee of 9 whose prize would fit. The
  // tournaments have prizes of 41 against four fees of 10, a second prize above the first, and no
  // rounds. The leagues have a pool of 30 against 20 in fees, a table paying 15 of 20, game 3
  // where the others have 2, a start after the end, and ranks to 3 with 2 spots.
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
    // The wrapper supplies the other members, so the row alone decides. A new row must be valid
    // JSON, since parse throws on broken text, and should break a single rule, since the check
    // sees the refusal and not its reason.
    auto json = nlohmann::json::parse(std::string(R"({"app_version": "1", "website_url": "",
        "stakes": [10], "bots": [], "banners": [], )") +
                                      row + "}");
    EXPECT_FALSE(api::SeedData::FromJson(json, &error)) << row;
  }
  // 20819 days of 86400 seconds lie between the start of 1970 and of 2027, which gives 1798761600.
  // The next line checks the way back to text, and the last that a month 13 is refused.
  EXPECT_EQ(api::ParseUtc("2027-01-01 00:00:00"), 1798761600);
  EXPECT_EQ(api::FormatUtc(1798761600), "2027-01-01 00:00:00");
  EXPECT_FALSE(api::ParseUtc("2027-13-01 00:00:00"));
}

}  // namespace
