// The store on both databases: schema migrations, the ledger's rules (idempotent keys, no
// negative balance, every total equal to its movements), players' bytes kept as given.
#include "api/store.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

#include "api/store_schema.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using api::MoveStatus;

// Each test gets its own temporary folder and database, and the parameter names the engine.
// Members are destroyed in reverse order, so the store goes first and the folder that holds the
// SQLite file goes last; keep dir_ declared above the others.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Crypto is set up before any test calls HashSecret. The PostgreSQL cluster is reached only for
  // parameters other than "sqlite", so running just the SQLite cases never starts one.
  void SetUp() override {
    api::InitCrypto();
    if (GetParam() != "sqlite") LB_NEED_POSTGRES(apitest::PgCluster::Get());
    // The factory is kept beside the store because several tests open a second connection, or a
    // second Store, on the same database to look behind the store's back or to reopen it.
    factory_ = apitest::DatabaseFactory(GetParam(), dir_.path() + "/store.sqlite3");
    store_ = std::make_unique<api::Store>(factory_);
  }

  // The hash of the mobile number doubles as the hash of the sign-up session, so a test can find
  // that session later with HashSecret(mobile). The grant lands on the player's bonus account, 100
  // unless the test asks for something else.
  int64_t NewPlayer(const std::string& mobile, int64_t bonus = 100) {
    auto id = store_->CreatePlayer({mobile, "P" + mobile, "", "", std::nullopt}, bonus, 0,
                                   api::HashSecret(mobile), 0, "", 0);
    EXPECT_TRUE(id.has_value());
    // A failed sign-up is reported without stopping the test, so 0 stands in for the id instead of
    // reading an empty optional.
    return id.value_or(0);
  }

  // The balances add up to zero because a movement takes from one account exactly what it gives to
  // another: a grant of 100 leaves the player at 100 and the house at -100. The checks don't stop
  // at the first failure, so one run shows which of the rules broke together.
  void ExpectSoundLedger() {
    api::LedgerAudit audit = store_->Audit();
    EXPECT_EQ(audit.sum_of_balances, 0);
    EXPECT_EQ(audit.accounts_off_ledger, 0);
    EXPECT_EQ(audit.totals_off_ledger, 0);
    EXPECT_EQ(audit.negative_players, 0);
    EXPECT_EQ(audit.duplicate_keys, 0);
  }

  apitest::TempDir dir_;
  api::DbPool::Factory factory_;
  std::unique_ptr<api::Store> store_;
};

// A second Store opens the database while the first still has it open. The version must stay at
// the last migration and the player must still be there, so opening an up-to-date database changes
// nothing.
TEST_P(StoreTest, SchemaIsMigratedOnceAndReopens) {
  EXPECT_EQ(store_->SchemaVersion(), api::Migrations().back().version);
  NewPlayer("9000000001");
  api::Store again(factory_);
  EXPECT_EQ(again.SchemaVersion(), api::Migrations().back().version);
  EXPECT_TRUE(again.FindPlayerByMobile("9000000001").has_value());
}

