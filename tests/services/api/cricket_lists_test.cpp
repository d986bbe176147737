// The paid hand-cricket lists: the head-to-head contest list and a league's rank list, and
// the seed's cricket prizes.
#include "api/cricket_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "api/game_sessions.h"
#include "api/seed_data.h"
#include "cricket_backend_rig.h"

namespace {

using namespace cricketrig;

// The expected list is worked out from the seed the rig gave the server, so it follows changes to
// the seed's fees and prizes.
TEST_P(CricketBackendTest, TheContestListShowsTheSeedsHeadToHeadRowsAsTheyPay) {
  auto r = apitest::PostForm(server_->port(), "api/player/getcricketcontest", {});
  ASSERT_EQ(r.status, 200) << r.body;
  nlohmann::json expected = nlohmann::json::array();
  for (const auto& p : seed_["fixed_prizes"]) {
    // A row without a game counts as Ludo.
    if (p.value("game", "ludo") != "cricket") continue;
    // A session pays no more than its pot less commission, so the list shows the smaller of that
    // and the seed's prize. For a fee of 10 the limit is 10 * 2 * 9 / 10 = 18, and a seed prize of
    // 16 would stay 16.
    const int64_t fee = p["entry_fee"], prize = p["first_prize"];
    expected.push_back({{"id", p["id"]},
                        {"prize_pool", std::to_string(std::min(prize, fee * 2 * 9 / 10))},
                        {"entry_fee", std::to_string(fee)}});
  }
  // Without this, a seed with no cricket rows would match an empty list and prove nothing. Change
  // the number when the shipped seed gains or loses a cricket contest.
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(r.json["cricketbidlist"], expected);
}

// Ranked by points, then fewer games; a computer seat's points under a seed bot's name; at
// most 100 rows; bad points refused with nothing stored.
TEST_P(CricketBackendTest, TheLeagueRankListRanksThePointsOfTheRecords) {
  std::vector<Who> p;
  // With the bot this makes 103 entries, enough to go over the limit of 100 rows.
  for (int i = 0; i < 102; ++i) p.push_back(Player(100));
  // Plays one league game from open to record and returns its session id. The points are in seat
  // order, whatever the places say.
  auto play = [&](const std::string& key, const std::string& seats, const std::string& points) {
    auto opened = Open(key, seats, 1, "league", "L1");
    EXPECT_EQ(opened.status, 200) << opened.body;
    const std::string gs = opened.json.value("gs", "");
    EXPECT_EQ(Service("svc/session/record", {{"gs", gs}, {"places", "0,1"}, {"points", points}})
                  .json.value("status", ""),
              "settled");
    return gs;
  };
  // The first of each pair scores 100 + i and the second i: p[0] gets 100 and p[1] 0 from the
  // first game, p[100] gets 150 and p[101] 50 from the last.
  for (int i = 0; i < 51; ++i) {
    play("g" + std::to_string(i), p[2 * i].id + "," + p[2 * i + 1].id,
         std::to_string(100 + i) + "," + std::to_string(i));
  }
  // The bot's 5000 puts it clearly at the top, and p[0] adds 7. In the next game p[0] sits second
  // and adds 4, for a total of 111.
  const std::string bot_gs = play("bot", p[0].id + ",0", "7,5000");
  play("again", p[1].id + "," + p[0].id, "3,4");
  // Refused: nothing stored.
  const int64_t stored = Count("SELECT COUNT(*) FROM league_points", {});
  // One open session takes all three bad records. Text that is no number and a negative number are
  // malformed and give 400, while 1000001 can be read but is too large and gives "bad_record".
  auto bad = Open("bad", p[3].id + "," + p[4].id, 1, "league", "L1");
  const std::string bad_gs = bad.json.value("gs", "");
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "1,x"}}).status,
      400);
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "-1,2"}}).status,
      400);
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "1000001,2"}})
          .json.value("status", ""),
      "bad_record");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM league_points", {}), stored);

  auto board = AsPlayer(p[5], "api/player/getleagueusers", {{"matchid", "L1"}});
  ASSERT_EQ(board.status, 200) << board.body;
  const auto& rows = board.json["leagueleaderboard"];
  ASSERT_EQ(rows.size(), 100u);  // 102 players and a bot
  const auto& bots = seed_["bots"];
  // The bot's name follows from the session id, so the test repeats the sum: with 10 bots, session
  // 53 would show the bot at index 3. It has to match the server's way of choosing.
  const auto& bot = bots[std::stoull(bot_gs) % bots.size()];
  EXPECT_EQ(rows[0], (nlohmann::json{{"player_id", bot["playerid"]},
                                     {"player_name", bot["username"]},
                                     {"pic_url", bot["photo"]},
                                     {"points", "5000"},
                                     {"chances_used", 1},
                                     {"is_bot", 1},
                                     {"rank", 1}}));
  // p[100] has 150 points in one game; p[0] has 100 + 7 + 4 in three.
  EXPECT_EQ(rows[1]["player_id"], p[100].id);
  // Names count from 1 and the vector from 0, so p[100] is P101.
  EXPECT_EQ(rows[1]["player_name"], "P101");
  // Starts at the top row's points; each row may equal the one before it but not exceed it. The
  // points arrive as text and are parsed, since "50" would sort after "111" as text.
  int64_t last = 5000;
  for (const auto& row : rows) {
    const int64_t points = std::stoll(row["points"].get<std::string>());
    EXPECT_LE(points, last);
    last = points;
    if (row["player_id"] == p[0].id) {
      EXPECT_EQ(row["points"], "111");
      // The three games are the first pairing, the one against the bot and the return game with
      // p[1].
      EXPECT_EQ(row["chances_used"], 3);
      EXPECT_EQ(row["is_bot"], 0);
    }
  }
  struct Ask {
    const char* what;
    Fields fields;
    int status;
    size_t rows;
  };
  // A well-formed id the rig's seed lacks is an empty list, not an error; a missing id or one of
  // 65 characters is a bad request.
  const Ask asks[] = {
      {"a league the backend does not run", {{"matchid", "L9"}}, 200, 0},
      {"no league", {}, 400, 0},
      {"an oversized id", {{"matchid", std::string(65, '1')}}, 400, 0},
  };
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.what);
    auto r = AsPlayer(p[5], "api/player/getleagueusers", ask.fields);
    EXPECT_EQ(r.status, ask.status);
    if (ask.status == 200) EXPECT_EQ(r.json["leagueleaderboard"].size(), ask.rows);
  }
  EXPECT_EQ(AsPlayer({p[5].id, ""}, "api/player/getleagueusers", {{"matchid", "L1"}}).status, 401);
}

