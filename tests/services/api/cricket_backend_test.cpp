// Paid hand cricket at the backend, against ludobrisk-api as a process on both engines: opens
// that carry their game, records with a tie (half the prize each, once; a league's tie pays
// nobody), the hand-cricket join and status answered from the session only, the head-to-head
// contest list and a league's rank list; and a random run of ties, forfeits and voids whose
// ledger must stay whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include "api/cricket_lists.h"
#include "api/game_sessions.h"
#include "api/seed_data.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::HttpResult;

constexpr const char* kKey = "cricket-test-service-key";

struct Who {
  std::string id;
  std::string token;
  int64_t num() const { return std::stoll(id); }
};

class CricketBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    api::InitCrypto();
    std::vector<std::string> args = {"--settings", dir_.path() + "/settings.json"};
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
    char token[65];
    std::snprintf(token, sizeof token, "%064x", ++players_);
    auto id = store_->CreatePlayer(
        {"80000" + std::to_string(10000 + players_), "P" + std::to_string(players_), "", "", {}},
        coins, 0, api::HashSecret(token), 4'000'000'000, "", 0);
    EXPECT_TRUE(id);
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
  HttpResult OpenText(const std::string& key, const std::string& seats, const std::string& stake,
                      const std::string& kind, const std::string& ref, const char* game) {
    Fields f = {{"room", "r"},    {"key", key},   {"seats", seats},
                {"stake", stake}, {"kind", kind}, {"ref", ref}};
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
    if (account.rfind("player:", 0) == 0)
      return store_->PlayerBalance(std::stoll(account.substr(7)));
    return store_->Balance(account);
  }
  int64_t Bal(const Who& who) { return store_->PlayerBalance(who.num()); }
  int64_t Count(const std::string& sql, const std::vector<std::string>& params) {
    auto db = store_->Pool().Acquire();
    auto rows = db->Query(sql, params);
    return rows.empty() || !rows[0][0] ? 0 : std::stoll(*rows[0][0]);
  }
  int Audit() {
    std::vector<std::string> args = {"audit"};
    args.insert(args.end(), where_.begin(), where_.end());
    return apitest::RunApiCommand(args);
  }

  apitest::TempDir dir_;
  api::DbPool::Factory factory_;
  std::vector<std::string> where_;
  nlohmann::json seed_;
  std::unique_ptr<apitest::ServerProcess> server_;
  std::unique_ptr<api::Store> store_;
  unsigned players_ = 0;
};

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
    const char* stake = "10";
  };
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
  int64_t charged = 0;
  std::string first_gs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = OpenText(c.key, c.seats, c.stake, c.kind, c.ref, c.game);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.json.value(c.status == 400 ? "message" : "status", ""), c.answer);
    if (c.status != 200) continue;
    EXPECT_EQ(r.json.value("firstPrize", ""), c.prize);
    if (c.key == "k1" && first_gs.empty()) first_gs = r.json.value("gs", "");
    if (c.key == "k1") EXPECT_EQ(r.json.value("gs", ""), first_gs);
    if (std::string(c.what) != "its repeat") charged += 10;
  }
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
      accounts.push_back(s == "0" ? api::kHouseBots : api::PlayerAccount(std::stoll(ids[s])));
    }
    std::vector<int64_t> before;
    for (const std::string& acc : accounts) before.push_back(Bal(acc));
    const int64_t commission_before = Bal(api::kHouseCommission);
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
    EXPECT_EQ(Bal("game:" + gs), 0);
    if (k.hand_answer != nullptr) {
      for (const std::string& s : k.seats) {
        if (s == "0") continue;
        const Who& who = s == "a" ? a : (s == "b" ? b : c);
        for (int i = 0; i < 2; ++i) {
          auto status = AsPlayer(who, "api/gameplay/handstatus", {{"gamesession", gs}});
          EXPECT_EQ(status.json.value("message", ""), k.hand_answer);
        }
      }
    }
  }
  // The shares are winnings, paid once each, and the history says tie.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key LIKE 'tie:%'", {}), 4);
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
  EXPECT_EQ(charged, (std::vector<int64_t>{300, 400, 400}));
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
  EXPECT_EQ(charged, (std::vector<int64_t>{Bal(a), Bal(b), Bal(c)}));
  ASSERT_EQ(Service("svc/session/record", {{"gs", cs}, {"places", "1,0"}}).status, 200);
  ASSERT_EQ(Service("svc/session/record", {{"gs", ls}, {"places", "0,1"}}).status, 200);
  const std::vector<int64_t> settled = {Bal(a), Bal(b), Bal(c)};
  EXPECT_EQ(settled, (std::vector<int64_t>{300 + 180, 400 + 180, 400}));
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
  EXPECT_EQ(AsPlayer({a.id, ""}, "api/join/handgame", {{"gamesession", cs}}).status, 401);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM league_points", {}), 0);
  EXPECT_EQ(Audit(), 0);
}