// Builds a current database, strips it back to an older schema by hand, and lets a new Store
// migrate it again. Player rows and movements survive the stripping, so what the migrations derive
// from them can be compared with what was there before.
TEST_P(StoreTest, AnOlderDatabaseGetsTheAdultColumnAndKeepsItsPlayers) {
  auto confirmed = store_->CreatePlayer({"9000000002", "Bo", "", "", std::nullopt, true}, 100, 0,
                                        api::HashSecret("b"), 0, "", 1'800'000'000);
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(store_->FindPlayerByMobile("9000000002")->adult_confirmed_at, 1'800'000'000);
  NewPlayer("9000000001");
  // The store is closed before its tables are changed underneath it, and it is opened again only
  // once the old schema is in place.
  store_.reset();
  {
    // Back to the schema before the column and the account totals, as a database of that
    // time looks; the totals are then built from its movements.
    auto db = factory_();
    // A migration that adds a table, column or index needs its reverse in this list, or running it
    // again here would meet something that already exists. The last statement forgets versions 4
    // and up, which is what makes the new Store run them again.
    for (const char* sql : {"ALTER TABLE fixed_prizes DROP COLUMN entry_fee",
                            "ALTER TABLE fixed_prizes DROP COLUMN seats",
                            "ALTER TABLE fixed_prizes DROP COLUMN second_prize",
                            "ALTER TABLE game_sessions DROP COLUMN second_prize",
                            "DROP TABLE challenges",
                            "DROP TABLE tournaments",
                            "DROP TABLE tournament_entries",
                            "DROP TABLE tournament_tables",
                            "DROP TABLE leagues",
                            "DROP TABLE league_prizes",
                            "DROP TABLE league_entries",
                            "DROP TABLE league_chances",
                            "ALTER TABLE game_sessions DROP COLUMN game",
                            "ALTER TABLE game_sessions DROP COLUMN tie",
                            "ALTER TABLE fixed_prizes DROP COLUMN game",
                            "ALTER TABLE players DROP COLUMN adult_confirmed_at",
                            "DROP TABLE account_totals",
                            "DROP TABLE wallet_split",
                            "DROP TABLE store_mode",
                            "DROP TABLE payment_orders",
                            "DROP TABLE bank_details",
                            "DROP TABLE withdrawals",
                            "DROP INDEX game_history_player",
                            "DELETE FROM schema_migrations WHERE version >= 4"}) {
      db->Query(sql, {});
    }
  }
  store_ = std::make_unique<api::Store>(factory_);
  EXPECT_EQ(store_->SchemaVersion(), api::Migrations().back().version);
  // The totals table was dropped, so the 100 read here has to come from the movement of the
  // sign-up grant, which was kept.
  EXPECT_EQ(store_->Details(*confirmed)->balance, 100);
  auto old = store_->FindPlayerByMobile("9000000001");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->name, "P9000000001");
  EXPECT_EQ(old->adult_confirmed_at, 0);  // never asked
  // This player had confirmed before, but the time went with the dropped column. The column comes
  // back with 0 for the existing rows, the same as for a player who was never asked.
  EXPECT_EQ(store_->FindPlayerByMobile("9000000002")->adult_confirmed_at, 0);
  ExpectSoundLedger();
}

// A key is bound to the movement it was first applied with. Sending the same movement again is
// recognised and changes nothing, while the same key with another amount is refused as a reuse.
TEST_P(StoreTest, AMovementIsAppliedOnceForItsKey) {
  int64_t id = NewPlayer("9000000001");
  const std::string me = api::BonusAccount(id);  // where the sign-up grant lands
  // The steps run in order on one account, so each balance_after builds on the step before: 100
  // from the grant, 150 after k1, still 150 after both repeats of k1, and 155 after k2.
  struct Step {
    const char* key;
    int64_t amount;
    MoveStatus expected;
    int64_t balance_after;
  };
  const Step steps[] = {
      {"k1", 50, MoveStatus::kApplied, 150},
      {"k1", 50, MoveStatus::kAlreadyApplied, 150},
      {"k1", 60, MoveStatus::kKeyReused, 150},
      {"k2", 5, MoveStatus::kApplied, 155},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(store_->Move(s.key, api::kHouseOperator, me, s.amount, "test", 1), s.expected);
    EXPECT_EQ(store_->Balance(me), s.balance_after);
  }
  // No player 999 exists, so there is no account to credit. The movement is refused even though
  // the house, which may go below zero, could pay it.
  EXPECT_EQ(store_->Move("k3", api::kHouseOperator, "player:999", 5, "test", 1),
            MoveStatus::kNoAccount);
  ExpectSoundLedger();
}

// The limit is exact: with 100 on the account a debit of 101 is refused and one of 100 is applied,
// which leaves 0.
TEST_P(StoreTest, APlayerBalanceNeverGoesBelowZero) {
  const std::string a = api::BonusAccount(NewPlayer("9000000001"));
  const std::string b = api::BonusAccount(NewPlayer("9000000002"));
  EXPECT_EQ(store_->Move("t1", a, b, 101, "test", 1), MoveStatus::kInsufficientFunds);
  EXPECT_EQ(store_->Balance(a), 100);
  EXPECT_EQ(store_->Move("t1", a, b, 100, "test", 1), MoveStatus::kApplied);  // key still free
  EXPECT_EQ(store_->Balance(a), 0);
  EXPECT_EQ(store_->Balance(b), 200);
  // Two sign-up grants and the one applied transfer make three. The refused attempt left no
  // movement behind, which is also why its key could be used again.
  EXPECT_EQ(store_->Audit().movements, 3);
  ExpectSoundLedger();
}

// Four threads send 40 debits of 1 each, 160 in all, against a balance of 100. Exactly 100 may
// succeed whatever the interleaving; a balance check separate from its write would let two threads
// spend the same last unit.
TEST_P(StoreTest, ConcurrentDebitsOfOneAccountStopAtZero) {
  const std::string a = api::BonusAccount(NewPlayer("9000000001"));
  std::atomic<int> applied{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // Keys such as "d2_17" differ for every thread and turn, so no debit can pass for a retry
        // of another one and the count of applied debits is the count of units taken.
        auto key = "d" + std::to_string(t) + "_" + std::to_string(i);
        if (store_->Move(key, a, api::kHouseOperator, 1, "test", 1) == MoveStatus::kApplied) {
          ++applied;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // More than 100 would mean an overdraft, fewer would mean a debit refused while there was still
  // money on the account.
  EXPECT_EQ(applied.load(), 100);
  EXPECT_EQ(store_->Balance(a), 0);
  ExpectSoundLedger();
}

// Random movements among players and the house, each sent one to three times (a client
// retrying after a lost answer): the ledger ends where a model that applies each key once
// ends, and its invariants hold throughout.
TEST_P(StoreTest, RandomOperationsWithRetriesMatchTheModel) {
  // The seed is fixed and the numbers are taken with a plain remainder, not with a library
  // distribution, so the same operations come up on every run and a failing key such as "op137"
  // can be reproduced.
  std::mt19937 rng(20261224);
  std::vector<std::string> accounts = {api::kHouseOperator};
  // The model holds the players only. The house has no entry because it has no lower limit; its
  // side is covered by the audit, where all balances must add up to zero.
  std::map<std::string, int64_t> model;
  for (int i = 0; i < 5; ++i) {
    std::string acct = api::BonusAccount(NewPlayer("900000000" + std::to_string(i), 20));
    accounts.push_back(acct);
    model[acct] = 20;
  }
  for (int op = 0; op < 300; ++op) {
    const std::string from = accounts[rng() % accounts.size()];
    std::string to = accounts[rng() % accounts.size()];
    // A movement needs two different accounts, so a repeated pick moves on to the next one and
    // wraps at the end: with six accounts, index 5 becomes (5 + 1) % 6 = 0, the house.
    if (to == from)
      to = accounts[(std::find(accounts.begin(), accounts.end(), from) - accounts.begin() + 1) %
                    accounts.size()];
    const int64_t amount = 1 + static_cast<int64_t>(rng() % 30);
    const std::string key = "op" + std::to_string(op);
    const bool house = from == api::kHouseOperator;
    // Worked out once, before the first send. The house test comes first and short-circuits, so
    // the lookup never adds an entry for the house to the model.
    const bool enough = house || model[from] >= amount;
    const int sends = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < sends; ++s) {
      MoveStatus status = store_->Move(key, from, to, amount, "test", op);
      // With enough money, three sends give applied, already applied, already applied. Without it
      // each send is refused alike, because a refusal doesn't use up the key and the balance
      // hasn't changed between the sends.
      MoveStatus expected = !enough  ? MoveStatus::kInsufficientFunds
                            : s == 0 ? MoveStatus::kApplied
                                     : MoveStatus::kAlreadyApplied;
      ASSERT_EQ(status, expected) << key << " send " << s;
    }
    // The model moves once per key, outside the loop over the sends. A retry that was applied
    // twice would therefore show up as a difference in the final balances.
    if (enough) {
      if (!house) model[from] -= amount;
      if (to != api::kHouseOperator) model[to] += amount;
    }
    // The audit runs at operations 0, 50, 100 and so on up to 250, which narrows a broken
    // invariant down to a stretch of the run instead of showing it only at the end.
    if (op % 50 == 0) ExpectSoundLedger();
  }
  for (const auto& [acct, balance] : model) EXPECT_EQ(store_->Balance(acct), balance) << acct;
  ExpectSoundLedger();
}

TEST_P(StoreTest, PlayersKeepTheirBytesAndTheGrantComesOnce) {
  // The length is given because the name contains a zero byte, and a string built from the bare
  // literal would end after the "N". The other bytes are quotes, a bracket and bytes that don't
  // form valid UTF-8, all of which have to come back unchanged.
  const std::string name("N\0\xff\xc3(\"'", 7);
  const std::string email("e\x01@\xfe", 4);
  auto id = store_->CreatePlayer({"9000000001", name, email, "dev", std::nullopt}, 100, 0,
                                 api::HashSecret("s"), 50, "", 1);
  ASSERT_TRUE(id.has_value());
  // The number is taken, so the second sign-up returns no id. The name read below is still the
  // first one, and the single movement counted at the end shows that no second grant was paid.
  EXPECT_FALSE(store_
                   ->CreatePlayer({"9000000001", "other", "", "", std::nullopt}, 100, 0,
                                  api::HashSecret("s2"), 50, "", 1)
                   .has_value());
  auto player = store_->FindPlayerByMobile("9000000001");
  ASSERT_TRUE(player.has_value());
  EXPECT_EQ(player->name, name);
  EXPECT_EQ(player->email, email);
  EXPECT_EQ(player->refer_code.size(), 8u);
  // The code made at sign-up leads back to the same player, which is the lookup a referral depends
  // on.
  EXPECT_EQ(store_->FindPlayerByReferCode(player->refer_code), id);
  auto details = store_->Details(*id);
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->balance, 100);
  auto session = store_->FindSession(api::HashSecret("s"));
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->player_id, *id);
  EXPECT_EQ(session->kind, "player");
  EXPECT_EQ(store_->Audit().movements, 1);
  ExpectSoundLedger();
}

