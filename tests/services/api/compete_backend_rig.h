// The competitions' backend rig: the service in process on a clock the tests move, with a
// seed of every kind of competition, and players written straight into its store.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "api/compete.h"
#include "api/token.h"
#include "test_support.h"

namespace competerig {

using apitest::Fields;
using apitest::HttpResult;

// Goes into the service's settings and into the header of each service call; the two must be equal
// for those calls to be accepted.
constexpr const char* kKey = "compete-test-service-key";

// Keeps the id as text, the way forms send it, and the token in plain form, since the store is
// given only its hash.
struct Who {
  std::string id;
  std::string token;
  int64_t num() const { return std::stoll(id); }
};

// Two contests (one with a second prize), a tournament of eight and a league.
inline api::SeedData CompeteSeed() {
  std::string error;
  // Prizes stay below the entries: c4 takes 4 x 25 = 100 and pays 60 + 20 = 80, and c2 takes 20
  // and pays 16. The league's two pool rows, 20 and 10, add up to its prizepool of 30.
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
  // Thrown rather than asserted because the seed is built while the fixture is being constructed,
  // and it must not be dereferenced when parsing failed.
  if (!seed) throw std::runtime_error(error);
  return *seed;
}

// The server is a member, so each test gets a new one along with its own players and ledger.
class CompeteTest : public ::testing::Test {
 protected:
  CompeteTest() : server_(Settings(), CompeteSeed()) {}

  // Static, because it runs while server_ is still being constructed and no member can be used
  // yet.
  static api::ApiSettings Settings() {
    api::ApiSettings s;
    s.service_key = kKey;
    return s;
  }
  Who Player(int64_t coins) {
    char token[65];
    // The counter is raised here and then reused for the phone and the name. The first player gets
    // a token of 63 zeros and a 1, and the phone 7000010001. The buffer holds 64 digits and the
    // terminator.
    std::snprintf(token, sizeof token, "%064x", ++players_);
    auto id = server_.store().CreatePlayer(
        {"70000" + std::to_string(10000 + players_), "P" + std::to_string(players_), "", "", {}},
        coins, 0, api::HashSecret(token), 4'000'000'000, "", 0);
    // A failed insert marks the test as failed but does not stop it; the player then carries the
    // id 0.
    EXPECT_TRUE(id);
    return {std::to_string(id.value_or(0)), token};
  }
  HttpResult As(const Who& who, const std::string& path, Fields fields) {
    // The player's id is added here, so callers must leave it out of their own fields.
    fields.emplace_back("playerid", who.id);
    return apitest::PostForm(server_.port(), path, fields, who.token);
  }
  std::string Msg(const Who& who, const std::string& path, const Fields& fields) {
    // An answer without a message reads as an empty string.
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
  // Every coin a player holds must be matched by a negative balance elsewhere, so all balances
  // together give zero. The other figures count faults and must be zero as well.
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
      // The id is compared as a number. When no row matches, the result is a JSON null that the
      // caller can test for.
      if (row["id"] == id) return row;
    }
    return nullptr;
  }

  apitest::InProcessServer server_;
  int players_ = 0;
};

}  // namespace competerig