TEST_P(CricketBackendTest, TheContestListShowsTheSeedsHeadToHeadRowsAsTheyPay) {
  auto r = apitest::PostForm(server_->port(), "api/player/getcricketcontest", {});
  ASSERT_EQ(r.status, 200) << r.body;
  nlohmann::json expected = nlohmann::json::array();
  for (const auto& p : seed_["fixed_prizes"]) {
    if (p.value("game", "ludo") != "cricket") continue;
    const int64_t fee = p["entry_fee"], prize = p["first_prize"];
    expected.push_back({{"id", p["id"]},
                        {"prize_pool", std::to_string(std::min(prize, fee * 2 * 9 / 10))},
                        {"entry_fee", std::to_string(fee)}});
  }
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(r.json["cricketbidlist"], expected);
}

// Ranked by points, then fewer games; a computer seat's points under a seed bot's name; at
// most 100 rows; bad points refused with nothing stored.
TEST_P(CricketBackendTest, TheLeagueRankListRanksThePointsOfTheRecords) {
  std::vector<Who> p;
  for (int i = 0; i < 102; ++i) p.push_back(Player(100));
  auto play = [&](const std::string& key, const std::string& seats, const std::string& points) {
    auto opened = Open(key, seats, 1, "league", "L1");
    EXPECT_EQ(opened.status, 200) << opened.body;
    const std::string gs = opened.json.value("gs", "");
    EXPECT_EQ(Service("svc/session/record", {{"gs", gs}, {"places", "0,1"}, {"points", points}})
                  .json.value("status", ""),
              "settled");
    return gs;
  };
  for (int i = 0; i < 51; ++i) {
    play("g" + std::to_string(i), p[2 * i].id + "," + p[2 * i + 1].id,
         std::to_string(100 + i) + "," + std::to_string(i));
  }
  const std::string bot_gs = play("bot", p[0].id + ",0", "7,5000");
  play("again", p[1].id + "," + p[0].id, "3,4");
  // Refused: nothing stored.
  const int64_t stored = Count("SELECT COUNT(*) FROM league_points", {});
  auto bad = Open("bad", p[3].id + "," + p[4].id, 1, "league", "L1");
  const std::string bad_gs = bad.json.value("gs", "");
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "1,x"}}).status,
      400);
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "-1,2"}}).status,
      400);
  EXPECT_EQ(
      Service("svc/session/record", {{"gs", bad_gs}, {"places", "0,1"}, {"points", "1000001,2"}})
          .json.value("status", ""),
      "bad_record");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM league_points", {}), stored);

  auto board = AsPlayer(p[5], "api/player/getleagueusers", {{"matchid", "L1"}});
  ASSERT_EQ(board.status, 200) << board.body;
  const auto& rows = board.json["leagueleaderboard"];
  ASSERT_EQ(rows.size(), 100u);  // 102 players and a bot
  const auto& bots = seed_["bots"];
  const auto& bot = bots[std::stoull(bot_gs) % bots.size()];
  EXPECT_EQ(rows[0], (nlohmann::json{{"player_id", bot["playerid"]},
                                     {"player_name", bot["username"]},
                                     {"pic_url", bot["photo"]},
                                     {"points", "5000"},
                                     {"chances_used", 1},
                                     {"is_bot", 1},
                                     {"rank", 1}}));
  // p[100] has 150 points in one game; p[0] has 100 + 7 + 4 in three.
  EXPECT_EQ(rows[1]["player_id"], p[100].id);
  EXPECT_EQ(rows[1]["player_name"], "P101");
  int64_t last = 5000;
  for (const auto& row : rows) {
    const int64_t points = std::stoll(row["points"].get<std::string>());
    EXPECT_LE(points, last);
    last = points;
    if (row["player_id"] == p[0].id) {
      EXPECT_EQ(row["points"], "111");
      EXPECT_EQ(row["chances_used"], 3);
      EXPECT_EQ(row["is_bot"], 0);
    }
  }
  struct Ask {
    const char* what;
    Fields fields;
    int status;
    size_t rows;
  };
  const Ask asks[] = {
      {"a league the backend does not run", {{"matchid", "L9"}}, 200, 0},
      {"no league", {}, 400, 0},
      {"an oversized id", {{"matchid", std::string(65, '1')}}, 400, 0},
  };
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.what);
    auto r = AsPlayer(p[5], "api/player/getleagueusers", ask.fields);
    EXPECT_EQ(r.status, ask.status);
    if (ask.status == 200) EXPECT_EQ(r.json["leagueleaderboard"].size(), ask.rows);
  }
  EXPECT_EQ(AsPlayer({p[5].id, ""}, "api/player/getleagueusers", {{"matchid", "L1"}}).status, 401);
}