// A sign-up and everything it writes, the same on both databases (one statement on
// PostgreSQL, a step at a time on SQLite): the grant and the referrer's bonus keyed once, a
// taken number refused with nothing written, a referrer whose bonus would pass the ledger's
// bound refusing the whole sign-up.
TEST_P(StoreTest, SignUpsWriteTheSameOnBothDatabases) {
  // Neither player gets a grant, so the balances below come from referral bonuses and the filling
  // alone.
  const int64_t referrer = NewPlayer("9100000000", 0);
  const int64_t full = NewPlayer("9100000001", 0);
  // Brings this account to the balance bound in steps of the largest movement, so that even a
  // bonus of 1 is too much for it.
  for (int64_t i = 0; i < api::kMaxBalance / api::kMaxMovement; ++i) {
    ASSERT_EQ(store_->Move("fill" + std::to_string(i), api::kHouseOperator, api::BonusAccount(full),
                           api::kMaxMovement, "test", 1),
              MoveStatus::kApplied);
  }
  // The session that the fifth case hands in. It belongs to no player yet, hence the id 0, and it
  // must be gone once the sign-up has used it.
  store_->AddSession(api::HashSecret("reg"), {"registration", 0, "9000000005", 99});
  // The last four fields are the outcome: whether a player is created, the new player's bonus
  // balance, what the referrer gains, and how many movements are written.
  struct Case {
    const char* mobile;
    std::optional<int64_t> referred_by;
    int64_t grant, refer;
    const char* registration;
    bool created;
    int64_t bonus, referrer_gets, movements;
  };
  // A grant of 0 writes no movement. An unknown referrer, or a referral bonus above the largest
  // movement, drops the bonus but not the sign-up, so only the grant is counted. The sixth case
  // repeats the number of the first, which is why the order of the rows matters.
  const Case cases[] = {
      {"9000000001", std::nullopt, 100, 0, "", true, 100, 0, 1},
      {"9000000002", std::nullopt, 0, 0, "", true, 0, 0, 0},
      {"9000000003", referrer, 100, 25, "", true, 100, 25, 2},
      {"9000000004", int64_t{999999}, 100, 25, "", true, 100, 0, 1},
      {"9000000005", referrer, 50, api::kMaxMovement + 1, "reg", true, 50, 0, 1},
      {"9000000001", referrer, 100, 25, "", false, 0, 0, 0},
      {"9000000006", full, 100, 1, "", false, 0, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + " referred by " +
                 std::to_string(c.referred_by.value_or(0)));
    // The cases share one store, so each is measured by the difference it makes and not by
    // absolute figures.
    const int64_t movements = store_->Audit().movements;
    const int64_t referrer_had = store_->Balance(api::BonusAccount(referrer));
    // A fresh session per case, so finding it afterwards proves that this very sign-up wrote it,
    // and not finding it proves that a refused one didn't.
    const std::string session = api::HashSecret("s" + std::to_string(n++));
    std::optional<int64_t> id;
    bool refused = false;
    // A refusal may come back as an empty id or as an exception. Both leave id empty, so the
    // checks below treat them alike except where noted.
    try {
      id = store_->CreatePlayer({c.mobile, "P", "", "", c.referred_by}, c.grant, c.refer, session,
                                50, c.registration[0] ? api::HashSecret(c.registration) : "", 1);
    } catch (const std::runtime_error&) {
      refused = true;
    }
    EXPECT_EQ(id.has_value(), c.created);
    EXPECT_EQ(store_->Audit().movements - movements, c.movements);
    EXPECT_EQ(store_->Balance(api::BonusAccount(referrer)) - referrer_had, c.referrer_gets);
    EXPECT_EQ(store_->FindSession(session).has_value(), c.created);
    if (!c.created) {
      // Only a sign-up refused by exception must leave its number unknown. A taken number is
      // refused too, but there the earlier player is rightly still found.
      if (refused) EXPECT_FALSE(store_->FindPlayerByMobile(c.mobile).has_value());
      continue;
    }
    auto details = store_->Details(*id);
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->bonus, c.bonus);
    EXPECT_EQ(details->deposit + details->winnings, 0);
    EXPECT_EQ(store_->FindSession(session)->player_id, *id);
    // Signing up uses up the registration session, so the same token can't create another player.
    if (c.registration[0]) EXPECT_FALSE(store_->FindSession(api::HashSecret(c.registration)));
  }
  // The refused bonus of 1 left the full account exactly at the bound.
  EXPECT_EQ(store_->Balance(api::BonusAccount(full)), api::kMaxBalance);
  // The two players are the third and fifth cases. The fifth is listed as referred although its
  // bonus was dropped, with the amount 0. The refused sign-up that named the same referrer isn't
  // listed.
  ASSERT_EQ(store_->Referrals(referrer).size(), 2u);
  EXPECT_EQ(store_->Referrals(referrer)[0].amount, 25);
  EXPECT_EQ(store_->Referrals(referrer)[1].amount, 0);
  EXPECT_EQ(store_->Audit().players_without_accounts, 0);
  ExpectSoundLedger();
}

