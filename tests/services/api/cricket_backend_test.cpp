// Paid hand cricket at the backend, against ludobrisk-api as a process on both engines: opens
// that carry their game, records with a tie (half the prize each, once; a league's tie pays
// nobody), the hand-cricket join and status answered from the session only, and an older
// database's sessions.
#include <gtest/gtest.h>

#include <map>

#include "api/game_sessions.h"
#include "cricket_backend_rig.h"

namespace {

using namespace cricketrig;

// The rows run in order against one database and build on each other: a later row with key k1 or
// k2 is judged against the open that first used that key.
TEST_P(CricketBackendTest, AnOpenCarriesItsGameAndARepeatMustCarryTheSame) {
  const Who a = Player(1000), b = Player(1000);
  const std::string ab = a.id + "," + b.id;
  struct Case {
    const char* what;
    std::string key, seats;
    const char* kind;
    const char* ref;
    const char* game;  // nullptr: no field
    int status;
    const char* answer;  // "status", or "message" when malformed
    const char* prize;
    // Last and with a default, so that only the rows about a malformed fee have to give one.
    const char* stake = "10";
  };
  // Two stakes of 10 make 20, and 10 percent commission leaves the prize of 18. The same key with
  // the same fields gets the first answer again, while a change of game gives 409. k2 is stored as
  // Ludo from an empty game, which is why asking for it as cricket then conflicts.
  const Case cases[] = {
      {"a cricket table", "k1", ab, "menu", "", "cricket", 200, "opened", "18"},
      {"its repeat", "k1", ab, "menu", "", "cricket", 200, "opened", "18"},
      {"its key as Ludo", "k1", ab, "menu", "", nullptr, 409, "key_reused", ""},
      {"its key as explicit Ludo", "k1", ab, "menu", "", "ludo", 409, "key_reused", ""},
      {"an empty game is Ludo", "k2", ab, "menu", "", "", 200, "opened", "18"},
      {"a Ludo key asked as cricket", "k2", ab, "menu", "", "cricket", 409, "key_reused", ""},
      {"an unknown game", "k3", ab, "menu", "", "chess", 400, "Bad Request", ""},
      {"cricket at three seats", "k4", ab + ",0", "menu", "", "cricket", 400, "Bad Request", ""},
      {"a cricket contest", "k5", ab, "contest", "101", "cricket", 200, "opened", "18"},
      {"the cricket contest as Ludo", "k6", ab, "contest", "101", nullptr, 404, "unknown_contest",
       ""},
      {"a Ludo contest as cricket", "k7", ab, "contest", "1", "cricket", 404, "unknown_contest",
       ""},
      {"a negative fee", "k8", ab, "menu", "", "cricket", 400, "Bad Request", "", "-10"},
      {"a fee that is not a number", "k9", ab, "menu", "", "cricket", 400, "Bad Request", "",
       "1e1"},
      {"no fee", "k10", ab, "menu", "", "cricket", 400, "Bad Request", "", ""},
  };
  // What each of the two players should have paid so far. The first k1, k2 and k5 succeed, so it
  // ends at 30 and both balances at 970.
  int64_t charged = 0;
  std::string first_gs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = OpenText(c.key, c.seats, c.stake, c.kind, c.ref, c.game);
    EXPECT_EQ(r.status, c.status) << r.body;
    // A malformed request is answered in "message", the other outcomes in "status".
    EXPECT_EQ(r.json.value(c.status == 400 ? "message" : "status", ""), c.answer);
    if (c.status != 200) continue;
    EXPECT_EQ(r.json.value("firstPrize", ""), c.prize);
    // The first k1 answer fixes the session id, and its repeat must return that id and not open a
    // second session.
    if (c.key == "k1" && first_gs.empty()) first_gs = r.json.value("gs", "");
    if (c.key == "k1") EXPECT_EQ(r.json.value("gs", ""), first_gs);
    // The repeat answers 200 like a new open but must take no second stake, so it is left out of
    // the sum. The std::string makes this a comparison of text and not of pointers.
    if (std::string(c.what) != "its repeat") charged += 10;
  }
  // Refused rows added nothing to the sum, so a stake taken by one of them would show here.
  EXPECT_EQ(Bal(a), 1000 - charged);
  EXPECT_EQ(Bal(b), 1000 - charged);
  EXPECT_EQ(Audit(), 0);
}

