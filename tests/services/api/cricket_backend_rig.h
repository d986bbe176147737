// The paid hand-cricket backend rig: ludobrisk-api as a process on SQLite or PostgreSQL (the
// test's parameter), its store opened beside it, and players written straight into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/token.h"
#include "test_support.h"

namespace cricketrig {

using apitest::Fields;
using apitest::HttpResult;

constexpr const char* kKey = "cricket-test-service-key";

// The id is kept as text because the form calls send it that way; num() parses it for the store
// and throws if it is not a number.
struct Who {
  std::string id;
  std::string token;
  int64_t num() const { return std::stoll(id); }
};

// Each test builds its own directory, database, server process and store. The process and store_
// open the same database, so a player written through store_ can be used in the next HTTP call.
// store_ and server_ are declared after dir_ and so are destroyed before the directory that holds
// their files.
class CricketBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    api::InitCrypto();
    std::vector<std::string> args = {"--settings", dir_.path() + "/settings.json"};
    // where_ names the database for the audit command. On PostgreSQL it goes to the server as
    // well; on SQLite the server gets the directory through ServerProcess.
    if (GetParam() == "sqlite") {
      const std::string path = dir_.path() + "/api.sqlite3";
      factory_ = [path] { return api::OpenSqlite(path); };
      where_ = {"--data", dir_.path()};
    } else {
      auto& cluster = apitest::PgCluster::Get();
      LB_NEED_POSTGRES(cluster);
      const std::string url = cluster.NewDatabase();
      factory_ = [url] { return api::OpenPostgres(url); };
      where_ = {"--database", url};
      args.insert(args.end(), where_.begin(), where_.end());
    }
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // process starts. The 10 percent here is behind the prizes the tests expect, such as 18 from
    // two stakes of 10.
    std::ofstream(dir_.path() + "/settings.json")
        << R"({"service_key": ")" << kKey << R"(", "commission_percent": "10"})";
    // The shipped seed, with one league the backend runs.
    std::ifstream shipped(LB_API_SHIPPED_SEED);
    seed_ = nlohmann::json::parse(shipped);
    seed_["leagues"] = nlohmann::json::array({{{"id", "L1"}}});
    std::ofstream(dir_.path() + "/seed.json") << seed_.dump();
    server_ = std::make_unique<apitest::ServerProcess>(dir_.path(), args);
    store_ = std::make_unique<api::Store>(factory_);
  }

  // A player with `coins` and a live token, written straight into the store.
  Who Player(int64_t coins) {
    // Sixty-four hex digits and the terminator. The counter goes up first, so the first token ends
    // in 1 and no two players share one. The store gets the hash, while Who keeps the plain text
    // for requests.
    char token[65];
    std::snprintf(token, sizeof token, "%064x", ++players_);
    auto id = store_->CreatePlayer(
        {"80000" + std::to_string(10000 + players_), "P" + std::to_string(players_), "", "", {}},
        coins, 0, api::HashSecret(token), 4'000'000'000, "", 0);
    EXPECT_TRUE(id);
    // A failed creation gives id "0", which means a computer seat in an open, so look at the
    // failed EXPECT first.
    return {std::to_string(id.value_or(0)), token};
  }
  HttpResult Service(const std::string& path, const Fields& fields) {
    return apitest::PostFormWith(server_->port(), path, fields, {{"x-service-key", kKey}});
  }
  HttpResult Open(const std::string& key, const std::string& seats, int64_t stake,
                  const std::string& kind = "menu", const std::string& ref = "",
                  const char* game = "cricket") {
    return OpenText(key, seats, std::to_string(stake), kind, ref, game);
  }
  // The stake is text here so that a test can send one that is empty or not a number.
  HttpResult OpenText(const std::string& key, const std::string& seats, const std::string& stake,
                      const std::string& kind, const std::string& ref, const char* game) {
    Fields f = {{"room", "r"},    {"key", key},   {"seats", seats},
                {"stake", stake}, {"kind", kind}, {"ref", ref}};
    // A null game leaves the field out, while an empty string sends it empty; the tests cover
    // both.
    if (game != nullptr) f.push_back({"game", game});
    return Service("svc/session/open", f);
  }
  HttpResult AsPlayer(const Who& who, const std::string& path, const Fields& extra = {}) {
    Fields f = {{"playerid", who.id}};
    f.insert(f.end(), extra.begin(), extra.end());
    return apitest::PostForm(server_->port(), path, f, who.token);
  }
  // A player's account stands for its whole wallet (deposit, winnings and bonus).
  int64_t Bal(const std::string& account) {
    // Searching back from position 0 makes this a prefix test, and 7 is the length of "player:".
    if (account.rfind("player:", 0) == 0)
      return store_->PlayerBalance(std::stoll(account.substr(7)));
    return store_->Balance(account);
  }
  int64_t Bal(const Who& who) { return store_->PlayerBalance(who.num()); }
  int64_t Count(const std::string& sql, const std::vector<std::string>& params) {
    auto db = store_->Pool().Acquire();
    auto rows = db->Query(sql, params);
    // No row, or a null in the first column, counts as 0.
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
  }
  int Audit() {
    std::vector<std::string> args = {"audit"};
    args.insert(args.end(), where_.begin(), where_.end());
    return apitest::RunApiCommand(args);
  }

  apitest::TempDir dir_;
  // The lambdas hold the path or URL by value, so a test can open more connections after SetUp has
  // returned.
  api::DbPool::Factory factory_;
  std::vector<std::string> where_;
  nlohmann::json seed_;
  std::unique_ptr<apitest::ServerProcess> server_;
  std::unique_ptr<api::Store> store_;
  unsigned players_ = 0;
};

}  // namespace cricketrig