// Each total is checked before it is written: a movement that would take one past the
// ledger's bound, or that is itself above the largest movement, is refused and moves nothing,
// and the audit still adds everything up afterwards.
TEST_P(StoreTest, AMovementPastTheLedgersBoundsIsRefusedAndTheAuditStaysSound) {
  // Both start at 0, so the account reaches the bound after a whole number of the largest
  // movements.
  const std::string me = api::BonusAccount(NewPlayer("9000000001", 0));
  const std::string other = api::BonusAccount(NewPlayer("9000000002", 0));
  struct Step {
    const char* key;
    std::string to;
    int64_t amount;
    MoveStatus expected;
  };
  const Step steps[] = {
      {"over-one", me, api::kMaxMovement + 1, MoveStatus::kOverLimit},
      {"over-max", me, INT64_MAX, MoveStatus::kOverLimit},
      {"fill", me, api::kMaxMovement, MoveStatus::kApplied},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(store_->Move(s.key, api::kHouseOperator, s.to, s.amount, "test", 1), s.expected);
  }
  // Up to the bound on a player account, one movement at a time.
  const int64_t full = api::kMaxBalance / api::kMaxMovement;
  // Starts at 1 because the "fill" step above was already the first of the full movements.
  for (int64_t i = 1; i < full; ++i) {
    ASSERT_EQ(store_->Move("fill" + std::to_string(i), api::kHouseOperator, me, api::kMaxMovement,
                           "test", 1),
              MoveStatus::kApplied);
  }
  EXPECT_EQ(store_->Balance(me), api::kMaxBalance);
  EXPECT_EQ(store_->Move("one-more", api::kHouseOperator, me, 1, "test", 1),
            MoveStatus::kOverLimit);
  EXPECT_EQ(store_->Balance(me), api::kMaxBalance);
  // The same holds for a movement between players, and the key stays free.
  ASSERT_EQ(store_->Move("gift", api::kHouseOperator, other, 5, "test", 1), MoveStatus::kApplied);
  // The sender has the 5, so it is the receiver's bound that refuses this. Sending it the other
  // way under the same key then works, since the refused attempt didn't tie the key to its
  // accounts.
  EXPECT_EQ(store_->Move("p2p", other, me, 5, "test", 1), MoveStatus::kOverLimit);
  EXPECT_EQ(store_->Balance(other), 5);
  EXPECT_EQ(store_->Move("p2p", me, other, 5, "test", 1), MoveStatus::kApplied);
  // The full fills, the gift and the one transfer that was applied; none of the refused movements
  // is counted.
  EXPECT_EQ(store_->Audit().movements, full + 2);
  // The house has paid out the whole bound and 5 more, so the limit on a player's balance doesn't
  // hold the house back. The transfer between the players doesn't touch it.
  EXPECT_EQ(store_->Balance(api::kHouseOperator), -api::kMaxBalance - 5);
  ExpectSoundLedger();
}