// A tie pays the prize once, half each cut toward zero, the rest to the commission; a league's
// tie pays nobody; a tie at other than two seats is refused and moves nothing.
TEST_P(CricketBackendTest, ATieSplitsThePrizeOnceAndALeaguesTiePaysNobody) {
  const Who a = Player(1000), b = Player(1000), c = Player(1000);
  struct Record {
    Fields fields;  // "gs" added
    int status;
    const char* answer;
  };
  // One table played from open to settlement. The records are sent in order to the same session,
  // and the changes are measured over the whole of it, stake included.
  struct Case {
    const char* what;
    std::vector<std::string> seats;  // "a", "b", "c", "0"
    int64_t stake;
    const char* kind;
    const char* ref;
    const char* game;
    std::vector<Record> records;
    std::vector<int64_t> change;  // by seat
    int64_t commission;
    const char* hand_answer;  // what each human seat's win status says afterwards
  };
  // At two seats a stake of 25 gives a pot of 50 and a prize of 45; each half is 22, so the
  // commission gets 50 - 44 = 6. The league's pot of 20 goes whole to the commission. At four
  // seats the pot is 40 and the prize 36. Places list seats from first to last, so "2,1,0,3" pays
  // seat 2, player c. The two refused tie records before it must leave that session open, or the
  // last one could not settle.
  const Case cases[] = {
      {"two seats, an odd prize",
       {"a", "b"},
       25,
       "menu",
       "",
       "cricket",
       {{{{"places", "0,1"}, {"tie", "1"}, {"seed", "s"}}, 200, "settled"},
        {{{"places", "0,1"}, {"tie", "1"}, {"seed", "s"}}, 200, "already_settled"},
        {{{"places", "0,1"}, {"seed", "s"}}, 409, "unlike_first"},
        {{{"places", "1,0"}, {"tie", "1"}, {"seed", "s"}}, 409, "unlike_first"}},
       {-25 + 22, -25 + 22},  // prize 45: 22 each
       50 - 44,
       "User Win Status Update"},
      {"against a computer seat",
       {"a", "0"},
       10,
       "menu",
       "",
       "cricket",
       {{{{"places", "1,0"}, {"tie", "1"}}, 200, "settled"}},
       {-10 + 9, -10 + 9},
       2,
       "User Win Status Update"},
      {"a league",
       {"b", "c"},
       10,
       "league",
       "L1",
       "cricket",
       {{{{"places", "0,1"}, {"tie", "1"}, {"points", "12,12"}}, 200, "settled"}},
       {-10, -10},
       20,
       "Not Won"},
      {"four seats",
       {"a", "b", "c", "0"},
       10,
       "menu",
       "",
       nullptr,
       {{{{"places", "0,1,2,3"}, {"tie", "1"}}, 409, "bad_record"},
        {{{"places", "0,1,2,3"}, {"tie", "yes"}}, 400, "bad_record"},
        {{{"places", "2,1,0,3"}, {"tie", "0"}}, 200, "settled"}},
       {-10, -10, -10 + 36, -10},
       4,
       nullptr},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::map<std::string, std::string> ids = {{"a", a.id}, {"b", b.id}, {"c", c.id}, {"0", "0"}};
    std::string seats;
    for (const std::string& s : k.seats) seats += (seats.empty() ? "" : ",") + ids[s];
    std::vector<std::string> accounts;
    for (const std::string& s : k.seats) {
      // A computer seat stakes from the house's bot account and is paid back into it, so its
      // change is checked just like a player's.
      accounts.push_back(s == "0" ? api::kHouseBots : api::PlayerAccount(std::stoll(ids[s])));
    }
    std::vector<int64_t> before;
    // Read before the open, so that the expected change covers both the stake going out and the
    // share coming in.
    for (const std::string& acc : accounts) before.push_back(Bal(acc));
    const int64_t commission_before = Bal(api::kHouseCommission);
    // The counter gives each table its own key; a reused key would be taken as a repeat of an
    // earlier open.
    auto opened = Open("tie-" + std::to_string(n++), seats, k.stake, k.kind, k.ref, k.game);
    ASSERT_EQ(opened.status, 200) << opened.body;
    const std::string gs = opened.json.value("gs", "");
    for (const Record& r : k.records) {
      Fields f = r.fields;
      f.push_back({"gs", gs});
      auto answer = Service("svc/session/record", f);
      EXPECT_EQ(answer.status, r.status) << answer.body;
      EXPECT_EQ(answer.json.value("status", ""), r.answer);
    }
    for (size_t s = 0; s < accounts.size(); ++s) {
      EXPECT_EQ(Bal(accounts[s]) - before[s], k.change[s]) << "seat " << s;
    }
    EXPECT_EQ(Bal(api::kHouseCommission) - commission_before, k.commission);
    // The session's own account holds the stakes while the table is open. Anything left here after
    // the record would be money paid to nobody.
    EXPECT_EQ(Bal("game:" + gs), 0);
    // The four-seat table is Ludo and has no hand-cricket answer to check.
    if (k.hand_answer != nullptr) {
      for (const std::string& s : k.seats) {
        if (s == "0") continue;
        const Who& who = s == "a" ? a : (s == "b" ? b : c);
        // Asked twice because a device may repeat the call. The counts below are taken after these
        // calls, so a share or history row added by a status request would show there.
        for (int i = 0; i < 2; ++i) {
          auto status = AsPlayer(who, "api/gameplay/handstatus", {{"gamesession", gs}});
          EXPECT_EQ(status.json.value("message", ""), k.hand_answer);
        }
      }
    }
  }
  // The shares are winnings, paid once each, and the history says tie.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key LIKE 'tie:%'", {}), 4);
  // These are the two players of the first table: a share of 22 against a stake of 25 is a loss of
  // 3.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM game_history WHERE status = 'tie' AND win_amount = 22"
                  " AND loss_amount = 3",
                  {}),
            2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM league_points WHERE points = 12", {}), 2);
  EXPECT_EQ(Audit(), 0);
}

