// The game sessions over loopback: the server-to-server calls' key and refusals, and the
// players' game requests answered from the session.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// The service over loopback: key, refusals, and the players' requests.
class SessionEndpointsTest : public ::testing::Test {
 protected:
  // The key here must equal the default key of Service(), or every service call in these tests
  // would be answered 401.
  static api::ApiSettings Settings() {
    api::ApiSettings s;
    s.service_key = "test-service-key-0123456789";
    return s;
  }
  // Posts a form as the room service does, with the key in the x-service-key header. A test passes
  // another key only to see the call refused.
  apitest::HttpResult Service(const std::string& path, const apitest::Fields& fields,
                              const std::string& key = "test-service-key-0123456789") {
    return apitest::PostFormWith(server_.port(), path, fields, {{"x-service-key", key}});
  }
  // `who` is the pair Register() returns: the player's id, sent as a field, and the token that
  // goes with it. Calls that concern no game pass an empty `gs`.
  apitest::HttpResult AsPlayer(const std::pair<std::string, std::string>& who,
                               const std::string& path, const std::string& gs) {
    return apitest::PostForm(server_.port(), path, {{"playerid", who.first}, {"gamesession", gs}},
                             who.second);
  }

  // GoogleTest builds a new fixture for each test, so each one starts with its own server and can
  // register the same phone numbers and reuse the keys k1, k2 and so on.
  apitest::InProcessServer server_{Settings()};
};

TEST_F(SessionEndpointsTest, ServiceCallsWithoutTheKeyAre401AndMoveNothing) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  // Both players could pay this stake, so the key is the only ground for refusal. The same form
  // goes to renew and record, although it has no `gs`: a 401 there shows that the key is checked
  // before the fields.
  const apitest::Fields open = {{"room", "r1"},  {"key", "k1"}, {"kind", "menu"},
                                {"stake", "50"}, {"ref", ""},   {"seats", a.first + "," + b.first}};
  for (const char* path : {"svc/session/open", "svc/session/renew", "svc/session/record"}) {
    // The last key is the right one without its final character, so a comparison that stops at the
    // shorter length would let it through.
    for (const char* key : {"", "wrong", "test-service-key-012345678"}) {
      SCOPED_TRACE(std::string(path) + " key " + key);
      EXPECT_EQ(Service(path, open, key).status, 401);
    }
  }
  // A new player starts with 100, so a single accepted open would leave 50 here.
  EXPECT_EQ(server_.store().PlayerBalance(std::stoll(a.first)), 100);
}

TEST_F(SessionEndpointsTest, SessionAnswersThePlayersAndRefusesBadRecords) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto c = server_.Register("9000000003", "C");
  // Seat 0 is A, seat 1 a computer (player id 0) and seat 2 B. The computer seat counts in the pot
  // like the others: 180 less 18 gives the 162 below. A and B are left with 40 each.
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
  // C can pay 50 and sits first, A has only 40 left. If seats were charged one by one without
  // undoing it, C would have lost 50 by the time A is refused. The seat named is counted from 0.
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

  // The stake was taken when the session opened, so joining only reports the balance: 100 - 60 =
  // 40. The same 40 at the end of the test shows that joining took nothing more.
  auto join = AsPlayer(a, "api/join/game", gs);
  EXPECT_EQ(join.json["message"], "Coin Updated");
  EXPECT_EQ(join.json["totalcoin"], "40");
  EXPECT_EQ(AsPlayer(c, "api/join/game", gs).json["message"], "Not Joined");
  // As long as no result is recorded, a seated player is told that the win is pending.
  EXPECT_EQ(AsPlayer(b, "api/gameplay/status", gs).json["message"], "Win Pending");

  struct Bad {
    const char* why;
    apitest::Fields fields;
    int status;
  };
  // The session has seats 0 to 2, so a fitting record names each of them once. Lists that cannot
  // be read as seat numbers, such as "0,-1,2" or "0,1,x", answer 400. Readable ones that do not
  // fit the session, or name an unknown one, answer 409.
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
  // None of the refused records may have settled the session, or the good record below would be
  // answered as a second one.
  EXPECT_EQ(AsPlayer(b, "api/gameplay/status", gs).json["message"], "Win Pending");

  // `places` lists seats in finishing order, the winner first: "2,0,1" puts B in seat 2 first, A
  // second and the computer last.
  const apitest::Fields record = {{"gs", gs}, {"places", "2,0,1"}, {"seed", "abc"}};
  EXPECT_EQ(Service("svc/session/record", record).json["status"], "settled");
  // The sender may repeat a record after a lost answer, so the same content is accepted again
  // without a second payment. Different content, here with A as the winner, is a conflict and
  // leaves the first result standing.
  EXPECT_EQ(Service("svc/session/record", record).json["status"], "already_settled");
  auto unlike = Service("svc/session/record", {{"gs", gs}, {"places", "0,2,1"}, {"seed", "abc"}});
  EXPECT_EQ(unlike.status, 409);
  EXPECT_EQ(unlike.json["status"], "unlike_first");

  // Asking twice shows that the status call only reads the result. If it paid the prize, the
  // second answer would be 364.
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
  // The balance includes the winnings: B's 202 is 40 left after the stake plus the 162 won. C was
  // named in two refused opens, and neither may count as staked.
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
  // Room and stake are the same in every call, so the cases differ only in key, seats, kind and
  // ref.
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
  // The three k5 rows must stay in this order: the first opens the session, the second repeats it
  // word for word and gets the same answer, the third brings the key with other seats.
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
    // value() gives an empty string for a missing field, so an answer without it fails the
    // comparison instead of throwing.
    EXPECT_EQ(r.json.value(c.status == 400 ? "message" : "status", ""), c.answer);
    if (c.status == 409) EXPECT_FALSE(r.json.value("message", "").empty());
  }
  for (const auto& who : {a, b}) {
    // Of the seven opens only the first with k5 may charge: 100 - 10 = 90. A charge for its repeat
    // would leave 80.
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
  // The renewal at 300 s starts the 600 s limit afresh. At 899 s the session is 599 s past its
  // renewal and still open; without the renewal it would have run out at 600 s.
  server_.Advance(300);
  EXPECT_EQ(Service("svc/session/renew", {{"gs", gs}}).status, 200);
  server_.Advance(599);
  // Renewed 599 s ago: still open.
  auto record = Service("svc/session/record", {{"gs", gs}, {"places", "9"}});
  // A malformed record is used as a probe: "bad_record" instead of "void" shows that the session
  // is still open, and it does not settle it.
  EXPECT_EQ(record.json["status"], "bad_record");
  server_.Advance(1);
  // This record fits the two seats and would have settled the session a second earlier. At exactly
  // 600 s without renewal it comes too late.
  auto late = Service("svc/session/record", {{"gs", gs}, {"places", "0,1"}});
  EXPECT_EQ(late.json["status"], "void");
  EXPECT_EQ(Service("svc/session/renew", {{"gs", gs}}).status, 409);
  // Each player had 70 after the open and gets 30 back. The late record and the late renewal both
  // meet the void session, and neither may refund it again.
  for (const auto& who : {a, b}) {
    EXPECT_EQ(server_.store().PlayerBalance(std::stoll(who.first)), 100);
  }
  EXPECT_EQ(AsPlayer(a, "api/join/game", gs).json["message"], "Not Joined");
  // A refunded stake was never played.
  EXPECT_EQ(AsPlayer(a, "api/player/details", "").json["playerdata"]["game_played_amount"], "0");
}