// Sign-in sessions: a later sign-in marks the earlier ones replaced, a logout ends one, a
// block ends them all and shows on every lookup, and the sweep drops the expired ones.
TEST_P(StoreTest, SessionsEndByLogoutLaterSignInBlockAndExpiry) {
  const int64_t id = NewPlayer("9000000001");  // its sign-up session "9000000001", expiry 0
  const int64_t bob = NewPlayer("9000000002");
  // AddPlayerSession is the sign-in path, and the second call turns "phone" into a replaced
  // session. It stays on file with that kind, so a lookup can tell a replaced session from one
  // that has ended.
  store_->AddPlayerSession("phone", {"player", id, "9000000001", 100});
  store_->AddPlayerSession("tablet", {"player", id, "9000000001", 200});
  store_->AddSession("bob", {"player", bob, "9000000002", 200});
  store_->AddSession("reg", {"registration", 0, "9000000003", 50});
  store_->EndSession("bob");
  struct Expect {
    const char* hash;
    const char* kind;  // "" when gone
  };
  for (const Expect& e : {Expect{"phone", "replaced"}, Expect{"tablet", "player"},
                          Expect{"bob", ""}, Expect{"reg", "registration"}}) {
    SCOPED_TRACE(e.hash);
    auto s = store_->FindSession(e.hash);
    // A session that is gone compares as the empty kind, so one table covers both outcomes.
    EXPECT_EQ(s ? s->kind : "", e.kind);
    if (s) EXPECT_FALSE(s->banned);
  }
  // Expired at 100 and before: the sign-up sessions (0), "reg" (50) and "phone" (100).
  EXPECT_EQ(store_->SweepSessions(100), 4);
  // The sweep takes a session whose expiry equals the given time, so "phone" goes at 100 while
  // "tablet", good until 200, stays. "bob" had already ended and isn't among the four.
  EXPECT_FALSE(store_->FindSession("phone"));
  EXPECT_TRUE(store_->FindSession("tablet"));

  // A session of another player, there to show that the block below ends only the blocked player's
  // sessions.
  store_->AddSession("bob2", {"player", bob, "9000000002", 200});
  EXPECT_TRUE(store_->SetBlocked(id, true));
  EXPECT_FALSE(store_->FindSession("tablet"));
  EXPECT_TRUE(store_->FindPlayerById(id)->banned);
  EXPECT_TRUE(store_->FindSession("bob2"));
  // A session made while the block was being written still shows its player blocked.
  store_->AddSession("late", {"player", id, "9000000001", 200});
  EXPECT_TRUE(store_->FindSession("late")->banned);
  // Lifting the block clears the flag on the same session without writing it again, so the flag
  // follows the player and isn't fixed when the session is made.
  EXPECT_TRUE(store_->SetBlocked(id, false));
  EXPECT_FALSE(store_->FindSession("late")->banned);
  // No player has this id, and the call says so by returning false.
  EXPECT_FALSE(store_->SetBlocked(424242, true));
}