// The hand-cricket calls answer from a cricket session only, never move money, and ignore
// every figure the device sends.
TEST_P(CricketBackendTest, HandCallsAnswerFromTheirOwnGamesSessionAndMoveNothing) {
  const Who a = Player(500), b = Player(500), c = Player(500);
  auto cricket = Open("c1", a.id + "," + b.id, 100);
  auto ludo = Open("l1", a.id + "," + c.id, 100, "menu", "", nullptr);
  ASSERT_EQ(cricket.status, 200);
  ASSERT_EQ(ludo.status, 200);
  const std::string cs = cricket.json["gs"], ls = ludo.json["gs"];
  // What a device might claim: its own fee, a prize it made up.
  const Fields claims = {{"bidamount", "-100"},       {"entrycoin", "abc"},
                         {"winamount", "99999"},      {"status", "win"},
                         {"wintype", "twoplayerwin"}, {"points", "1000000000"},
                         {"league_id", "L1"}};
  struct Call {
    const char* what;
    const Who* who;
    const char* path;
    std::string gs;
    const char* message;
  };
  // Refusals also come back as 200, so the message tells the outcomes apart. Where a balance is
  // returned it must be the wallet in the store, written as text, whatever the claims said.
  auto run = [&](const std::vector<Call>& calls) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.what);
      Fields f = claims;
      f.push_back({"gamesession", call.gs});
      auto r = AsPlayer(*call.who, call.path, f);
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(r.json.value("message", ""), call.message);
      if (r.json.contains("totalcoin"))
        EXPECT_EQ(r.json["totalcoin"], std::to_string(Bal(*call.who)));
    }
  };
  const std::vector<int64_t> charged = {Bal(a), Bal(b), Bal(c)};
  // The opens have already taken the stakes: a paid 100 twice, b and c once each.
  EXPECT_EQ(charged, (std::vector<int64_t>{300, 400, 400}));
  // A join reports on a seat that is already paid for. A wrong game, a player without a seat and a
  // malformed, empty or negative session id all get the same "Not Joined". Before the record, the
  // cricket status says "Win Pending", but the Ludo path does not know the session and says "Not
  // Won".
  run({
      {"the cricket entry", &a, "api/join/handgame", cs, "Coin Updated"},
      {"the cricket table on the Ludo path", &a, "api/join/game", cs, "Not Joined"},
      {"the Ludo table on the cricket path", &a, "api/join/handgame", ls, "Not Joined"},
      {"the Ludo entry", &a, "api/join/game", ls, "Coin Updated"},
      {"not a seat", &c, "api/join/handgame", cs, "Not Joined"},
      {"a session id that is not a number", &a, "api/join/handgame", cs + "x", "Not Joined"},
      {"no session", &a, "api/join/handgame", "", "Not Joined"},
      {"a negative session id", &a, "api/join/handgame", "-" + cs, "Not Joined"},
      {"before the record", &b, "api/gameplay/handstatus", cs, "Win Pending"},
      {"cricket status on the Ludo path", &b, "api/gameplay/status", cs, "Not Won"},
  });
  // The right-hand side is read again from the store, so a join that charged a second time would
  // fail here.
  EXPECT_EQ(charged, (std::vector<int64_t>{Bal(a), Bal(b), Bal(c)}));
  // Seat 1 of the cricket table wins, which is b, and seat 0 of the Ludo table, which is a.
  ASSERT_EQ(Service("svc/session/record", {{"gs", cs}, {"places", "1,0"}}).status, 200);
  ASSERT_EQ(Service("svc/session/record", {{"gs", ls}, {"places", "0,1"}}).status, 200);
  const std::vector<int64_t> settled = {Bal(a), Bal(b), Bal(c)};
  // Each pot of 200 pays 180 after commission, and the record itself pays it. The status calls
  // below come after the payment and must not add to it.
  EXPECT_EQ(settled, (std::vector<int64_t>{300 + 180, 400 + 180, 400}));
  // The winner asks twice to show that a repeated claim changes neither the answer nor the wallet.
  // Each winner also asks on the other game's path and is told "Not Won".
  run({
      {"the winner", &b, "api/gameplay/handstatus", cs, "User Win Status Update"},
      {"the winner again", &b, "api/gameplay/handstatus", cs, "User Win Status Update"},
      {"the loser", &a, "api/gameplay/handstatus", cs, "Not Won"},
      {"the cricket winner on the Ludo path", &b, "api/gameplay/status", cs, "Not Won"},
      {"the Ludo winner on the cricket path", &a, "api/gameplay/handstatus", ls, "Not Won"},
      {"the Ludo winner", &a, "api/gameplay/status", ls, "User Win Status Update"},
      {"the history", &a, "api/player/playerhistory", cs, "History Updated"},
      {"a computer seat's points under a name", &a, "api/player/updateleaguepointbot", cs,
       "Not Joined"},
  });
  EXPECT_EQ(settled, (std::vector<int64_t>{Bal(a), Bal(b), Bal(c)}));
  // A right player id with an empty token is turned away before the session counts for anything.
  EXPECT_EQ(AsPlayer({a.id, ""}, "api/join/handgame", {{"gamesession", cs}}).status, 401);
  // The claims carried a league and a huge number of points with each call, and none of it may be
  // stored.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM league_points", {}), 0);
  EXPECT_EQ(Audit(), 0);
}

