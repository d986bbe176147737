// Paid game sessions: a random run of opens, renewals, records (good, repeated, unlike the
// first, malformed), void sweeps and reopened stores against a model of every wallet; the
// server-to-server calls' key and refusals; the players' game requests answered from the
// session; and a killed process that must settle each session once after restarting.
#include "api/game_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "api/api_service.h"
#include "api/seed_data.h"
#include "api/token.h"
#include "rooms/game_backend.h"
#include "test_support.h"

namespace {

using api::GameRecord;
using api::OpenStatus;
using api::RecordStatus;

constexpr int64_t kVoidAfter = 600;

TEST(CommissionTest, PrizeIsThePotLessAnExactPercentCutTowardZero) {
  struct Case {
    const char* percent;
    int64_t pot;
    int64_t prize;
  };
  const Case cases[] = {
      {"10", 200, 180}, {"12.5", 200, 175}, {"12.5", 30, 26},    {"0", 77, 77},
      {"100", 77, 0},   {"0.1", 999, 998},  {"33.333333", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    auto micro = api::ParseCommission(c.percent);
    ASSERT_TRUE(micro.has_value());
    EXPECT_EQ(api::PrizeFromPot(c.pot, *micro), c.prize);
  }
  for (const char* bad : {"", "-1", "100.1", "101", "1e2", "10%", "0.1234567", ".", "1.2.3"}) {
    EXPECT_FALSE(api::ParseCommission(bad).has_value()) << bad;
  }
}

class GameSessionsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    api::InitCrypto();
    if (GetParam() == "sqlite") {
      std::string path = dir_.path() + "/store.sqlite3";
      factory_ = [path] { return api::OpenSqlite(path); };
    } else {
      auto& cluster = apitest::PgCluster::Get();
      LB_NEED_POSTGRES(cluster);
      std::string url = cluster.NewDatabase();
      factory_ = [url] { return api::OpenPostgres(url); };
    }
    Reopen();
  }

  // A restart: the old connections dropped, everything read again from the database.
  void Reopen() {
    games_.reset();
    store_.reset();
    store_ = std::make_unique<api::Store>(factory_);
    games_ = std::make_unique<api::GameSessions>(*store_, *api::ParseCommission("12.5"));
  }

  int64_t Count(const std::string& sql, const std::vector<std::string>& params = {}) {
    auto db = store_->Pool().Acquire();
    auto rows = db->Query(sql, params);
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
  }

  apitest::TempDir dir_;
  api::DbPool::Factory factory_;
  std::unique_ptr<api::Store> store_;
  std::unique_ptr<api::GameSessions> games_;
};

