// Paid game sessions: a random run of opens, renewals, records (good, repeated, unlike the
// first, malformed), void sweeps and reopened stores against a model of every wallet, the
// prizes a session fixes, and two nodes sweeping one database.
#include "api/game_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "api/api_service.h"
#include "api/seed_data.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using api::GameRecord;
using api::OpenStatus;
using api::RecordStatus;

// In seconds, counted from the last renewal or from the opening. A session exactly this old is
// already stale.
constexpr int64_t kVoidAfter = 600;

TEST(CommissionTest, PrizeIsThePotLessAnExactPercentCutTowardZero) {
  struct Case {
    const char* percent;
    int64_t pot;
    int64_t prize;
  };
  // The prize, not the cut, is rounded down: 12.5 % of 30 is 3.75, which leaves 26.25 and pays 26.
  // For 0.1 % of 999 the remainder 998.001 pays 998.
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
  // A percentage has at most six decimals, so "33.333333" above is accepted and "0.1234567" is
  // not. The range ends at 100 inclusive.
  for (const char* bad : {"", "-1", "100.1", "101", "1e2", "10%", "0.1234567", ".", "1.2.3"}) {
    EXPECT_FALSE(api::ParseCommission(bad).has_value()) << bad;
  }
}

class GameSessionsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    api::InitCrypto();
    // Only the PostgreSQL parameter asks for a cluster, so the SQLite tests do not depend on one.
    if (GetParam() != "sqlite") LB_NEED_POSTGRES(apitest::PgCluster::Get());
    factory_ = apitest::DatabaseFactory(GetParam(), dir_.path() + "/store.sqlite3");
    Reopen();
  }

  // A restart: the old connections dropped, everything read again from the database.
  void Reopen() {
    // games_ holds a reference to the store, so it has to go first. Both are rebuilt from
    // factory_, which leads to the same database.
    games_.reset();
    store_.reset();
    store_ = std::make_unique<api::Store>(factory_);
    games_ = std::make_unique<api::GameSessions>(*store_, *api::ParseCommission("12.5"));
  }

  // Gives the first column of the first row as a number, and 0 for no row or NULL. It therefore
  // also reads single amounts, but cannot tell a missing row from a zero.
  int64_t Count(const std::string& sql, const std::vector<std::string>& params = {}) {
    auto db = store_->Pool().Acquire();
    auto rows = db->Query(sql, params);
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
  }

  // Members are destroyed in reverse order: the sessions before the store they refer to, and the
  // directory with the database file last.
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
    // Bonuses run from 50 to 330 while stakes go up to 100, so some opens succeed and others find
    // a player who cannot pay.
    int64_t bonus = 50 + 40 * i;
    auto id = store_->CreatePlayer({"90000000" + std::to_string(10 + i), "p", "", "", {}}, bonus, 0,
                                   api::HashSecret(std::to_string(i)), 0, "", 0);
    ASSERT_TRUE(id);
    players.push_back(*id);
    balance[*id] = bonus;
  }
  // `renewed` starts as the opening time, and `record` stays empty until the session is settled.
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
    // Out of 100 draws 35 open a table, 35 record, 12 renew, 10 move the clock, 5 sweep and 3
    // reopen the store. While there is no session yet, a draw for record or renew falls through
    // and moves the clock.
    const int op = pick(100);
    if (op < 35) {
      std::vector<int64_t> seats;
      const int count = pick(2) == 0 ? 2 : 4;
      std::vector<int64_t> pool = players;
      std::shuffle(pool.begin(), pool.end(), rng);
      // About a third of the seats go to the computer. Players come from a shuffled pool, so
      // nobody sits twice at a table. A table may end up with computer seats only, and the model
      // expects that to open as well.
      for (int s = 0; s < count; ++s) seats.push_back(pick(3) == 0 ? 0 : pool[s]);
      const int64_t stake = std::vector<int64_t>{10, 25, 50, 100}[pick(4)];
      api::GameOpen open{"open-" + std::to_string(step), "room", seats, stake, "menu", ""};
      int cannot = -1;
      for (size_t s = 0; s < seats.size(); ++s) {
        int64_t needed = 0;
        // Adds up what the player owes for this and all earlier seats. `cannot` keeps the first
        // seat that falls short, because Open() names that one.
        for (size_t t = 0; t <= s; ++t) needed += seats[t] == seats[s] ? stake : 0;
        if (seats[s] != 0 && balance[seats[s]] < needed && cannot < 0) cannot = static_cast<int>(s);
      }
      auto out = games_->Open(open, now);
      if (cannot >= 0) {
        EXPECT_EQ(out.status, OpenStatus::kCannotPay);
        // A refused open leaves the model's wallets as they are, so a partial charge would show in
        // the final balances.
        EXPECT_EQ(out.seat, cannot);
        ++refused;
        continue;
      }
      ASSERT_EQ(out.status, OpenStatus::kOpened);
      // 875/1000 is what 12.5 % commission leaves, rounded down: two seats at 25 make 50, less
      // 6.25 is 43.75, so 43.
      EXPECT_EQ(out.first_prize, stake * count * 875 / 1000);
      // A computer seat takes nothing, but the lookup creates an entry for player 0 with balance
      // 0, which the final check compares too.
      for (int64_t s : seats) balance[s] -= s ? stake : 0;
      sessions[out.session_id] = {seats, stake, out.first_prize, now, "open", {}};
      // The room service asking again after a lost answer gets the same session.
      auto again = games_->Open(open, now);
      EXPECT_EQ(again.session_id, out.session_id);
      ++opened;
    } else if (op < 70 && !sessions.empty()) {
      // Picks from all sessions, including settled and void ones, so late and repeated records
      // occur as well.
      auto it = sessions.begin();
      std::advance(it, pick(static_cast<int>(sessions.size())));
      Expect& e = it->second;
      // The seed depends only on the session, so two records for one session differ only in their
      // places. A new shuffle can happen to equal the first record, which is why the check below
      // compares contents and not `kind`.
      GameRecord record{it->first, {}, {}, "seed-" + std::to_string(it->first)};
      for (size_t s = 0; s < e.seats.size(); ++s) record.places.push_back(static_cast<int>(s));
      std::shuffle(record.places.begin(), record.places.end(), rng);
      const int kind = pick(10);
      if (kind == 0) record.places.back() = record.places.front();  // no permutation
      if (kind == 1) record.places.push_back(7);                    // an unknown seat
      if (kind == 2 && e.record) record = *e.record;                // a repeat
      RecordStatus status = games_->Record(record, now, kVoidAfter);
      const bool bad = kind == 0 || kind == 1;
      // A well-formed record for a stale session voids it on the spot and refunds the stakes. A
      // malformed one is only refused and leaves the stale session open for a later call to void.
      if (e.state == "void" || (e.state == "open" && !bad && now - e.renewed >= kVoidAfter)) {
        EXPECT_EQ(status, RecordStatus::kVoid);
        if (e.state == "open") {
          for (int64_t s : e.seats) balance[s] += s ? e.stake : 0;
          e.state = "void";
          ++voided;
        }
      } else if (e.state == "settled") {
        // Once settled, a session judges every record against the first one, so even a malformed
        // record is answered as unlike the first, not as bad.
        EXPECT_EQ(status, record.places == e.record->places && record.seed == e.record->seed
                              ? RecordStatus::kAlreadySettled
                              : RecordStatus::kUnlikeFirst);
      } else if (bad) {
        EXPECT_EQ(status, RecordStatus::kBadRecord);
      } else {
        EXPECT_EQ(status, RecordStatus::kSettled);
        e.state = "settled";
        e.record = record;
        // The winner is the seat named first. If a computer sits there, no wallet gains anything.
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
      // A renewal that comes too late is not just refused: it voids the session and returns the
      // stakes.
      if (e.state == "open" && !alive) {
        for (int64_t s : e.seats) balance[s] += s ? e.stake : 0;
        e.state = "void";
        ++voided;
      }
    } else if (op < 92) {
      // Steps of 120 s let a session reach an age of exactly 600 s, where it changes from open to
      // stale.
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
      // The model keeps everything across the restart, so sessions and balances must be found
      // again in the database.
      Reopen();
    }
  }
  // These bounds make sure the random run really reached opens, refusals, settlements and refunds.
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
    // While a session is open its own account holds the stakes of all seats, the computer's
    // included. Settling or voiding must empty it.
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
      // The history has one row for each human seat; computer seats get none.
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
  // Each pot is 200, which leaves at most 175. The fixed 150 stays below that and is paid as it
  // is, while 5000 is cut to 175. A contest without a fixed prize or a league not on the list does
  // not open.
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
  // Both contests have the same prize, so the case "another ref" differs from the first open in
  // nothing but the ref.
  games_->SetFixedPrize("contest", "7", 150);
  games_->SetFixedPrize("contest", "8", 150);
  const api::GameOpen first{"room-1", "room", {*a, *b}, 100, "contest", "7"};
  struct Change {
    const char* what;
    std::function<void(api::GameOpen&)> apply;
  };
  // Each change is applied to a fresh copy of the open. Swapped seats count as another table
  // although the players are the same, so the order of seats belongs to the content.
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
  // "void" must come first: its sweep voids every stale session, and it would also catch the
  // "open" one if that already existed.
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
      // By now more than 600 s have passed since the opening. Asking again must not void the open
      // session, whose state is checked below.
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
  // The 27 repeated opens added no session to the three first ones.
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
  // games_ existed before this service and still finds the prizes, because both work on the same
  // store.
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
    // Fee and number of seats come from the seed entry, so the table above fixes only the prize
    // each session must get.
    auto entry =
        std::find_if(seed->fixed_prizes.begin(), seed->fixed_prizes.end(),
                     [&](const api::SeedPrize& p) { return p.kind == c.kind && p.id == c.id; });
    ASSERT_NE(entry, seed->fixed_prizes.end());
    std::vector<int64_t> seats(players.begin(), players.begin() + entry->seats);
    auto out =
        games_->Open({"seed" + std::to_string(n++), "r", seats, entry->entry_fee, c.kind, c.id}, 1);
    ASSERT_EQ(out.status, OpenStatus::kOpened);
    EXPECT_EQ(out.first_prize, c.prize);
    // Checks the limit apart from the numbers in the table: for contest 3 it is 87, because 87.5
    // is rounded down.
    EXPECT_LE(out.first_prize, api::PrizeFromPot(entry->entry_fee * entry->seats,
                                                 settings.commission_micro_percent));
  }
}