// Opens, records (wins, forfeits with the leaver last, ties, league ties, repeats, ties at four
// seats), renewals and void sweeps at random, against a model of every wallet: each stake and
// each prize moves once, and the audit finds the ledger whole.
TEST_P(CricketBackendTest, RandomTiesForfeitsAndVoidsMoveEachStakeAndPrizeOnce) {
  server_->Stop();  // the store is driven directly here, on a clock the test moves
  api::GameSessions games(*store_, *api::ParseCommission("10"));
  games.SetLeagues({"L1"});
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::map<std::string, int64_t> balance;  // players' accounts and the house's
  std::vector<int64_t> players;
  for (int i = 0; i < 6; ++i) {
    const Who w = Player(400);
    players.push_back(w.num());
    balance[api::PlayerAccount(w.num())] = 400;
  }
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
    const int op = pick(100);
    if (op < 35) {
      const bool cricket = pick(2) == 0;
      const size_t count = cricket || pick(2) == 0 ? 2 : 4;
      const bool league = pick(3) == 0;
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
      for (int64_t s : seats) can_pay &= s == 0 || balance[api::PlayerAccount(s)] >= stake;
      auto out = games.Open(open, now);
      ASSERT_EQ(out.status, can_pay ? api::OpenStatus::kOpened : api::OpenStatus::kCannotPay);
      if (!can_pay) continue;
      Expect e{{}, stake, out.first_prize, now, league};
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
      for (size_t s = 0; s < count; ++s) record.places.push_back(static_cast<int>(s));
      std::shuffle(record.places.begin(), record.places.end(), rng);
      if (e.league) {
        for (size_t s = 0; s < count; ++s) record.points.push_back(pick(50));
      }
      record.tie = pick(3) == 0;
      if (pick(5) == 0 && e.record) record = *e.record;  // a resend
      const auto status = games.Record(record, now, 600);
      if (e.state == "void" ||
          (e.state == "open" && now - e.renewed >= 600 && !(record.tie && count != 2))) {
        EXPECT_EQ(status, api::RecordStatus::kVoid);
        if (e.state == "open") {
          for (const auto& acc : e.accounts) balance[acc] += e.stake;
          e.state = "void";
          ++voided;
        }
      } else if (e.state == "settled") {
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
          for (const auto& acc : e.accounts) balance[acc] += e.prize / 2;
          paid = e.prize / 2 * 2;
        }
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
      if (e.state == "open" && !alive) {
        for (const auto& acc : e.accounts) balance[acc] += e.stake;
        e.state = "void";
        ++voided;
      }
    } else if (op < 95) {
      now += pick(4) * 150;
    } else {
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
  EXPECT_GT(ties, 3);
  EXPECT_GT(settled, 15);
  EXPECT_GT(voided, 0);
  for (const auto& [account, b] : balance) EXPECT_EQ(Bal(account), b) << account;
  for (const auto& [id, e] : sessions) {
    SCOPED_TRACE("session " + std::to_string(id));
    const std::string sid = std::to_string(id);
    EXPECT_EQ(games.Find(id)->state, e.state);
    EXPECT_EQ(Bal("game:" + sid),
              e.state == "open" ? e.stake * static_cast<int64_t>(e.accounts.size()) : 0);
    // One charge per seat, whichever of the player's accounts its parts came from.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT REPLACE(REPLACE(op_key, '#b', ''), '#w', ''))"
                    " FROM movements WHERE op_key LIKE $1",
                    {"stake:" + sid + ":%"}),
              static_cast<int64_t>(e.accounts.size()));
    const bool tie = e.record && e.record->tie;
    const int64_t shares = tie && !e.league && e.prize / 2 > 0 ? 2 : 0;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key LIKE $1", {"tie:" + sid + ":%"}),
              e.state == "settled" ? shares : 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM movements WHERE op_key = $1", {"prize:" + sid}),
              e.state == "settled" && !tie ? 1 : 0);
  }
  const api::LedgerAudit audit = store_->Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  EXPECT_EQ(Audit(), 0);
}