TEST_P(GameSessionsTest, RandomRunPaysEachSessionOnceAndRefundsVoidOnes) {
  std::mt19937 rng(12);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The model: every wallet, and what each session must end as.
  std::map<int64_t, int64_t> balance;
  std::vector<int64_t> players;
  for (int i = 0; i < 8; ++i) {
    int64_t bonus = 50 + 40 * i;
    auto id = store_->CreatePlayer({"90000000" + std::to_string(10 + i), "p", "", "", {}}, bonus, 0,
                                   api::HashSecret(std::to_string(i)), 0, "", 0);
    ASSERT_TRUE(id);
    players.push_back(*id);
    balance[*id] = bonus;
  }
  struct Expect {
    std::vector<int64_t> seats;
    int64_t stake = 0;
    int64_t prize = 0;
    int64_t renewed = 0;
    std::string state = "open";
    std::optional<GameRecord> record;
  };
  std::map<int64_t, Expect> sessions;
  int64_t now = 1000;
  int opened = 0, refused = 0, settled = 0, voided = 0;

  for (int step = 0; step < 400; ++step) {
    const int op = pick(100);
    if (op < 35) {
      std::vector<int64_t> seats;
      const int count = pick(2) == 0 ? 2 : 4;
      std::vector<int64_t> pool = players;
      std::shuffle(pool.begin(), pool.end(), rng);
      for (int s = 0; s < count; ++s) seats.push_back(pick(3) == 0 ? 0 : pool[s]);
      const int64_t stake = std::vector<int64_t>{10, 25, 50, 100}[pick(4)];
      api::GameOpen open{"open-" + std::to_string(step), "room", seats, stake, "menu", ""};
      int cannot = -1;
      for (size_t s = 0; s < seats.size(); ++s) {
        int64_t needed = 0;
        for (size_t t = 0; t <= s; ++t) needed += seats[t] == seats[s] ? stake : 0;
        if (seats[s] != 0 && balance[seats[s]] < needed && cannot < 0) cannot = static_cast<int>(s);
      }
      auto out = games_->Open(open, now);
      if (cannot >= 0) {
        EXPECT_EQ(out.status, OpenStatus::kCannotPay);
        EXPECT_EQ(out.seat, cannot);
        ++refused;
        continue;
      }
      ASSERT_EQ(out.status, OpenStatus::kOpened);
      EXPECT_EQ(out.first_prize, stake * count * 875 / 1000);
      for (int64_t s : seats) balance[s] -= s ? stake : 0;
      sessions[out.session_id] = {seats, stake, out.first_prize, now, "open", {}};
      // The room service asking again after a lost answer gets the same session.
      auto again = games_->Open(open, now);
      EXPECT_EQ(again.session_id, out.session_id);
      ++opened;
    } else if (op < 70 && !sessions.empty()) {
      auto it = sessions.begin();
      std::advance(it, pick(static_cast<int>(sessions.size())));
      Expect& e = it->second;
      GameRecord record{it->first, {}, {}, "seed-" + std::to_string(it->first)};
      for (size_t s = 0; s < e.seats.size(); ++s) record.places.push_back(static_cast<int>(s));
      std::shuffle(record.places.begin(), record.places.end(), rng);
      const int kind = pick(10);
      if (kind == 0) record.places.back() = record.places.front();  // no permutation
      if (kind == 1) record.places.push_back(7);                    // an unknown seat
      if (kind == 2 && e.record) record = *e.record;                // a repeat
      RecordStatus status = games_->Record(record, now, kVoidAfter);
      const bool bad = kind == 0 || kind == 1;
      if (e.state == "void" || (e.state == "open" && !bad && now - e.renewed >= kVoidAfter)) {
        EXPECT_EQ(status, RecordStatus::kVoid);
        if (e.state == "open") {
          for (int64_t s : e.seats) balance[s] += s ? e.stake : 0;
          e.state = "void";
          ++voided;
        }
      } else if (e.state == "settled") {
        EXPECT_EQ(status, record.places == e.record->places && record.seed == e.record->seed
                              ? RecordStatus::kAlreadySettled
                              : RecordStatus::kUnlikeFirst);
      } else if (bad) {
        EXPECT_EQ(status, RecordStatus::kBadRecord);
      } else {
        EXPECT_EQ(status, RecordStatus::kSettled);
        e.state = "settled";
        e.record = record;
        balance[e.seats[record.places[0]]] += e.seats[record.places[0]] ? e.prize : 0;
        ++settled;
      }
    } else if (op < 82 && !sessions.empty()) {
      auto it = sessions.begin();
      std::advance(it, pick(static_cast<int>(sessions.size())));
      Expect& e = it->second;
      bool renewed = games_->Renew(it->first, now, kVoidAfter);
      const bool alive = e.state == "open" && now - e.renewed < kVoidAfter;
      EXPECT_EQ(renewed, alive);
      if (alive) e.renewed = now;
      if (e.state == "open" && !alive) {
        for (int64_t s : e.seats) balance[s] += s ? e.stake : 0;
        e.state = "void";
        ++voided;
      }
    } else if (op < 92) {
      now += pick(4) * 120;
    } else if (op < 97) {
      int swept = games_->VoidStale(now, kVoidAfter);
      int expected = 0;
      for (auto& [id, e] : sessions) {
        if (e.state != "open" || now - e.renewed < kVoidAfter) continue;
        for (int64_t s : e.seats) balance[s] += s ? e.stake : 0;
        e.state = "void";
        ++expected;
      }
      EXPECT_EQ(swept, expected);
      voided += expected;
    } else {
      Reopen();
    }
  }
  EXPECT_GT(opened, 20);
  EXPECT_GT(refused, 0);
  EXPECT_GT(settled, 10);
  EXPECT_GT(voided, 0);

  for (auto& [id, b] : balance) {
    EXPECT_EQ(store_->PlayerBalance(id), b) << "player " << id;
  }
  for (auto& [id, e] : sessions) {
    SCOPED_TRACE("session " + std::to_string(id));
    const std::string sid = std::to_string(id);
    auto view = games_->Find(id);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->state, e.state);
    const int64_t held = e.stake * static_cast<int64_t>(e.seats.size());
    EXPECT_EQ(store_->Balance("game:" + sid), e.state == "open" ? held : 0);
    const int64_t prizes =
        Count("SELECT COUNT(*) FROM movements WHERE op_key LIKE $1", {"prize:" + sid});
    EXPECT_EQ(prizes, e.state == "settled" ? 1 : 0);
    // Seats refunded: a computer seat's refund, or the parts of a player's stake given back.
    const int64_t refunds = Count(
        "SELECT COUNT(DISTINCT REPLACE(REPLACE(REPLACE(REPLACE(op_key, '#b', ''), '#w', ''),"
        " 'back:stake:', ''), 'refund:', '')) FROM movements WHERE op_key LIKE $1 OR op_key LIKE "
        "$2",
        {"refund:" + sid + ":%", "back:stake:" + sid + ":%"});
    EXPECT_EQ(refunds, e.state == "void" ? static_cast<int64_t>(e.seats.size()) : 0);
    if (e.state == "settled") {
      EXPECT_EQ(view->winner_seat, e.record->places[0]);
      EXPECT_EQ(Count("SELECT amount FROM movements WHERE op_key = $1", {"prize:" + sid}), e.prize);
      int64_t humans = std::count_if(e.seats.begin(), e.seats.end(), [](int64_t s) { return s; });
      EXPECT_EQ(Count("SELECT COUNT(*) FROM game_history WHERE session_id = $1", {sid}), humans);
    }
  }
  api::LedgerAudit audit = store_->Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
}