// Calls the list builder directly, with no server or database, so that the prizes can be made up
// to reach the limit.
TEST(CricketContestList, ListsAtMostFiftyCricketContestsEachPrizeAsItsSessionsPay) {
  // The Ludo row must be left out. c0 promises 500, but two fees of 10 pay 18 after commission,
  // and 18 is what the list has to show.
  std::vector<api::SeedPrize> prizes = {{"contest", "1", 10, 2, 16, "ludo"},
                                        {"contest", "c0", 10, 2, 500, "cricket"}};
  // Together with c0 this makes 60 cricket contests, ten more than the list may hold.
  for (int i = 1; i < 60; ++i)
    prizes.push_back({"contest", "c" + std::to_string(i), i, 2, i, "cricket"});
  auto list = nlohmann::json::parse(api::CricketContestList(prizes, *api::ParseCommission("10")));
  const auto& rows = list["cricketbidlist"];
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], (nlohmann::json{{"id", "c0"}, {"prize_pool", "18"}, {"entry_fee", "10"}}));
  // The order of the input is kept and the Ludo row uses up no place, so the fiftieth row is c49.
  EXPECT_EQ(rows[49]["id"], "c49");
}

TEST(CricketSeedPrizes, AGameThatIsNotLudoOrAHeadToHeadCricketContestIsRefused) {
  // The rows differ in what is wrong: an unknown game, a game that is not text, a kind other than
  // contest, four seats, a fee as text, a negative fee, a prize as text, and one contest id used
  // for both games.
  const char* bad[] = {
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "chess"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": 2}])",
      R"([{"kind": "challenge", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 4, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": "10", "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": -10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": "x",
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16},
          {"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
  };
  for (const char* rows : bad) {
    // The rest of the seed is the same for each case, and fixed_prizes alone changes.
    nlohmann::json seed = {{"app_version", "1"},
                           {"website_url", "https://x.test/"},
                           {"stakes", {10}},
                           {"bots", nlohmann::json::array()},
                           {"banners", nlohmann::json::array()}};
    seed["fixed_prizes"] = nlohmann::json::parse(rows);
    std::string error;
    EXPECT_FALSE(api::SeedData::FromJson(seed, &error).has_value()) << rows;
  }
}

}  // namespace