// The totals a player's details read are checked against the movements: a total changed
// behind the ledger's back, or one that is missing, is found.
// The details read every figure in one query: the totals over the three accounts, the settled
// games of this player only (a void game and another player's win not counted), the picture.
TEST_P(StoreTest, DetailsCountSettledGamesAndSeeThePicture) {
  const int64_t me = NewPlayer("9000000001", 0);
  const int64_t other = NewPlayer("9000000002", 0);
  // A prize of 40 less a stake of 15 leaves the 25 expected below. The kinds "game_prize" and
  // "game_stake" are what the won and staked figures are summed from.
  ASSERT_EQ(
      store_->Move("prize", api::kHouseOperator, api::WinningsAccount(me), 40, "game_prize", 1),
      MoveStatus::kApplied);
  ASSERT_EQ(
      store_->Move("stake", api::WinningsAccount(me), api::kHouseOperator, 15, "game_stake", 1),
      MoveStatus::kApplied);
  auto db = factory_();
  struct Game {
    int64_t player, seats, place;
    const char* state;
  };
  // The first three rows are this player's settled games: a win at two seats, a win at four and a
  // second place. That gives 3 games played with one win of each size. The void row and the other
  // player's win would raise these counts if the query forgot its conditions.
  const Game games[] = {{me, 2, 1, "settled"},
                        {me, 4, 1, "settled"},
                        {me, 2, 2, "settled"},
                        {me, 2, 1, "void"},
                        {other, 2, 1, "settled"}};
  int n = 0;
  for (const Game& g : games) {
    const std::string id = std::to_string(++n);
    // Values are passed as text, so the numeric columns need casts. The first one is used twice,
    // cast to a number for the id and as it is for open_key, which keeps both unique per game.
    db->Query(
        "INSERT INTO game_sessions(id, open_key, room, kind, ref_id, stake, prize, seat_count,"
        " state, opened_at, renewed_at) VALUES (CAST($1 AS BIGINT), $1, 'r', 'k', 'x', 5, 10,"
        " CAST($2 AS INTEGER), $3, 1, 1)",
        {id, std::to_string(g.seats), g.state});
    db->Query(
        "INSERT INTO game_seats(session_id, seat, player_id, account, place) VALUES"
        " (CAST($1 AS BIGINT), 0, CAST($2 AS BIGINT), 'a', CAST($3 AS INTEGER))",
        {id, std::to_string(g.player), std::to_string(g.place)});
  }
  // Reads the details together with the session and again on their own, and compares the picture
  // flag of the two. The session is the one NewPlayer made; its expiry of 0 doesn't matter here,
  // because the call is given no time to compare it with.
  auto read = [&] {
    std::optional<api::PlayerDetails> details;
    EXPECT_TRUE(store_->SessionAndDetails(api::HashSecret("9000000001"), me, &details));
    EXPECT_TRUE(details.has_value());
    auto alone = store_->Details(me);
    EXPECT_TRUE(alone.has_value());
    EXPECT_EQ(alone->has_picture, details.value_or(api::PlayerDetails{}).has_picture);
    return details.value_or(api::PlayerDetails{});
  };
  api::PlayerDetails d = read();
  EXPECT_EQ(d.games_played, 3);
  EXPECT_EQ(d.two_seat_wins, 1);
  EXPECT_EQ(d.four_seat_wins, 1);
  EXPECT_EQ(d.game_won, 40);
  EXPECT_EQ(d.game_staked, 15);
  EXPECT_EQ(d.balance, 25);
  EXPECT_FALSE(d.has_picture);
  db->Query(
      "INSERT INTO profile_pictures(player_id, jpeg, updated_at) VALUES (CAST($1 AS BIGINT), $2,"
      " 1)",
      {std::to_string(me), db->EncodeBytes("jpeg")});
  EXPECT_TRUE(read().has_picture);
  EXPECT_FALSE(store_->Details(other)->has_picture);
}