TEST_P(GameSessionsTest, ContestPrizeIsFixedButNeverAboveThePotLessCommissionAndLeaguesAreKnown) {
  auto a = store_->CreatePlayer({"9000000001", "a", "", "", {}}, 500, 0, "h1", 0, "", 0);
  auto b = store_->CreatePlayer({"9000000002", "b", "", "", {}}, 500, 0, "h2", 0, "", 0);
  games_->SetFixedPrize("contest", "7", 150);
  games_->SetFixedPrize("challenge", "8", 5000);
  games_->SetLeagues({"3"});
  struct Case {
    const char* kind;
    const char* ref;
    OpenStatus status;
    int64_t prize;
  };
  const Case cases[] = {
      {"contest", "7", OpenStatus::kOpened, 150},
      {"challenge", "8", OpenStatus::kOpened, 175},  // 2 x 100 less 12.5 %
      {"contest", "9", OpenStatus::kUnknownContest, 0},
      {"league", "3", OpenStatus::kOpened, 175},
      {"league", "4", OpenStatus::kUnknownLeague, 0},
      {"league", "", OpenStatus::kUnknownLeague, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto out = games_->Open({"k" + std::to_string(n++), "r", {*a, *b}, 100, c.kind, c.ref}, 1);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.first_prize, c.prize);
  }
}

// A key names one table: asked again with the same content it answers that session, open,
// settled or void, and charges nothing; with anything else it is refused and charges nothing.
TEST_P(GameSessionsTest, AKeyAnswersItsOwnTableOnlyWhateverItsSessionBecame) {
  auto a = store_->CreatePlayer({"9000000001", "a", "", "", {}}, 1000, 0, "h1", 0, "", 0);
  auto b = store_->CreatePlayer({"9000000002", "b", "", "", {}}, 1000, 0, "h2", 0, "", 0);
  auto c = store_->CreatePlayer({"9000000003", "c", "", "", {}}, 1000, 0, "h3", 0, "", 0);
  games_->SetFixedPrize("contest", "7", 150);
  games_->SetFixedPrize("contest", "8", 150);
  const api::GameOpen first{"room-1", "room", {*a, *b}, 100, "contest", "7"};
  struct Change {
    const char* what;
    std::function<void(api::GameOpen&)> apply;
  };
  const Change changes[] = {
      {"the same", [](api::GameOpen&) {}},
      {"other seats",
       [&](api::GameOpen& o) {
         o.seats = {*a, *c};
       }},
      {"seats swapped",
       [&](api::GameOpen& o) {
         o.seats = {*b, *a};
       }},
      {"a computer seat",
       [&](api::GameOpen& o) {
         o.seats = {*a, 0};
       }},
      {"a third seat",
       [&](api::GameOpen& o) {
         o.seats = {*a, *b, *c};
       }},
      {"another stake", [](api::GameOpen& o) { o.stake = 50; }},
      {"another kind", [](api::GameOpen& o) { o.kind = "menu", o.ref = ""; }},
      {"another ref", [](api::GameOpen& o) { o.ref = "8"; }},
      {"another room", [](api::GameOpen& o) { o.room = "room2"; }},
  };
  int n = 0;
  for (const char* state : {"void", "open", "settled"}) {
    api::GameOpen open = first;
    open.key = std::string("key-") + state;
    auto out = games_->Open(open, 1000);
    ASSERT_EQ(out.status, OpenStatus::kOpened);
    if (std::string(state) == "settled") {
      ASSERT_EQ(games_->Record({out.session_id, {1, 0}, {}, "s"}, 1000, kVoidAfter),
                RecordStatus::kSettled);
    } else if (std::string(state) == "void") {
      ASSERT_TRUE(games_->Find(out.session_id));
      ASSERT_EQ(games_->VoidStale(1000 + kVoidAfter, kVoidAfter), 1);
    }
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(state) + ", " + change.what);
      api::GameOpen again = open;
      change.apply(again);
      const std::vector<int64_t> before = {store_->PlayerBalance(*a), store_->PlayerBalance(*b),
                                           store_->PlayerBalance(*c)};
      auto repeat = games_->Open(again, 2000 + n++);
      if (std::string(change.what) == "the same") {
        EXPECT_EQ(repeat.status, OpenStatus::kOpened);
        EXPECT_EQ(repeat.session_id, out.session_id);
        EXPECT_EQ(repeat.first_prize, out.first_prize);
      } else {
        EXPECT_EQ(repeat.status, OpenStatus::kKeyReused);
      }
      EXPECT_EQ(before, (std::vector<int64_t>{store_->PlayerBalance(*a), store_->PlayerBalance(*b),
                                              store_->PlayerBalance(*c)}));
      EXPECT_EQ(games_->Find(out.session_id)->state, state);
    }
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM game_sessions"), 3);
  EXPECT_EQ(store_->Audit().sum_of_balances, 0);
}