// The stake list carries each table's first prize by the rule a session opens with.
TEST_F(SessionEndpointsTest, TheStakeListShowsTheFirstPrizeTheSessionWouldFix) {
  auto a = server_.Register("9000000001", "A");
  const auto bids = AsPlayer(a, "api/player/details", "").json["bidvalues"];
  ASSERT_EQ(bids.size(), 2u);
  EXPECT_EQ(bids[0]["entry_fee"], "10");
  EXPECT_EQ(bids[0]["first_prize"], "18");  // 2 x 10 less 10 %
  // The same stake at a table of four: 4 x 10 = 40, less 10 %, gives 36.
  EXPECT_EQ(bids[0]["first_prize_four"], "36");
  EXPECT_EQ(bids[1]["first_prize"], "90");
  auto b = server_.Register("9000000002", "B");
  auto opened = Service("svc/session/open", {{"room", "r1"},
                                             {"key", "k1"},
                                             {"kind", "menu"},
                                             {"stake", "10"},
                                             {"seats", a.first + "," + b.first}});
  // Compares the two answers directly, so the list and the session cannot drift apart even if the
  // commission changes.
  EXPECT_EQ(opened.json["firstPrize"], bids[0]["first_prize"]);
}

// After a restart the app asks how its game ended: only about a table it sat at; the
// details count the settled games and the wins.
TEST_F(SessionEndpointsTest, APlayerLearnsHowTheirOwnGameEndedAndNobodyElses) {
  auto a = server_.Register("9000000001", "A");
  auto b = server_.Register("9000000002", "B");
  auto c = server_.Register("9000000003", "C");
  // Returns the session id, or an empty string if the open was refused. A always takes seat 0 and
  // B seat 1.
  auto open = [&](const std::string& room, const std::string& key) {
    return Service("svc/session/open", {{"room", room},
                                        {"key", key},
                                        {"kind", "menu"},
                                        {"stake", "10"},
                                        {"seats", a.first + "," + b.first}})
        .json.value("gs", "");
  };
  // The question names only the room, not the session, so the server must find the player's own
  // game in that room.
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
  // Places count from 1 while seats count from 0: the record "1,0" makes B in seat 1 first and A
  // in seat 0 second. An outsider gets the same 404 as for a room without a game.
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
    // The refused cases are checked by status alone; their state and place are left empty.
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
  // One second past the limit the session may be voided, and Sweep() does it. The settled game in
  // r1 must stay as it is, which the counts below confirm.
  server_.Advance(601);
  server_.Sweep();
  EXPECT_EQ(outcome(a, "r2").json["state"], "void");

  const auto d = AsPlayer(b, "api/player/details", "").json["playerdata"];
  EXPECT_EQ(d["GamePlayed"], "1");  // the void game was never played
  EXPECT_EQ(d["twoPlayWin"], "1");
  EXPECT_EQ(AsPlayer(a, "api/player/details", "").json["playerdata"]["twoPlayWin"], "0");
}

}  // namespace
