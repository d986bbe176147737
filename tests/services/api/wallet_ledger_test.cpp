// The wallet's money against a plain model, on both databases: random orders and notices
// (repeated, reused payment ids, failures), stakes charged bonus first and then refunded or
// paid, withdrawals requested, approved, rejected and decided again, and restarts between.
// Every balance is the model's, the ledger sums to zero, no balance goes below zero, each
// payment is credited once and each rejection refunded once. Also the split of an old
// database's single balance.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "api/store_schema.h"
#include "api/token.h"
#include "api/wallet_store.h"
#include "test_support.h"

namespace {

using api::MoveStatus;

// The parameter names the database. The fixture keeps a factory rather than an open store, so a
// test can open the same database several times: the random run does it to restart, the migration
// test to fill an old schema before the store sees it.
class WalletLedgerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    api::InitCrypto();
    if (GetParam() != "sqlite") LB_NEED_POSTGRES(apitest::PgCluster::Get());
    factory_ = apitest::DatabaseFactory(GetParam(), dir_.path() + "/wallet.sqlite3");
  }
  // Reads the first column of the first row as a number. No rows and a NULL both give 0, so a
  // caller expecting 0 cannot tell them from a real zero.
  int64_t Count(api::Store& store, const std::string& sql, const std::vector<std::string>& p) {
    auto db = store.Pool().Acquire();
    auto rows = db->Query(sql, p);
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
  }

  // Holds the SQLite file. The stores are locals of the test bodies, so the directory outlasts
  // them.
  apitest::TempDir dir_;
  api::DbPool::Factory factory_;
};

// The three parts of a player's money in the model. A stake uses the same type to remember how
// much it took from each part.
struct Wallet {
  int64_t deposit = 0, winnings = 0, bonus = 0;
};