// The shipped seed's contests and challenges: the service writes their prizes at start, and
// an opened session takes that prize, cut to the pot less the commission (12.5 % here).
TEST_P(GameSessionsTest, TheShippedSeedsContestPrizesAreWhatTheirSessionsPay) {
  std::string error;
  auto seed = api::SeedData::Load(LB_API_SHIPPED_SEED, &error);
  ASSERT_TRUE(seed.has_value()) << error;
  ASSERT_FALSE(seed->fixed_prizes.empty());
  api::ApiSettings settings;
  settings.commission_micro_percent = *api::ParseCommission("12.5");
  api::ApiService service(*store_, *seed, settings, std::make_unique<apitest::RecordingGateway>(),
                          std::make_unique<apitest::RecordingGateway>(), [] { return 1; });
  std::vector<int64_t> players;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    players.push_back(
        *store_->CreatePlayer({"900000000" + n, "p" + n, "", "", {}}, 1000, 0, "h" + n, 0, "", 0));
  }
  struct Case {
    const char* kind;
    const char* id;
    int64_t prize;
  };
  const Case cases[] = {
      {"contest", "1", 16},
      {"contest", "2", 60},
      {"contest", "3", 87},  // 90 in the seed: above 2 x 50 less 12.5 %
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.id);
    auto entry =
        std::find_if(seed->fixed_prizes.begin(), seed->fixed_prizes.end(),
                     [&](const api::SeedPrize& p) { return p.kind == c.kind && p.id == c.id; });
    ASSERT_NE(entry, seed->fixed_prizes.end());
    std::vector<int64_t> seats(players.begin(), players.begin() + entry->seats);
    auto out =
        games_->Open({"seed" + std::to_string(n++), "r", seats, entry->entry_fee, c.kind, c.id}, 1);
    ASSERT_EQ(out.status, OpenStatus::kOpened);
    EXPECT_EQ(out.first_prize, c.prize);
    EXPECT_LE(out.first_prize, api::PrizeFromPot(entry->entry_fee * entry->seats,
                                                 settings.commission_micro_percent));
  }
}

TEST(SeedPrizes, AFixedPrizeThatIsNotAWholeContestOrChallengePrizeIsRefused) {
  const char* bad[] = {
      R"({"kind": "menu", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16})",
      R"({"kind": "contest", "id": "", "entry_fee": 10, "seats": 2, "first_prize": 16})",
      R"({"kind": "contest", "id": "1", "entry_fee": 0, "seats": 2, "first_prize": 16})",
      R"({"kind": "contest", "id": "1", "entry_fee": 10, "seats": 5, "first_prize": 16})",
      R"({"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": -1})",
      R"({"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16.5})",
      R"({"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2})",
  };
  for (const char* entry : bad) {
    nlohmann::json seed = {{"app_version", "1"},
                           {"website_url", "https://x.test/"},
                           {"stakes", {10}},
                           {"bots", nlohmann::json::array()},
                           {"banners", nlohmann::json::array()}};
    seed["fixed_prizes"] = nlohmann::json::array({nlohmann::json::parse(entry)});
    std::string error;
    EXPECT_FALSE(api::SeedData::FromJson(seed, &error).has_value()) << entry;
  }
}

// Two API nodes on one database sweep the same stale session: it is voided and refunded
// once. On PostgreSQL one node sweeps at a time: while another holds the sweep's lock, a
// node's sweep does nothing.
TEST_P(GameSessionsTest, TwoNodesSweepingOneDatabaseRefundAStaleSessionOnce) {
  auto a = store_->CreatePlayer({"9000000001", "a", "", "", {}}, 1000, 0, "h1", 0, "", 0);
  auto b = store_->CreatePlayer({"9000000002", "b", "", "", {}}, 1000, 0, "h2", 0, "", 0);
  auto out = games_->Open({"k-stale", "r", {*a, *b}, 100, "menu", ""}, 1000);
  ASSERT_EQ(out.status, OpenStatus::kOpened);
  api::Store other(factory_);
  api::GameSessions otherNode(other, *api::ParseCommission("12.5"));
  if (GetParam() == "postgres") {
    auto holder = other.Pool().Acquire();
    holder->Query("SELECT pg_advisory_lock(7340031)", {});
    EXPECT_EQ(games_->VoidStale(1000 + kVoidAfter, kVoidAfter), 0) << "the other node sweeps";
    holder->Query("SELECT pg_advisory_unlock(7340031)", {});
  }
  EXPECT_EQ(games_->VoidStale(1000 + kVoidAfter, kVoidAfter) +
                otherNode.VoidStale(1000 + kVoidAfter, kVoidAfter),
            1);
  EXPECT_EQ(store_->PlayerBalance(*a), 1000);
  EXPECT_EQ(store_->PlayerBalance(*b), 1000);
}