// A database from before sessions had a game: its sessions and fixed prizes are Ludo's, its
// settled records still compare equal, and its contests still open for Ludo only.
TEST_P(CricketBackendTest, AnOlderDatabasesSessionsAndPrizesAreLudos) {
  const Who a = Player(1000), b = Player(1000);
  auto opened = Open("old", a.id + "," + b.id, 10, "menu", "", nullptr);
  const std::string gs = opened.json.value("gs", "");
  ASSERT_EQ(Service("svc/session/record", {{"gs", gs}, {"places", "1,0"}}).status, 200);
  server_->Stop();
  store_.reset();
  {
    auto db = factory_();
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
  store_ = std::make_unique<api::Store>(factory_);
  api::GameSessions games(*store_, *api::ParseCommission("10"));
  auto view = games.Find(std::stoll(gs));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->game, "ludo");
  EXPECT_FALSE(view->tie);
  EXPECT_EQ(games.Record({std::stoll(gs), {1, 0}, {}, ""}, 2'000'000'000, 600),
            api::RecordStatus::kAlreadySettled);
  api::GameOpen contest{"c", "r", {a.num(), b.num()}, 10, "contest", "1"};
  EXPECT_EQ(games.Open(contest, 1).status, api::OpenStatus::kOpened);
  contest.key = "c2";
  contest.game = "cricket";
  EXPECT_EQ(games.Open(contest, 1).status, api::OpenStatus::kUnknownContest);
}

INSTANTIATE_TEST_SUITE_P(Databases, CricketBackendTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(CricketContestList, ListsAtMostFiftyCricketContestsEachPrizeAsItsSessionsPay) {
  std::vector<api::SeedPrize> prizes = {{"contest", "1", 10, 2, 16, "ludo"},
                                        {"contest", "c0", 10, 2, 500, "cricket"}};
  for (int i = 1; i < 60; ++i)
    prizes.push_back({"contest", "c" + std::to_string(i), i, 2, i, "cricket"});
  auto list = nlohmann::json::parse(api::CricketContestList(prizes, *api::ParseCommission("10")));
  const auto& rows = list["cricketbidlist"];
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], (nlohmann::json{{"id", "c0"}, {"prize_pool", "18"}, {"entry_fee", "10"}}));
  EXPECT_EQ(rows[49]["id"], "c49");
}

TEST(CricketSeedPrizes, AGameThatIsNotLudoOrAHeadToHeadCricketContestIsRefused) {
  const char* bad[] = {
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "chess"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": 2}])",
      R"([{"kind": "challenge", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 4, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": "10", "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": -10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": "x",
           "game": "cricket"}])",
      R"([{"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16},
          {"kind": "contest", "id": "1", "entry_fee": 10, "seats": 2, "first_prize": 16,
           "game": "cricket"}])",
  };
  for (const char* rows : bad) {
    nlohmann::json seed = {{"app_version", "1"},
                           {"website_url", "https://x.test/"},
                           {"stakes", {10}},
                           {"bots", nlohmann::json::array()},
                           {"banners", nlohmann::json::array()}};
    seed["fixed_prizes"] = nlohmann::json::parse(rows);
    std::string error;
    EXPECT_FALSE(api::SeedData::FromJson(seed, &error).has_value()) << rows;
  }
}

}  // namespace