TEST_P(WalletLedgerTest, RandomRunsMatchAPlainModel) {
  auto store = std::make_unique<api::Store>(factory_);
  auto wallet = std::make_unique<api::WalletStore>(*store);
  // A fixed seed makes a failing run repeatable, and a different one per database gives the two
  // runs different sequences.
  std::mt19937 rng(GetParam() == "sqlite" ? 21 : 22);
  // Gives 0 to n - 1. n must not be zero, which is why the branches that pick from a list first
  // check that it has entries. A plain modulo, unlike uniform_int_distribution, gives the same
  // sequence with any standard library.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  std::vector<int64_t> players;
  std::map<int64_t, Wallet> model;
  for (int i = 0; i < 4; ++i) {
    const std::string mobile = "900000000" + std::to_string(i);
    auto id = store->CreatePlayer({mobile, "P", "", "", std::nullopt}, 30, 0,
                                  api::HashSecret(mobile), 0, "", 0);
    ASSERT_TRUE(id);
    players.push_back(*id);
    // The 30 given to CreatePlayer is expected in the bonus part, with nothing in the other two.
    model[*id].bonus = 30;
  }
  struct Order {
    std::string id;
    int64_t player, amount;
    // Goes from "pending" to "paid" or "failed" and then stays: the model lets no later notice
    // change a decided order.
    std::string status = "pending";
  };
  std::vector<Order> orders;
  std::map<std::string, size_t> payments;  // payment id → the order it paid
  struct Stake {
    std::string key;
    int64_t player, amount;
    // What came from each part, so that a refund can put it back where it was rather than into one
    // part.
    Wallet taken;
    // Set once the stake is refunded or paid out. A stake is settled one way, so the pot never
    // pays more than it took in.
    bool done = false;
  };
  std::vector<Stake> stakes;
  struct Request {
    int64_t id, player, amount;
    // 0 is open, 1 approved, 2 rejected.
    int status = 0;
  };
  std::vector<Request> requests;
  // The held sum is the total of the open requests: it grows with a request and shrinks with
  // either decision.
  int64_t held = 0, now = 1000;
  const std::string pot = "game:test";
  {
    auto db = store->Pool().Acquire();
    // The stakes are paid into this account, so it is opened before the first of them.
    store->OpenAccountInTransaction(*db, pot);
  }

  for (int step = 0; step < 400; ++step) {
    ++now;
    // The ranges set how often a step comes up, such as 15 in 100 for a new order. A branch whose
    // list is still empty falls through to a later one: 20 with no orders makes a stake, 60 with
    // no stakes asks for a withdrawal, and 85 with no requests restarts.
    const int op = pick(100);
    const int64_t who = players[pick(static_cast<int>(players.size()))];
    Wallet& w = model[who];
    if (op < 15) {
      const int64_t amount = 1 + pick(300);
      orders.push_back({wallet->CreateOrder(who, amount, now).order_id, who, amount});
    } else if (op < 35 && !orders.empty()) {
      // A notice, sometimes with a payment id that paid another order, sometimes twice.
      const size_t o = static_cast<size_t>(pick(static_cast<int>(orders.size())));
      // The order may belong to a player other than the one picked for this step, so the credit
      // below goes to the order's own player.
      Order& order = orders[o];
      const bool paid = pick(4) != 0;
      // An order has two possible ids, "p3-0" and "p3-1" for order 3, so a later notice may bring
      // the id that paid it or a fresh one.
      std::string pid = "p" + std::to_string(o) + "-" + std::to_string(pick(2));
      // The first id in the map may also be this order's own. The order is then paid already, and
      // kAlready is still the right expectation.
      if (!payments.empty() && pick(5) == 0) pid = payments.begin()->first;
      // The bound is drawn again at each test: the first round always runs, the second half the
      // time, and a third never, as pick(2) is at most 1.
      for (int repeat = 0; repeat <= pick(2); ++repeat) {
        // The order of the checks matters. A decided order answers kAlready whatever the notice
        // says, even a payment for a failed order. For a pending one, failure comes before the
        // payment id, so a failed notice with a reused id is kFailed and not kPaymentReused.
        api::NoticeResult expected = api::NoticeResult::kAlready;
        if (order.status == "pending" && !paid) {
          expected = api::NoticeResult::kFailed;
        } else if (order.status == "pending") {
          // A reused payment leaves the order pending, so a later notice with a fresh id can still
          // credit it.
          expected = payments.count(pid) ? api::NoticeResult::kPaymentReused
                                         : api::NoticeResult::kCredited;
        }
        ASSERT_EQ(wallet->ApplyNotice(order.id, pid, order.amount, paid, now), expected)
            << "step " << step;
        if (expected == api::NoticeResult::kCredited) {
          order.status = "paid";
          payments[pid] = o;
          model[order.player].deposit += order.amount;
        } else if (expected == api::NoticeResult::kFailed) {
          order.status = "failed";
        }
      }
    } else if (op < 55) {
      // A stake: bonus, then deposit, then winnings.
      const int64_t amount = 1 + pick(120);
      const std::string key = "stake:" + std::to_string(step);
      // A charge takes the whole amount or nothing, and a total equal to the amount is enough.
      const bool can = w.bonus + w.deposit + w.winnings >= amount;
      ASSERT_EQ(store->ChargePlayer(key, who, pot, amount, "game_stake", now),
                can ? MoveStatus::kApplied : MoveStatus::kInsufficientFunds);
      if (!can) continue;
      Wallet taken;
      int64_t left = amount;
      // Each part gives what it can before the next is touched. With bonus 30, deposit 50 and
      // winnings 40, a stake of 100 takes 30, 50 and 20, leaving 20 in winnings. The check above
      // ensures that nothing is left to take at the end.
      for (auto [from, part] : {std::pair{&w.bonus, &taken.bonus},
                                {&w.deposit, &taken.deposit},
                                {&w.winnings, &taken.winnings}}) {
        *part = std::min(*from, left);
        *from -= *part;
        left -= *part;
      }
      stakes.push_back({key, who, amount, taken});
      // A repeat of the same charge takes nothing more.
      EXPECT_EQ(store->ChargePlayer(key, who, pot, amount, "game_stake", now),
                MoveStatus::kAlreadyApplied);
    } else if (op < 65 && !stakes.empty()) {
      Stake& s = stakes[static_cast<size_t>(pick(static_cast<int>(stakes.size())))];
      if (s.done) continue;
      s.done = true;
      Wallet& owner = model[s.player];
      auto db = store->Pool().Acquire();
      if (pick(2) == 0) {
        // The refund runs twice, in two transactions, while the model gives the money back once; a
        // second refund that took effect would show in the final balances. The call carries no
        // amount, just the stake's key, so the store has to find the split itself.
        for (int repeat = 0; repeat < 2; ++repeat) {
          api::InTransaction(*db, true, [&] {
            store->RefundPlayerInTransaction(*db, s.key, pot, s.player, "game_refund", now);
          });
        }
        owner.bonus += s.taken.bonus;
        owner.deposit += s.taken.deposit;
        owner.winnings += s.taken.winnings;
      } else {
        api::InTransaction(*db, true, [&] {
          // The prize equals the stake and goes to winnings as a whole, whichever parts paid for
          // it: a stake taken from bonus comes back as money that can be withdrawn.
          store->PayPlayerInTransaction(*db, "prize:" + s.key, pot, s.player, s.amount,
                                        "game_prize", now);
        });
        owner.winnings += s.amount;
      }
    } else if (op < 80) {
      const int64_t amount = 1 + pick(150);
      // A player may have one open request at a time. This is expected to be checked before the
      // money, so a second request is kAlreadyRequested even when the winnings would not cover it.
      const bool open = std::any_of(requests.begin(), requests.end(), [&](const Request& r) {
        return r.player == who && r.status == 0;
      });
      api::WithdrawalTarget target{"upi", "", "", "sealed", "ma****@x"};
      auto got = wallet->RequestWithdrawal(who, target, amount, now);
      if (open) {
        // Nothing moves in the model for a refused request, here or in the next case.
        ASSERT_EQ(got, api::WithdrawResult::kAlreadyRequested);
      } else if (amount > w.winnings) {
        // Deposit and bonus do not count: with a deposit of 200 and winnings of 40, a request for
        // 50 is short.
        ASSERT_EQ(got, api::WithdrawResult::kShort);
      } else {
        ASSERT_EQ(got, api::WithdrawResult::kRequested);
        // The money leaves the winnings when it is asked for, not when it is approved, so it
        // cannot be staked while the request is open.
        w.winnings -= amount;
        held += amount;
        // RequestWithdrawal gives back no id, so it is read from the player's list, whose first
        // entry must be the request just made.
        requests.push_back({wallet->Withdrawals(who, 1).at(0).id, who, amount});
      }
    } else if (op < 95 && !requests.empty()) {
      Request& r = requests[static_cast<size_t>(pick(static_cast<int>(requests.size())))];
      const bool approve = pick(2) == 0;
      // One or two rounds, as with the notices. A later step may also pick this request again with
      // the opposite decision, which must change nothing.
      for (int repeat = 0; repeat <= pick(2); ++repeat) {
        const api::Decision got = wallet->Decide(r.id, approve, now);
        ASSERT_EQ(got, r.status == 0 ? api::Decision::kDone : api::Decision::kAlreadyDecided);
        if (r.status != 0) continue;
        r.status = approve ? 1 : 2;
        held -= r.amount;
        // Both decisions take the amount out of the held sum, but just a rejection returns it to
        // the winnings.
        if (!approve) model[r.player].winnings += r.amount;
      }
    } else {
      // A restart: everything comes back from the database.
      wallet.reset();
      store = std::make_unique<api::Store>(factory_);
      wallet = std::make_unique<api::WalletStore>(*store);
    }
  }

  for (int64_t p : players) {
    SCOPED_TRACE("player " + std::to_string(p));
    const Wallet& w = model[p];
    EXPECT_EQ(store->Balance(api::PlayerAccount(p)), w.deposit);
    EXPECT_EQ(store->Balance(api::WinningsAccount(p)), w.winnings);
    EXPECT_EQ(store->Balance(api::BonusAccount(p)), w.bonus);
    auto details = store->Details(p);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->balance, w.deposit + w.winnings + w.bonus);
  }
  EXPECT_EQ(store->Balance(api::kHeldWithdrawals), held);
  int64_t paid = 0, rejected = 0;
  for (const Order& o : orders) paid += o.status == "paid";
  for (const Request& r : requests) rejected += r.status == 2;
  // The credits are counted by their keys in the database, apart from the balances: one movement
  // for each paid order, however many notices it had.
  EXPECT_EQ(Count(*store, "SELECT COUNT(*) FROM movements WHERE op_key LIKE 'payment:%'", {}),
            paid);
  EXPECT_EQ(Count(*store, "SELECT COUNT(*) FROM movements WHERE op_key LIKE 'withdraw-back:%'", {}),
            rejected);
  // Without these two, a run that credited or rejected nothing would pass the counts above as 0
  // equal to 0.
  EXPECT_GT(paid, 0);
  EXPECT_GT(rejected, 0);
  const api::LedgerAudit audit = store->Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.totals_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  EXPECT_EQ(audit.players_without_accounts, 0);
  EXPECT_EQ(audit.held_off_requests, 0);
  EXPECT_EQ(audit.orders_off_ledger, 0);
}