INSTANTIATE_TEST_SUITE_P(Databases, GameSessionsTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The service over loopback: key, refusals, and the players' requests.
class SessionEndpointsTest : public ::testing::Test {
 protected:
  static api::ApiSettings Settings() {
    api::ApiSettings s;
    s.service_key = "test-service-key-0123456789";
    return s;
  }
  apitest::HttpResult Service(const std::string& path, const apitest::Fields& fields,
                              const std::string& key = "test-service-key-0123456789") {
    return apitest::PostFormWith(server_.port(), path, fields, {{"x-service-key", key}});
  }
  apitest::HttpResult AsPlayer(const std::pair<std::string, std::string>& who,
                               const std::string& path, const std::string& gs) {
    return apitest::PostForm(server_.port(), path, {{"playerid", who.first}, {"gamesession", gs}},
                             who.second);
  }

  apitest::InProcessServer server_{Settings()};
};

TEST_F(SessionEndpointsTest, ServiceCallsWithoutTheKeyAre401AndMoveNothing) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  const apitest::Fields open = {{"room", "r1"},  {"key", "k1"}, {"kind", "menu"},
                                {"stake", "50"}, {"ref", ""},   {"seats", a.first + "," + b.first}};
  for (const char* path : {"svc/session/open", "svc/session/renew", "svc/session/record"}) {
    for (const char* key : {"", "wrong", "test-service-key-012345678"}) {
      SCOPED_TRACE(std::string(path) + " key " + key);
      EXPECT_EQ(Service(path, open, key).status, 401);
    }
  }
  EXPECT_EQ(server_.store().PlayerBalance(std::stoll(a.first)), 100);
}

TEST_F(SessionEndpointsTest, SessionAnswersThePlayersAndRefusesBadRecords) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto c = server_.Register("9000000003", "C");
  auto opened = Service("svc/session/open", {{"room", "r1"},
                                             {"key", "k1"},
                                             {"kind", "menu"},
                                             {"stake", "60"},
                                             {"seats", a.first + ",0," + b.first}});
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string gs = opened.json["gs"];
  EXPECT_EQ(opened.json["firstPrize"], "162");  // 3 x 60 less 10 %

  // A seat that cannot pay is named, and nobody is charged.
  auto poor = Service("svc/session/open", {{"room", "r2"},
                                           {"key", "k2"},
                                           {"kind", "menu"},
                                           {"stake", "50"},
                                           {"seats", c.first + "," + a.first}});
  EXPECT_EQ(poor.status, 402);
  EXPECT_EQ(poor.json["seat"], "1");
  EXPECT_EQ(server_.store().PlayerBalance(std::stoll(c.first)), 100);

  // One player in two seats would pay twice for one game.
  EXPECT_EQ(Service("svc/session/open", {{"room", "r3"},
                                         {"key", "k3"},
                                         {"kind", "menu"},
                                         {"stake", "5"},
                                         {"seats", c.first + "," + c.first}})
                .status,
            400);

  auto join = AsPlayer(a, "api/join/game", gs);
  EXPECT_EQ(join.json["message"], "Coin Updated");
  EXPECT_EQ(join.json["totalcoin"], "40");
  EXPECT_EQ(AsPlayer(c, "api/join/game", gs).json["message"], "Not Joined");
  EXPECT_EQ(AsPlayer(b, "api/gameplay/status", gs).json["message"], "Win Pending");

  struct Bad {
    const char* why;
    apitest::Fields fields;
    int status;
  };
  const Bad bad[] = {
      {"unknown session", {{"gs", "999"}, {"places", "0,1,2"}}, 409},
      {"no permutation", {{"gs", gs}, {"places", "0,0,2"}}, 409},
      {"unknown seat", {{"gs", gs}, {"places", "0,1,3"}}, 409},
      {"too few places", {{"gs", gs}, {"places", "0,1"}}, 409},
      {"negative seat", {{"gs", gs}, {"places", "0,-1,2"}}, 400},
      {"points of another count", {{"gs", gs}, {"places", "0,1,2"}, {"points", "1,2"}}, 409},
      {"not a number", {{"gs", gs}, {"places", "0,1,x"}}, 400},
  };
  for (const Bad& r : bad) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Service("svc/session/record", r.fields).status, r.status);
  }
  EXPECT_EQ(AsPlayer(b, "api/gameplay/status", gs).json["message"], "Win Pending");

  const apitest::Fields record = {{"gs", gs}, {"places", "2,0,1"}, {"seed", "abc"}};
  EXPECT_EQ(Service("svc/session/record", record).json["status"], "settled");
  EXPECT_EQ(Service("svc/session/record", record).json["status"], "already_settled");
  auto unlike = Service("svc/session/record", {{"gs", gs}, {"places", "0,2,1"}, {"seed", "abc"}});
  EXPECT_EQ(unlike.status, 409);
  EXPECT_EQ(unlike.json["status"], "unlike_first");

  for (int i = 0; i < 2; ++i) {
    auto win = AsPlayer(b, "api/gameplay/status", gs);
    EXPECT_EQ(win.json["message"], "User Win Status Update");
    EXPECT_EQ(win.json["totalcoin"], "202");  // 100 - 60 + 162, once
  }
  EXPECT_EQ(AsPlayer(a, "api/gameplay/status", gs).json["message"], "Not Won");
  EXPECT_EQ(AsPlayer(a, "api/player/playerhistory", gs).json["message"], "History Updated");
  EXPECT_EQ(AsPlayer(c, "api/player/playerhistory", gs).json["message"], "Not Joined");
  EXPECT_EQ(server_.store().PlayerBalance(std::stoll(a.first)), 40);

  // The details show the prize as winnings, and what each staked and won.
  struct Figures {
    std::pair<std::string, std::string> who;
    const char* balance;
    const char* winnings;
    const char* staked;
    const char* won;
  };
  for (const Figures& f : {Figures{b, "202", "162", "60", "162"}, Figures{a, "40", "0", "60", "0"},
                           Figures{c, "100", "0", "0", "0"}}) {
    const auto d = AsPlayer(f.who, "api/player/details", "").json["playerdata"];
    EXPECT_EQ(d["playcoin"], f.balance);
    EXPECT_EQ(d["wincoin"], f.winnings);
    EXPECT_EQ(d["game_played_amount"], f.staked);
    EXPECT_EQ(d["game_win_amount"], f.won);
  }
}