// Each change is made by SQL on a second connection, past the store, and then undone. The audit
// has to notice it and then be content again, so it compares what is in the tables at that moment.
TEST_P(StoreTest, TheAuditFindsATamperedAccountTotal) {
  const int64_t id = NewPlayer("9000000001");
  ASSERT_EQ(store_->Move("stake", api::BonusAccount(id), api::kHouseOperator, 30, "game_stake", 1),
            MoveStatus::kApplied);
  ExpectSoundLedger();
  EXPECT_EQ(store_->Details(id)->game_staked, 30);
  struct Tamper {
    const char* name;
    std::string change;
    std::string undo;
  };
  // After the stake the true row for "game_stake" is 0 received and 30 sent. The cases cover a
  // wrong sum on either side and a row that is missing altogether, and each undo restores exactly
  // these figures so that the next case starts from a sound ledger.
  const Tamper tampers[] = {
      {"received", "UPDATE account_totals SET received = received + 1 WHERE kind = 'signup_bonus'",
       "UPDATE account_totals SET received = received - 1 WHERE kind = 'signup_bonus'"},
      {"sent", "UPDATE account_totals SET sent = 29 WHERE kind = 'game_stake'",
       "UPDATE account_totals SET sent = 30 WHERE kind = 'game_stake'"},
      {"missing", "DELETE FROM account_totals WHERE kind = 'game_stake'",
       "INSERT INTO account_totals(account, kind, received, sent)"
       " VALUES ('" +
           api::BonusAccount(id) + "', 'game_stake', 0, 30)"},
  };
  auto db = factory_();
  for (const Tamper& t : tampers) {
    SCOPED_TRACE(t.name);
    db->Query(t.change, {});
    EXPECT_GT(store_->Audit().totals_off_ledger, 0);
    db->Query(t.undo, {});
    EXPECT_EQ(store_->Audit().totals_off_ledger, 0);
  }
}

// Runs every test once per engine and puts the engine's name at the end of the test's name, which
// allows choosing one with a filter. Such a name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