// A database of the single account: its balance is split as the app showed it, winnings as
// far as prizes made it, then bonus as far as referrals did, the rest deposit.
TEST_P(WalletLedgerTest, AnOldSingleBalanceIsSplitAsTheAppShowedIt) {
  {
    // A bare connection, because opening a Store brings the schema up to the newest version, and
    // the old rows must be there before that happens.
    auto db = factory_();
    db->Query(
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)",
        {});
    for (const api::Migration& m : api::Migrations()) {
      // The versions below 7 are applied by hand and recorded, which leaves the split to the store
      // opened later. Stopping at the first higher one relies on the list being in ascending
      // order.
      if (m.version >= 7) break;
      for (const char* raw : m.statements) {
        std::string sql = raw;
        const bool pg = db->dialect() == api::Dialect::kPostgres;
        // A statement may be meant for one database: "sqlite:" is 7 characters and "postgres:" 9,
        // cut off before it runs. One without a prefix runs on both.
        if (sql.rfind("sqlite:", 0) == 0) {
          if (pg) continue;
          sql = sql.substr(7);
        } else if (sql.rfind("postgres:", 0) == 0) {
          if (!pg) continue;
          sql = sql.substr(9);
        }
        db->Query(api::Spell(sql, db->dialect()), {});
      }
      db->Query("INSERT INTO schema_migrations(version, applied_at) VALUES ($1, 0)",
                {std::to_string(m.version)});
    }
    // Three players of that time: (prizes, referrals, balance).
    const int64_t figures[][3] = {{500, 20, 700}, {500, 20, 300}, {0, 50, 30}};
    for (int i = 0; i < 3; ++i) {
      // The insert gives no id, so this relies on the new database numbering its players from 1.
      // The account names and the Details calls below use the same numbers.
      const std::string id = std::to_string(i + 1);
      const std::string acc = "player:" + id;
      db->Query(
          "INSERT INTO players(mobile, name, email, device_token, refer_code, banned, created_at)"
          " VALUES ($1, $2, $2, $2, $1, 0, 0)",
          {"900000000" + id, db->EncodeBytes("P")});
      db->Query("INSERT INTO accounts(name, balance, house) VALUES ($1, 0, 0)", {acc});
      // The movements that made the figures, each with its running total, as the store of
      // that time wrote them.
      auto move = [&](const std::string& key, bool in, int64_t amount, const char* kind) {
        const std::string a = std::to_string(amount);
        db->Query(
            "INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
            " VALUES ($1, $2, $3, CAST($4 AS BIGINT), $5, 0)",
            {key, in ? "house:operator" : acc, in ? acc : "house:operator", a, kind});
        db->Query(in ? "UPDATE accounts SET balance = balance + CAST($2 AS BIGINT) WHERE name = $1"
                     : "UPDATE accounts SET balance = balance - CAST($2 AS BIGINT) WHERE name = $1",
                  {acc, a});
        db->Query(
            "INSERT INTO account_totals(account, kind, received, sent) VALUES ($1, $2,"
            " CAST($3 AS BIGINT), CAST($4 AS BIGINT))",
            {acc, kind, in ? a : "0", in ? "0" : a});
      };
      // The last movement closes the gap between what was made and the balance. The first player
      // made 520 and has 700, so 180 is credited; the second made 520 and has 300, so 220 is
      // staked; the third made 50 and has 30, so 20 is staked.
      const int64_t made = figures[i][0] + figures[i][1];
      if (figures[i][0] > 0) move("prize:" + id, true, figures[i][0], "game_prize");
      if (figures[i][1] > 0) move("refer:" + id, true, figures[i][1], "refer_bonus");
      if (figures[i][2] > made) move("credit:" + id, true, figures[i][2] - made, "operator_credit");
      if (figures[i][2] < made) move("stake:" + id, false, made - figures[i][2], "game_stake");
    }
  }
  api::Store store(factory_);
  EXPECT_EQ(store.SchemaVersion(), api::Migrations().back().version);
  // In the order deposit, winnings, bonus. Of 700, prizes cover 500 and referrals 20, leaving 180.
  // The 300 is all within the 500 of prizes, so nothing is left for the others. The 30 has no
  // prizes behind it and fits in the 50 of referrals.
  const Wallet expected[] = {{180, 500, 20}, {0, 300, 0}, {0, 0, 30}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto d = store.Details(i + 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->deposit, expected[i].deposit);
    EXPECT_EQ(d->winnings, expected[i].winnings);
    EXPECT_EQ(d->bonus, expected[i].bonus);
  }
  const api::LedgerAudit audit = store.Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.totals_off_ledger, 0);
  EXPECT_EQ(audit.players_without_accounts, 0);
}

// The parameter is also the suffix of the test's name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Databases, WalletLedgerTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
