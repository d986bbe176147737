// A random run of paid hand-cricket ties, forfeits and voids whose ledger must stay whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "api/game_sessions.h"
#include "cricket_backend_rig.h"

namespace {

using namespace cricketrig;

// Opens, records (wins, forfeits with the leaver last, ties, league ties, repeats, ties at four
// seats), renewals and void sweeps at random, against a model of every wallet: each stake and
// each prize moves once, and the audit finds the ledger whole.
TEST_P(CricketBackendTest, RandomTiesForfeitsAndVoidsMoveEachStakeAndPrizeOnce) {
  server_->Stop();  // the store is driven directly here, on a clock the test moves
  api::GameSessions games(*store_, *api::ParseCommission("10"));
  // No server hands this object its seed, so the league has to be named here before a league game
  // can open.
  games.SetLeagues({"L1"});
  // A fixed seed makes a failure repeatable. std::shuffle may draw differently in another standard
  // library, so the counts checked at the end are loose minimums.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // House accounts are not filled in: they start at 0 the first time they are used.
  std::map<std::string, int64_t> balance;  // players' accounts and the house's
  std::vector<int64_t> players;
  for (int i = 0; i < 6; ++i) {
    const Who w = Player(400);
    players.push_back(w.num());
    balance[api::PlayerAccount(w.num())] = 400;
  }
  // `renewed` is the time of the open or the last renewal, and `state` uses the words Find
  // returns. `record` is set on settlement and stays empty for open and void sessions.
  struct Expect {
    std::vector<std::string> accounts;
    int64_t stake = 0, prize = 0, renewed = 0;
    bool league = false;
    std::string state = "open";
    std::optional<api::GameRecord> record;
  };
  std::map<int64_t, Expect> sessions;
  int64_t now = 1000;
  int ties = 0, settled = 0, voided = 0;
  for (int step = 0; step < 300; ++step) {
    // Of 100 draws, 35 open a table, 40 record, 10 renew, 10 move the clock and 5 sweep. While
    // there are no sessions, the draws for records and renewals fall through and move the clock
    // too.
    const int op = pick(100);
    if (op < 35) {
      const bool cricket = pick(2) == 0;
      // Cricket is fixed at two seats; Ludo gets two or four with equal chance.
      const size_t count = cricket || pick(2) == 0 ? 2 : 4;
      const bool league = pick(3) == 0;
      // Seats are taken from a shuffled copy, so nobody sits twice at one table. One time in
      // three, one seat then goes to the computer.
      std::vector<int64_t> pool = players;
      std::shuffle(pool.begin(), pool.end(), rng);
      std::vector<int64_t> seats(pool.begin(), pool.begin() + count);
      if (pick(3) == 0) seats[pick(static_cast<int>(count))] = 0;
      const int64_t stake = std::vector<int64_t>{5, 25, 55}[pick(3)];
      api::GameOpen open{"k" + std::to_string(step),
                         "room",
                         seats,
                         stake,
                         league ? "league" : "menu",
                         league ? "L1" : "",
                         cricket ? "cricket" : "ludo"};
      bool can_pay = true;
      // One player short of the stake is enough to refuse the open, and then nobody is charged.
      // Computer seats need no balance.
      for (int64_t s : seats) can_pay &= s == 0 || balance[api::PlayerAccount(s)] >= stake;
      auto out = games.Open(open, now);
      ASSERT_EQ(out.status, can_pay ? api::OpenStatus::kOpened : api::OpenStatus::kCannotPay);
      if (!can_pay) continue;
      Expect e{{}, stake, out.first_prize, now, league};
      // Two stakes of 25 give 50 * 9 / 10 = 45, and four of 55 give 198.
      EXPECT_EQ(e.prize, stake * static_cast<int64_t>(count) * 9 / 10);
      for (int64_t s : seats) {
        e.accounts.push_back(s == 0 ? api::kHouseBots : api::PlayerAccount(s));
        balance[e.accounts.back()] -= stake;
      }
      sessions[out.session_id] = e;
    } else if (op < 75 && !sessions.empty()) {
      auto it = sessions.begin();
      std::advance(it, pick(static_cast<int>(sessions.size())));
      Expect& e = it->second;
      const size_t count = e.accounts.size();
      api::GameRecord record{it->first, {}, {}, "seed"};
      // Places are the seat numbers in random order, the winner first.
      for (size_t s = 0; s < count; ++s) record.places.push_back(static_cast<int>(s));
      std::shuffle(record.places.begin(), record.places.end(), rng);
      if (e.league) {
        for (size_t s = 0; s < count; ++s) record.points.push_back(pick(50));
      }
      // Ties are also drawn for four-seat tables, where the backend has to refuse them.
      record.tie = pick(3) == 0;
      // Sends the settled record again unchanged. Random records would seldom match it, so the
      // already-settled answer would hardly be tested without this.
      if (pick(5) == 0 && e.record) record = *e.record;  // a resend
      const auto status = games.Record(record, now, 600);
      // A record that comes 600 or more after the last renewal voids the session and returns the
      // stakes: renewed at 1000, it is still good at 1599 and stale at 1600. A tie at four seats
      // is refused before the age is looked at, so it leaves even a stale session open.
      if (e.state == "void" ||
          (e.state == "open" && now - e.renewed >= 600 && !(record.tie && count != 2))) {
        EXPECT_EQ(status, api::RecordStatus::kVoid);
        if (e.state == "open") {
          for (const auto& acc : e.accounts) balance[acc] += e.stake;
          e.state = "void";
          ++voided;
        }
      } else if (e.state == "settled") {
        // Places, tie and points decide whether a resend is like the first; the seed is no part of
        // the comparison.
        EXPECT_EQ(status, record.places == e.record->places && record.tie == e.record->tie &&
                                  record.points == e.record->points
                              ? api::RecordStatus::kAlreadySettled
                              : api::RecordStatus::kUnlikeFirst);
      } else if (record.tie && count != 2) {
        EXPECT_EQ(status, api::RecordStatus::kBadRecord);
      } else {
        ASSERT_EQ(status, api::RecordStatus::kSettled);
        const int64_t total = e.stake * static_cast<int64_t>(count);
        int64_t paid = 0;
        if (!record.tie) {
          balance[e.accounts[record.places[0]]] += e.prize;
          paid = e.prize;
        } else if (!e.league) {
          // A prize of 45 pays 22 to each seat, 44 in all. A league's tie skips both branches and
          // leaves `paid` at 0.
          for (const auto& acc : e.accounts) balance[acc] += e.prize / 2;
          paid = e.prize / 2 * 2;
        }
        // The commission takes whatever was not paid out. From a pot of 50 that is 5 after a win,
        // 6 after a tie and all 50 after a league's tie.
        balance[api::kHouseCommission] += total - paid;
        ties += record.tie;
        e.state = "settled";
        e.record = record;
        ++settled;
      }
    } else if (op < 85 && !sessions.empty()) {
      auto it = sessions.begin();
      std::advance(it, pick(static_cast<int>(sessions.size())));
      Expect& e = it->second;
      const bool alive = e.state == "open" && now - e.renewed < 600;
      EXPECT_EQ(games.Renew(it->first, now, 600), alive);
      if (alive) e.renewed = now;
      // A late renewal returns false and also voids the session on the spot, with the stakes given
      // back. A settled or void session returns false too, but nothing moves.
      if (e.state == "open" && !alive) {
        for (const auto& acc : e.accounts) balance[acc] += e.stake;
        e.state = "void";
        ++voided;
      }
    } else if (op < 95) {
      // Steps of 0, 150, 300 or 450 let a session's age land on exactly 600, the first age that
      // counts as stale.
      now += pick(4) * 150;
    } else {
      // The model voids its stale sessions first, and the sweep must report the same number.
      // Sessions already voided by a record or a renewal are not counted again.
      int expected = 0;
      for (auto& [id, e] : sessions) {
        if (e.state != "open" || now - e.renewed < 600) continue;
        for (const auto& acc : e.accounts) balance[acc] += e.stake;
        e.state = "void";
        ++expected;
      }
      EXPECT_EQ(games.VoidStale(now, 600), expected);
      voided += expected;
    }
  }
  // Shows that the run really reached ties, settlements and voids, so the checks below are not
  // passing on an idle ledger.
  EXPECT_GT(ties, 3);
  EXPECT_GT(settled, 15);
  EXPECT_GT(voided, 0);
  for (const auto& [account, b] : balance) EXPECT_EQ(Bal(account), b) << account;
  for (const auto& [id, e] : sessions) {
    SCOPED_TRACE("session " + std::to_string(id));
    const std::string sid = std::to_string(id);
    EXPECT_EQ(games.Find(id)->state, e.state);
    // An open session still holds its whole pot; a settled or void one must hold nothing.
    EXPECT_EQ(Bal("game:" + sid),
              e.state == "open" ? e.stake * static_cast<int64_t>(e.accounts.size()) : 0);
    // One charge per seat, whichever of the player's accounts its parts came from.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT REPLACE(REPLACE(op_key, '#b', ''), '#w', ''))"
                    " FROM movements WHERE op_key LIKE $1",
                    {"stake:" + sid + ":%"}),
              static_cast<int64_t>(e.accounts.size()));
    const bool tie = e.record && e.record->tie;
    // A tie outside a league has two shares, a computer seat's included. The smallest prize here
    // is 9, so half is at least 4.
    const int64_t shares = tie && !e.league && e.prize / 2 > 0 ? 2 : 0;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key LIKE $1", {"tie:" + sid + ":%"}),
              e.state == "settled" ? shares : 0);
    // A win has one prize movement, in a league as well; a tie, an open table and a void have
    // none.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key = $1", {"prize:" + sid}),
              e.state == "settled" && !tie ? 1 : 0);
  }
  const api::LedgerAudit audit = store_->Audit();
  // Zero means that what some accounts gained, others gave up, the house's included.
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  EXPECT_EQ(Audit(), 0);
}

}  // namespace