TEST(SeedPrizes, AFixedPrizeThatIsNotAWholeContestOrChallengePrizeIsRefused) {
  // Each entry breaks one rule: kind, id, fee, number of seats, a negative prize, a fractional
  // prize, and no prize at all.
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
    // The rest of the seed is filled in, so that the refusal comes from the prize entry. The empty
    // lists are written as array(), because a bare {} would become null in this library.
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
  // A second store on the same database has its own connections, just as another node would.
  api::Store other(factory_);
  api::GameSessions otherNode(other, *api::ParseCommission("12.5"));
  if (GetParam() == "postgres") {
    auto holder = other.Pool().Acquire();
    // An advisory lock belongs to the connection that took it, so `holder` must stay acquired
    // until it unlocks. Going back to the pool with the lock held, the connection would block the
    // sweeps below.
    holder->Query("SELECT pg_advisory_lock(7340031)", {});
    EXPECT_EQ(games_->VoidStale(1000 + kVoidAfter, kVoidAfter), 0) << "the other node sweeps";
    holder->Query("SELECT pg_advisory_unlock(7340031)", {});
  }
  // Only the sum is fixed: whichever node sweeps first voids the session and the other finds
  // nothing stale.
  EXPECT_EQ(games_->VoidStale(1000 + kVoidAfter, kVoidAfter) +
                otherNode.VoidStale(1000 + kVoidAfter, kVoidAfter),
            1);
  EXPECT_EQ(store_->PlayerBalance(*a), 1000);
  EXPECT_EQ(store_->PlayerBalance(*b), 1000);
}

// Runs every TEST_P of the fixture once on each database, with the database's name at the end of
// the test name.
INSTANTIATE_TEST_SUITE_P(Databases, GameSessionsTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