// Opens that name nobody's game, a league the backend does not run, or reuse the key of
// another table are refused, and nobody is charged.
TEST_F(SessionEndpointsTest, OpensOfNobodysGameUnknownLeaguesAndReusedKeysAreRefused) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto open = [&](const std::string& key, const std::string& seats, const std::string& kind,
                  const std::string& ref) {
    return Service("svc/session/open", {{"room", "r1"},
                                        {"key", key},
                                        {"kind", kind},
                                        {"ref", ref},
                                        {"stake", "10"},
                                        {"seats", seats}});
  };
  const std::string both = a.first + "," + b.first;
  struct Case {
    const char* what;
    std::string key, seats, kind, ref;
    int status;
    const char* answer;  // "status", or "message" for a malformed open
  };
  const Case cases[] = {
      {"computer seats only", "k1", "0,0", "menu", "", 400, "Bad Request"},
      {"four computer seats", "k2", "0,0,0,0", "private", "", 400, "Bad Request"},
      {"an unknown league", "k3", both, "league", "L2", 404, "unknown_league"},
      {"a league without id", "k4", both, "league", "", 404, "unknown_league"},
      {"a known league", "k5", both, "league", "L1", 200, "opened"},
      {"its repeat", "k5", both, "league", "L1", 200, "opened"},
      {"its key at another table", "k5", a.first + ",0", "league", "L1", 409, "key_reused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = open(c.key, c.seats, c.kind, c.ref);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.json.value(c.status == 400 ? "message" : "status", ""), c.answer);
    if (c.status == 409) EXPECT_FALSE(r.json.value("message", "").empty());
  }
  for (const auto& who : {a, b}) {
    EXPECT_EQ(server_.store().PlayerBalance(std::stoll(who.first)), 90);
  }
}

TEST_F(SessionEndpointsTest, AnUnrenewedSessionIsRefundedOnceAndALaterRecordRefused) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto opened = Service("svc/session/open", {{"room", "r1"},
                                             {"key", "k1"},
                                             {"kind", "menu"},
                                             {"stake", "30"},
                                             {"seats", a.first + "," + b.first}});
  const std::string gs = opened.json["gs"];
  server_.Advance(300);
  EXPECT_EQ(Service("svc/session/renew", {{"gs", gs}}).status, 200);
  server_.Advance(599);
  // Renewed 599 s ago: still open.
  auto record = Service("svc/session/record", {{"gs", gs}, {"places", "9"}});
  EXPECT_EQ(record.json["status"], "bad_record");
  server_.Advance(1);
  auto late = Service("svc/session/record", {{"gs", gs}, {"places", "0,1"}});
  EXPECT_EQ(late.json["status"], "void");
  EXPECT_EQ(Service("svc/session/renew", {{"gs", gs}}).status, 409);
  for (const auto& who : {a, b}) {
    EXPECT_EQ(server_.store().PlayerBalance(std::stoll(who.first)), 100);
  }
  EXPECT_EQ(AsPlayer(a, "api/join/game", gs).json["message"], "Not Joined");
  // A refunded stake was never played.
  EXPECT_EQ(AsPlayer(a, "api/player/details", "").json["playerdata"]["game_played_amount"], "0");
}

