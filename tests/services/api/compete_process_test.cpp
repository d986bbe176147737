// Competitions against ludobrisk-api as a process with the shipped seed, then its audit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "compete_backend_rig.h"

namespace {

using namespace competerig;

// ludobrisk-api as a process with the shipped seed: a contest with a second prize and a
// league's join and chance settled, the league's join refused twice, then `ludobrisk-api audit`.
class CompeteProcess : public ::testing::TestWithParam<std::string> {};

// Runs once for each database. The amounts checked on the way follow from 100 starting coins a
// player, and the audit at the end reads what the stopped server left behind.
TEST_P(CompeteProcess, ContestAndLeagueMoneyPassesTheAudit) {
  // The test hashes tokens in its own process too, so the setup is needed here and not just in the
  // server.
  api::InitCrypto();
  apitest::TempDir dir;
  std::ofstream(dir.path() + "/settings.json") << R"({"service_key": ")" << kKey << R"("})";
  nlohmann::json seed = nlohmann::json::parse(std::ifstream(LB_API_SHIPPED_SEED));
  // Moves the league's start to zero so that its game can be played during this test.
  seed["leagues"][0]["start_in"] = 0;
  std::ofstream(dir.path() + "/seed.json") << seed.dump();
  std::vector<std::string> args = {"--settings", dir.path() + "/settings.json"};
  // Tells the audit where the data is. With PostgreSQL it is replaced by the database address,
  // which the server needs as well; with SQLite the server already has the folder as its first
  // argument.
  std::vector<std::string> where = {"--data", dir.path()};
  api::DbPool::Factory factory;
  if (GetParam() == "sqlite") {
    // Has to be the file that the server itself uses, because the players are written into it from
    // outside.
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
      // A second way into the server's database, used only to create the players. The scope closes
      // it before the first request is sent.
      api::Store store(factory);
      for (int i = 0; i < 4; ++i) {
        char token[65];
        // The store gets the hash and the list keeps the plain token, which the later requests
        // present.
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
    // The last seat finishes first, so p3 takes the 60 and p2 the second prize of 20.
    ASSERT_EQ(
        service({{"gs", opened.json["gs"]}, {"places", "3,2,1,0"}}, "svc/session/record").status,
        200);
    // The same join is sent twice: the first is charged and the second only gets a refusal.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(as(p[0], "api/join/handleague", {{"league_id", "1"}}).json["message"],
                i == 0 ? "Coin Updated" : "Already Joined");
    // p1 has paid 25 for the contest and 20 for the league: 100 - 25 - 20 = 55.
    EXPECT_EQ(as(p[1], "api/join/handleague", {{"league_id", "1"}}).json["totalcoin"], "55");
    // Only players who have joined the league are seated, and the stake equals the league's entry
    // of 20.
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
    // p0 scored 12 points against 3 and so leads the board.
    EXPECT_EQ(board.json["leagueleaderboard"][0]["player_id"], p[0].id);
    EXPECT_EQ(as(p[3], "api/player/getleaguepool", {{"matchid", "1"}}).json["leaguepool"].size(),
              4u);
    // A challenge between p2 and p3, and a tournament's entry.
    auto made = as(p[2], "api/player/createchallange",
                   {{"game_mode", "Classic"}, {"bidamount", "10"}, {"win_amount", "16"}});
    ASSERT_EQ(made.json["message"], "Success") << made.body;
    // The new challenge's id is needed twice: to accept it and as the reference of the game
    // session.
    const std::string cid = made.json["id"];
    EXPECT_EQ(
        as(p[3], "api/player/acceptchallange", {{"id", cid}, {"roomid", "c1"}}).json["message"],
        "Success");
    // The room is the one named on accepting, and the accepting player p3 sits first. The places
    // "1,0" recorded below therefore make p2 the winner.
    auto duel = service({{"key", "d"},
                         {"room", "c1"},
                         {"seats", p[3].id + "," + p[2].id},
                         {"stake", "10"},
                         {"kind", "challenge"},
                         {"ref", cid}});
    ASSERT_EQ(duel.status, 200) << duel.body;
    ASSERT_EQ(service({{"gs", duel.json["gs"]}, {"places", "1,0"}}, "svc/session/record").status,
              200);
    // The member's name is spelled "staus" in the answer, so the key here has to match that.
    EXPECT_EQ(as(p[2], "api/player/getchallanges", {}).json["contest"][0]["staus"], "2");
    EXPECT_EQ(as(p[3], "api/join/tournament", {{"league_id", "1"}}).json["notice"], "Coin Updated");
    EXPECT_EQ(as(p[3], "api/player/get_tournaments", {{"status", "0"}})
                  .json["tournamentlist"][0]["is_joined"],
              "1");
    // Prizes won: p3 the contest's 60; p2 its second 20 and the challenge's 16.
    auto leaders = apitest::Get(server.port(), "api/player/leaderboard").json["leaderboard"];
    // Only two players are listed: leading the league has not earned p0 any prize money yet. For
    // p2 the two prizes add up, 20 + 16 = 36.
    ASSERT_EQ(leaders.size(), 2u);
    EXPECT_EQ(leaders[0]["wincoin"], "60");
    EXPECT_EQ(leaders[1]["wincoin"], "36");
    // Stopped before the audit, so that the audit reads data that no running server is still
    // changing.
    server.Stop();
  }
  std::vector<std::string> audit = {"audit"};
  audit.insert(audit.end(), where.begin(), where.end());
  // The command reports through its exit code, and 0 means that the books balance.
  EXPECT_EQ(apitest::RunApiCommand(audit), 0);
}

// Each value is also the test's name suffix, so it may hold only letters, digits and underscores.
// Any value other than "sqlite" takes the PostgreSQL branch.
INSTANTIATE_TEST_SUITE_P(Databases, CompeteProcess, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
