// The league rank list of the hand-cricket game: the request, the rows and the
// computer-played names, and answers that change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "cricket/settlement/league_rank_list.h"
#include "platform/preference_store.h"
#include "support/http_stub.h"
#include "support/pump.h"

namespace cricket {
namespace {

using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;

// Builds one row as JSON, with points as quoted text and is_bot as a bare number. Nothing is
// escaped, so ids and names must not contain quotes or backslashes.
std::string Entry(const std::string& id, const std::string& name, const std::string& points,
                  int bot, const std::string& pic = "https://pics.example/p.png") {
  return R"({"player_id":")" + id + R"(","player_name":")" + name + R"(","points":")" + points +
         R"(","pic_url":")" + pic + R"(","chances_used":1,"is_bot":)" + std::to_string(bot) + "}";
}

platform::Json Parse(const std::string& text) { return platform::Json::parse(text); }

TEST(LeagueRanks, FiveEntriesTwoComputerSeats) {
  const std::string answer = "{\"leagueleaderboard\":[" + Entry("9", "Asha", "40", 0) + "," +
                             Entry("B1", "Robo", "33", 1, "ftp://x/y.png") + "," +
                             Entry("1002", "Me", "30", 0) + "," + Entry("B2", "Droid", "12", 1) +
                             "," + Entry("7", "Ravi", "3", 0, "") + "]}";
  // The id given here is matched against player_id, which makes the third row the own one.
  const std::optional<LeagueRanks> r = ReadLeagueRanks(Parse(answer), "1002");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->botNames, (std::vector<std::string>{"Robo", "Droid"}));
  ASSERT_EQ(r->rows.size(), 5u);
  EXPECT_EQ(r->rows[0].picUrl, "https://pics.example/p.png");
  EXPECT_EQ(r->rows[1].picUrl, "") << "not http(s): no picture";
  EXPECT_TRUE(r->rows[2].mine);
  EXPECT_FALSE(r->rows[0].mine);
  // Positions come from the order of the list and start at 1, so index 2 is position 3, the last
  // one marked top3.
  EXPECT_EQ(r->rows[2].position, 3);
  EXPECT_TRUE(r->rows[2].top3);
  EXPECT_FALSE(r->rows[3].top3);
  EXPECT_EQ(r->rows[0].points, 40);
}

TEST(LeagueRanks, AtMostAHundredRows) {
  std::string answer = "{\"leagueleaderboard\":[";
  // Every one of the 150 entries is a computer seat, so the limit shows in the names as well as in
  // the rows.
  for (int i = 0; i < 150; ++i) answer += (i ? "," : "") + Entry(std::to_string(i), "P", "1", 1);
  answer += "]}";
  const std::optional<LeagueRanks> r = ReadLeagueRanks(Parse(answer), "1002");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows.size(), LeagueRankList::kMaxRows);
  EXPECT_EQ(r->botNames.size(), LeagueRankList::kMaxRows);
}

TEST(LeagueRanks, BadAnswersChangeNothing) {
  // All three are valid JSON of the wrong shape: a list that is text, no list, and an entry that
  // is not an object.
  const char* bad[] = {
      R"({"leagueleaderboard":"none"})",
      R"({"message":"ok"})",
      R"({"leagueleaderboard":[7]})",
  };
  for (const char* b : bad) EXPECT_FALSE(ReadLeagueRanks(Parse(b), "1002")) << b;
  // One unreadable row refuses the whole answer: the first row is good, but the x9 in the second
  // leaves no list at all, not a list of one.
  const std::string badPoints =
      "{\"leagueleaderboard\":[" + Entry("1", "A", "12", 1) + "," + Entry("2", "B", "x9", 1) + "]}";
  EXPECT_FALSE(ReadLeagueRanks(Parse(badPoints), "1002"));
}

TEST(LeagueRanks, OpenLeaderBoardAsksForTheGamesLeagueAndNamesTheComputerSeats) {
  // A wrong path gets a 404, so a row that arrives proves the path; only league L5 gets points
  // that are a number.
  HttpStub stub([](const StubRequest& r) {
    if (r.target != "/api/player/getleagueusers") return StubResponse{404, "{}"};
    if (r.Field("matchid") == "L5")
      return StubResponse{200, "{\"leagueleaderboard\":[" + Entry("B1", "Robo", "5", 1) + "]}"};
    return StubResponse{200, "{\"leagueleaderboard\":[" + Entry("B1", "Robo", "five", 1) + "]}"};
  });
  platform::MainLoop loop;
  platform::HttpClient http(loop);
  platform::PreferenceStore prefs{std::string(platform::PreferenceStore::kInMemory)};
  prefs.SetString(core::pref_keys::kPID, "1002");
  backend::BackendClient backend(http, prefs, stub.BaseUrl());
  core::GameManager gm;
  gm.league_id = "L5";
  // Must be replaced, not added to, by the names in the answer.
  gm.leaguebotsName = {"Old"};
  LeagueRankList list(backend, gm);
  int shown = 0;
  list.OpenLeaderBoard(
      [&shown](const LeagueRanks& r) { shown += static_cast<int>(r.rows.size()); });
  test_support::PumpIdle(loop, http);
  ASSERT_EQ(stub.RequestCount(), 1u);
  // The fields are compared in order, and the player id comes from the stored preference.
  EXPECT_EQ(stub.Requests()[0].Form(), (std::vector<std::pair<std::string, std::string>>{
                                           {"matchid", "L5"}, {"playerid", "1002"}}));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(gm.leaguebotsName, (std::vector<std::string>{"Robo"}));

  gm.league_id = "L6";  // answered with points that are not a number
  // This callback would raise the count to 2, so a count still at 1 shows it was not called.
  list.OpenLeaderBoard([&shown](const LeagueRanks&) { ++shown; });
  test_support::PumpIdle(loop, http);
  EXPECT_EQ(shown, 1);
  // The names from the last good answer stay.
  EXPECT_EQ(gm.leaguebotsName, (std::vector<std::string>{"Robo"}));
}

}  // namespace
}  // namespace cricket