// Opens and records, each retried until answered, while the service is killed (SIGKILL) at
// random points of its work: afterwards each session was charged and paid exactly once.
TEST(GameSessionsCrashTest, KilledServiceChargesAndPaysEachSessionOnce) {
  namespace net = boost::asio;
  const std::string key = "crash-test-service-key-42";
  apitest::TempDir dir;
  std::vector<int64_t> players;
  {
    api::Store store([path = dir.path() + "/api.sqlite3"] { return api::OpenSqlite(path); });
    for (int i = 0; i < 4; ++i) {
      players.push_back(*store.CreatePlayer({"900000000" + std::to_string(i), "p", "", "", {}},
                                            1000, 0, "h" + std::to_string(i), 0, "", 0));
    }
  }
  const std::string settings = dir.path() + "/settings.json";
  std::ofstream(settings) << R"({"service_key": ")" << key << R"("})";
  auto server = std::make_unique<apitest::ServerProcess>(
      dir.path(), std::vector<std::string>{"--settings", settings});
  std::mt19937 rng(5);
  int kills = 0;
  auto step = [&](const std::string& path, const apitest::Fields& fields) {
    while (true) {
      if (rng() % 3 == 0) {
        std::string body;
        for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + v;
        std::string request = "POST /" + path + " HTTP/1.1\r\nHost: x\r\nX-Service-Key: " + key +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
        try {
          net::io_context ioc;
          net::ip::tcp::socket socket(ioc);
          socket.connect({net::ip::make_address("127.0.0.1"), server->port()});
          net::write(socket, net::buffer(request));
        } catch (const std::exception&) {
        }
        // Only picks the kill point; nothing depends on how long anything takes.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        server->Kill();
        ++kills;
        server = std::make_unique<apitest::ServerProcess>(
            dir.path(), std::vector<std::string>{"--settings", settings});
        continue;
      }
      auto r = apitest::PostFormWith(server->port(), path, fields, {{"x-service-key", key}});
      if (r.status == 200) return r;
      ADD_FAILURE() << path << " answered " << r.status << " " << r.body;
      return r;
    }
  };
  std::map<int64_t, int64_t> expected;
  for (int64_t p : players) expected[p] = 1000;
  for (int game = 0; game < 12; ++game) {
    const int64_t a = players[game % 4];
    const int64_t b = players[(game + 1) % 4];
    auto opened =
        step("svc/session/open", {{"room", "r"},
                                  {"key", "g" + std::to_string(game)},
                                  {"kind", "menu"},
                                  {"stake", "100"},
                                  {"seats", std::to_string(a) + ",0," + std::to_string(b)}});
    const std::string gs = opened.json.value("gs", "");
    const std::string places = game % 3 == 0 ? "1,0,2" : (game % 3 == 1 ? "0,1,2" : "2,1,0");
    step("svc/session/record", {{"gs", gs}, {"places", places}, {"seed", "s"}});
    expected[a] -= 100;
    expected[b] -= 100;
    if (game % 3 == 1) expected[a] += 270;
    if (game % 3 == 2) expected[b] += 270;
  }
  server->Stop();
  EXPECT_GT(kills, 0);
  api::Store store([path = dir.path() + "/api.sqlite3"] { return api::OpenSqlite(path); });
  for (int64_t p : players) EXPECT_EQ(store.PlayerBalance(p), expected[p]);
  api::LedgerAudit audit = store.Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
}

}  // namespace

namespace {

// The room service's HTTP client against the real endpoints: the fields and answers both
// sides read.
TEST(RoomServiceGameBackend, OpensRenewsAndRecordsAgainstTheBackend) {
  api::ApiSettings settings;
  settings.service_key = "room-service-key-for-tests";
  apitest::InProcessServer server(settings);
  auto a = server.Register("9000000001", "A");
  auto b = server.Register("9000000002", "B");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  // Answers come on the client's pool; each is waited for, bounded.
  auto wait = [](std::future<void>& f) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  };
  {
    auto wrong = rooms::MakeHttpGameBackend(base, "not-the-key");
    std::promise<rooms::SessionOpenAnswer> answer;
    wrong->Open({"k0", "r", {a.first, b.first}, 10, "menu", ""},
                [&](rooms::SessionOpenAnswer x) { answer.set_value(x); });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get().outcome, rooms::SessionOpenAnswer::Outcome::kFailed);
  }
  auto games = rooms::MakeHttpGameBackend(base, settings.service_key);
  rooms::SessionOpenAnswer opened;
  {
    std::promise<void> done;
    games->Open({"k1", "r", {b.first, a.first, ""}, 40, "menu", ""},
                [&](rooms::SessionOpenAnswer x) {
                  opened = x;
                  done.set_value();
                });
    auto f = done.get_future();
    wait(f);
  }
  ASSERT_EQ(opened.outcome, rooms::SessionOpenAnswer::Outcome::kOpened);
  EXPECT_EQ(opened.firstPrize, 108);
  {
    std::promise<rooms::SessionOpenAnswer> answer;
    games->Open({"k2", "r", {a.first, b.first}, 500, "menu", ""},
                [&](rooms::SessionOpenAnswer x) { answer.set_value(x); });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto poor = f.get();
    EXPECT_EQ(poor.outcome, rooms::SessionOpenAnswer::Outcome::kCannotPay);
    EXPECT_EQ(poor.seat, 0);
  }
  games->Renew(opened.gs);
  for (auto [places, ack, refused] : {std::tuple{std::vector<int>{0, 0, 1}, false, true},
                                      std::tuple{std::vector<int>{1, 0, 2}, true, false},
                                      std::tuple{std::vector<int>{1, 0, 2}, true, false}}) {
    std::promise<std::pair<bool, bool>> answer;
    games->Record({opened.gs, places, {}, "ab12"}, [&](bool x, bool y) {
      answer.set_value({x, y});
    });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), std::make_pair(ack, refused));
  }
  EXPECT_EQ(server.store().PlayerBalance(std::stoll(a.first)), 168);
  EXPECT_EQ(server.store().PlayerBalance(std::stoll(b.first)), 60);
}

}  // namespace