// A database from before sessions had a game: its sessions and fixed prizes are Ludo's, its
// settled records still compare equal, and its contests still open for Ludo only.
TEST_P(CricketBackendTest, AnOlderDatabasesSessionsAndPrizesAreLudos) {
  const Who a = Player(1000), b = Player(1000);
  auto opened = Open("old", a.id + "," + b.id, 10, "menu", "", nullptr);
  const std::string gs = opened.json.value("gs", "");
  ASSERT_EQ(Service("svc/session/record", {{"gs", gs}, {"places", "1,0"}}).status, 200);
  // The process and the store both let go of the database before its tables are altered underneath
  // them.
  server_->Stop();
  store_.reset();
  {
    // A bare connection from the factory, with no Store around it, closed at the end of this block
    // before the store opens again.
    auto db = factory_();
    // Undoes the schema steps from version 5 on and then forgets that they ran, so that the next
    // Store has them to do again. A new schema step needs its undo added here, or its tables and
    // columns would already exist when it runs.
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
                            "DROP TABLE account_totals",
                            "DROP TABLE wallet_split",
                            "DROP TABLE store_mode",
                            "DROP TABLE payment_orders",
                            "DROP TABLE bank_details",
                            "DROP TABLE withdrawals",
                            "DROP INDEX game_history_player",
                            "DELETE FROM schema_migrations WHERE version >= 5"}) {
      db->Query(sql, {});
    }
  }
  // Opening the store has to bring the schema up to date, since the lines below read the dropped
  // game and tie columns.
  store_ = std::make_unique<api::Store>(factory_);
  api::GameSessions games(*store_, *api::ParseCommission("10"));
  auto view = games.Find(std::stoll(gs));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->game, "ludo");
  EXPECT_FALSE(view->tie);
  // The same places as the record sent before the change, with no tie. It must match what was
  // stored, so the columns added since may not make it look different. The late time has no effect
  // on a settled session.
  EXPECT_EQ(games.Record({std::stoll(gs), {1, 0}, {}, ""}, 2'000'000'000, 600),
            api::RecordStatus::kAlreadySettled);
  api::GameOpen contest{"c", "r", {a.num(), b.num()}, 10, "contest", "1"};
  EXPECT_EQ(games.Open(contest, 1).status, api::OpenStatus::kOpened);
  // A fresh key is needed: under "c" the cricket open would be judged as a reuse of the Ludo one
  // and not by its contest.
  contest.key = "c2";
  contest.game = "cricket";
  EXPECT_EQ(games.Open(contest, 1).status, api::OpenStatus::kUnknownContest);
}

// This covers the CricketBackendTest cases of other source files linked into the same program, so
// those files need no instantiation of their own. The value picks the engine in SetUp and also
// names the test.
INSTANTIATE_TEST_SUITE_P(Databases, CricketBackendTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