// The stake list carries each table's first prize by the rule a session opens with.
TEST_F(SessionEndpointsTest, TheStakeListShowsTheFirstPrizeTheSessionWouldFix) {
  auto a = server_.Register("9000000001", "A");
  const auto bids = AsPlayer(a, "api/player/details", "").json["bidvalues"];
  ASSERT_EQ(bids.size(), 2u);
  EXPECT_EQ(bids[0]["entry_fee"], "10");
  EXPECT_EQ(bids[0]["first_prize"], "18");  // 2 x 10 less 10 %
  EXPECT_EQ(bids[0]["first_prize_four"], "36");
  EXPECT_EQ(bids[1]["first_prize"], "90");
  auto b = server_.Register("9000000002", "B");
  auto opened = Service("svc/session/open", {{"room", "r1"},
                                             {"key", "k1"},
                                             {"kind", "menu"},
                                             {"stake", "10"},
                                             {"seats", a.first + "," + b.first}});
  EXPECT_EQ(opened.json["firstPrize"], bids[0]["first_prize"]);
}

// After a restart the app asks how its game ended: only about a table it sat at; the
// details count the settled games and the wins.
TEST_F(SessionEndpointsTest, APlayerLearnsHowTheirOwnGameEndedAndNobodyElses) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto c = server_.Register("9000000003", "C");
  auto open = [&](const std::string& room, const std::string& key) {
    return Service("svc/session/open", {{"room", room},
                                        {"key", key},
                                        {"kind", "menu"},
                                        {"stake", "10"},
                                        {"seats", a.first + "," + b.first}})
        .json.value("gs", "");
  };
  auto outcome = [&](const std::pair<std::string, std::string>& who, const std::string& room) {
    return apitest::PostForm(server_.port(), "api/player/gameoutcome",
                             {{"playerid", who.first}, {"room", room}}, who.second);
  };
  const std::string settled = open("r1", "k1");
  EXPECT_EQ(outcome(a, "r1").json["state"], "open");
  ASSERT_EQ(Service("svc/session/record", {{"gs", settled}, {"places", "1,0"}, {"seed", "s"}})
                .json["status"],
            "settled");
  struct Case {
    const char* what;
    std::pair<std::string, std::string> who;
    std::string room;
    int status;
    const char* state;
    const char* place;
  };
  const Case cases[] = {
      {"the loser", a, "r1", 200, "settled", "2"},
      {"the winner", b, "r1", 200, "settled", "1"},
      {"someone not at the table", c, "r1", 404, "", ""},
      {"a room without a game", a, "r9", 404, "", ""},
      {"no room named", a, "", 400, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto r = outcome(k.who, k.room);
    EXPECT_EQ(r.status, k.status) << r.body;
    if (k.status != 200) continue;
    EXPECT_EQ(r.json["message"], "Game Outcome Fetched");
    EXPECT_EQ(r.json["state"], k.state);
    EXPECT_EQ(r.json["place"], k.place);
    EXPECT_EQ(r.json["stake"], "10");
    EXPECT_EQ(r.json["prize"], "18");
  }
  // Another player's token for this player's id is refused.
  EXPECT_EQ(apitest::PostForm(server_.port(), "api/player/gameoutcome",
                              {{"playerid", a.first}, {"room", "r1"}}, c.second)
                .status,
            401);
  // A void game says so (its stake came back).
  open("r2", "k2");
  server_.Advance(601);
  server_.Sweep();
  EXPECT_EQ(outcome(a, "r2").json["state"], "void");

  const auto d = AsPlayer(b, "api/player/details", "").json["playerdata"];
  EXPECT_EQ(d["GamePlayed"], "1");  // the void game was never played
  EXPECT_EQ(d["twoPlayWin"], "1");
  EXPECT_EQ(AsPlayer(a, "api/player/details", "").json["playerdata"]["twoPlayWin"], "0");
}
