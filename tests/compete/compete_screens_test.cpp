// The competition panels headless on the virtual clock against a loopback backend:
// contest rows and joins, overlapping fetches, the challenge poll and its
// announcements, the accept flow, tournament countdowns and "Play Now", league play
// controls and the own row past the first hundred, leaderboard pictures.
#include <gtest/gtest.h>

#include "compete/picture_queue.h"
#include "compete_rig.h"
#include "core/play_setup.h"

namespace compete {
namespace {

namespace keys = core::pref_keys;
using test_support::JsonBackend;

// The UTF-8 bytes of the rupee sign, written as escapes so the expected texts do not hang on the
// source file's encoding.
const std::string kRupee = "\xE2\x82\xB9";

// A missing row or cell reads as "(none)", so a comparison fails instead of crashing, and a
// missing cell is not taken for one whose text is empty.
std::string Text(ui::Node* row, const char* cell) {
  ui::Node* n = row != nullptr ? row->FindNode(cell) : nullptr;
  return n != nullptr ? n->text : "(none)";
}

// The order of the fields matters: the device reads the backend's address while being built, so
// the backend comes first, and it also outlives the device.
class CompeteScreens : public ::testing::Test {
 protected:
  JsonBackend backend_;
  CompeteDevice d_{backend_};
};

// The menu's type is set to two players beforehand, so the four-player type seen after the tap can
// only have come from the row, whose game type is "3".
TEST_F(CompeteScreens, AContestRowListedUnderAllPlaysItsOwnSeatsAndNamesTheContest) {
  backend_.Set("api/player/getludocontest", R"({"ludobidlist":[
      {"id":"41","entry_fee":"10","first_prize":"50","second_prize":"20","game_type":"3"},
      {"id":"42","entry_fee":"600","first_prize":"1000","second_prize":"0","game_type":"1"}]})");
  LudoContest& c = d_.panels->Contests();
  d_.gameState.type = core::MyGameType::TwoPlayer;  // what the menu left
  c.Open();
  d_.PumpIdle();
  ASSERT_EQ(backend_.RequestsTo("api/player/getludocontest").back().Field("type"), "ALL");
  std::vector<ui::Node*> rows = d_.Rows(c, "ludolistitemHolder");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], "Players"), "1 VS 3 Players");
  EXPECT_EQ(Text(rows[0], "Prize"), kRupee + " 70");
  EXPECT_EQ(Text(rows[0], "Entry"), kRupee + " 10");

  d_.Tap(rows[0]->FindNode("Join"));
  EXPECT_EQ(d_.gameState.type, core::MyGameType::FourPlayer);
  EXPECT_EQ(d_.gameState.Challangeid, 41);
  EXPECT_FALSE(d_.gameState.isLeague);
  EXPECT_EQ(d_.gameState.payoutCoins, 10);
  // The second prize has to land both in the game state and in the preferences; a reader of either
  // one must find 20.
  EXPECT_EQ(d_.gameState.secondplaceprize, 20);
  EXPECT_EQ(d_.prefs.GetInt(keys::kWINAMT2), 20);
  EXPECT_EQ(d_.room.randomJoins, 1);
  EXPECT_EQ(d_.timers, 1);
  EXPECT_EQ(d_.matchFees, std::vector<core::Rupees>{10});
  EXPECT_FALSE(c.IsShown());

  // A fee above the balance shows the dialog and joins nothing.
  c.Open();
  d_.PumpIdle();
  rows = d_.Rows(c, "ludolistitemHolder");
  // The second row costs 600 against a balance of 500, so the dialog hook runs and the join count
  // stays at the earlier 1.
  d_.Tap(rows[1]->FindNode("Join"));
  EXPECT_EQ(d_.lowBalance, 1);
  EXPECT_EQ(d_.room.randomJoins, 1);

  // Any other table afterwards is no contest's.
  d_.gameState.isLeague = true;
  // The league flag was set by hand just before, so finding it false proves that this call cleared
  // it, along with the contest id 41 left by the join.
  core::ClearCompetition(d_.gameState);
  EXPECT_EQ(d_.gameState.Challangeid, 0);
  EXPECT_FALSE(d_.gameState.isLeague);
}

// Opening and the two direct calls send three requests before any answer is handled. Each answer
// carries both contests, so a list that only appended would end up with six rows; two means that
// answers do not pile up.
TEST_F(CompeteScreens, OverlappingFetchesFillTheListOnce) {
  backend_.Set("api/player/getludocontest", R"({"ludobidlist":[
      {"id":"1","entry_fee":"10","first_prize":"16","second_prize":"0","game_type":"1"},
      {"id":"2","entry_fee":"20","first_prize":"32","second_prize":"0","game_type":"1"}]})");
  TimerLudoContest& c = d_.panels->TimerContests();
  c.Open();
  c.V1Conterst();
  c.V3Conterst();
  d_.PumpIdle();
  EXPECT_EQ(backend_.Count("api/player/getludocontest"), 3);
  const std::vector<ui::Node*> rows = d_.Rows(c, "ludolistitemHolder");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], "Players"), "2 Players");
  d_.Tap(rows[0]->FindNode("Join"));
  EXPECT_EQ(d_.gameState.type, core::MyGameType::TwoPlayer);
}

// A poll about every ten seconds makes four requests in 35 s, and a fifth is allowed for the first
// opening. If closing and opening again left two loops running, the count would be about double.
TEST_F(CompeteScreens, TheChallengePollRunsOnceAndOnlyWhileShown) {
  backend_.Set("api/player/getchallanges", R"({"contest":[]})");
  ChallangeManager& c = d_.panels->Challenges();
  c.Open();
  c.Close();
  c.Open();  // opened again: still one loop
  d_.Wait(35);
  const int whileShown = backend_.Count("api/player/getchallanges");
  EXPECT_GE(whileShown, 4);
  EXPECT_LE(whileShown, 5);
  c.Close();
  d_.Wait(60);
  // One more request is tolerated for a poll already on its way when the panel closed. A loop
  // still running would add about six in these 60 s.
  EXPECT_LE(backend_.Count("api/player/getchallanges"), whileShown + 1);
}

// Only status "0" becomes a row: the player's own challenge, which waits, and another's, which can
// be accepted. Status "1" on the player's own challenges, ids 3 and 4, is what gets announced, and
// status "2" gives neither a row nor an announcement.
TEST_F(CompeteScreens, ChallengeRowsAndEachAcceptanceAnnouncedOnceOneAtATime) {
  backend_.Set("api/player/getchallanges", R"({"contest":[
      {"id":1,"staus":"0","entry_fee":10,"win_amount":16,"room_owner_id":"1001",
       "opoonent_id":"","game_mode":"Classic","room_id":null},
      {"id":2,"staus":"0","entry_fee":20,"win_amount":32,"room_owner_id":"2002",
       "opoonent_id":"","game_mode":"Quick","room_id":null},
      {"id":3,"staus":"1","entry_fee":30,"win_amount":48,"room_owner_id":"1001",
       "opoonent_id":"3003","game_mode":"Master","room_id":"room-3"},
      {"id":4,"staus":"1","entry_fee":40,"win_amount":64,"room_owner_id":"1001",
       "opoonent_id":"4004","game_mode":"Classic","room_id":"room-4"},
      {"id":5,"staus":"2","entry_fee":40,"win_amount":64,"room_owner_id":"1001",
       "opoonent_id":"4004","game_mode":"Classic","room_id":"room-5"}]})");
  ChallangeManager& c = d_.panels->Challenges();
  c.Open();
  d_.PumpIdle();
  std::vector<ui::Node*> rows = d_.Rows(c, "ludolistitemHolder");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], "Action"), "Waiting for Opponent");
  EXPECT_FALSE(rows[0]->FindNode("Action")->on_tap) << "disabled";
  EXPECT_EQ(Text(rows[1], "Action"), "Accept");
  EXPECT_TRUE(d_.In(c, "ChallangeWindow")->visible);
  EXPECT_EQ(d_.In(c, "ChallangeText")->text, "PlayerID: 3003 Accepted Your Challange");
  // The room's name is stored as soon as the acceptance is announced, before the player has chosen
  // anything in the window.
  EXPECT_EQ(d_.prefs.GetString(keys::kRoomID), "room-3");

  d_.Wait(10.5);  // the next poll: the window is up, so nothing else is announced
  EXPECT_EQ(d_.In(c, "ChallangeText")->text, "PlayerID: 3003 Accepted Your Challange");
  d_.Tap(d_.In(c, "ChallangeLater"));
  // Closing the window with "Later" frees it for the next poll. Id 3 counts as told although it
  // was put off, so id 4 comes next.
  d_.Wait(10.5);
  EXPECT_EQ(d_.In(c, "ChallangeText")->text, "PlayerID: 4004 Accepted Your Challange");
  // Confirming acts on the challenge now in the window: its room is joined, and its id and fee, 4
  // and 40, go into the game state.
  d_.Tap(d_.In(c, "ChallangeConfirm"));
  EXPECT_EQ(d_.room.challengeJoins, std::vector<std::string>{"room-4"});
  EXPECT_EQ(d_.gameState.Challangeid, 4);
  EXPECT_EQ(d_.gameState.payoutCoins, 40);

  // Opened again, and on a fresh screen: both were told already.
  c.Open();
  d_.Wait(10.5);
  EXPECT_FALSE(d_.In(c, "ChallangeWindow")->visible);
  EXPECT_EQ(c.count, 2);
}

// Accepting runs in two stages: the room is created first, then its name is sent with the
// challenge id. Only "Success" leads into the match; after any other answer here the message is
// shown and the room is given up.
TEST_F(CompeteScreens, AcceptMakesTheRoomThenTellsTheBackendItsName) {
  backend_.Set("api/player/getchallanges", R"({"contest":[
      {"id":9,"staus":"0","entry_fee":20,"win_amount":32,"room_owner_id":"2002",
       "opoonent_id":"","game_mode":"Quick","room_id":null}]})");
  struct Case {
    const char* answer;
    bool played;
    const char* said;
  };
  for (const Case& k : {Case{R"({"message":"Challange Not Open"})", false, "Challange Not Open"},
                        Case{R"({"message":"Low Balance"})", false, "Low Balance"},
                        Case{R"({"message":"Success","totalcoin":"480"})", true, ""}}) {
    SCOPED_TRACE(k.answer);
    backend_.Set("api/player/acceptchallange", k.answer);
    ChallangeManager& c = d_.panels->Challenges();
    c.Open();
    d_.PumpIdle();
    // All three cases share one device, so the fee list is compared with its size before the tap,
    // not with a fixed number.
    const std::size_t before = d_.matchFees.size();
    ui::Node* accept = d_.Rows(c, "ludolistitemHolder").at(0)->FindNode("Action");
    d_.Tap(accept);
    d_.Tap(accept);  // a second tap makes no second room
    d_.Wait(1);
    const auto sent = backend_.RequestsTo("api/player/acceptchallange");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().Field("id"), "9");
    EXPECT_EQ(sent.back().Field("roomid"), "svc-room-1");
    EXPECT_EQ(sent.back().Field("playerid"), "1001");
    EXPECT_EQ(d_.matchFees.size(), before + (k.played ? 1 : 0));
    if (k.played) {
      EXPECT_EQ(d_.gameState.Challangeid, 9);
      // The mode comes from the row's "Quick" and the balance from the answer's totalcoin, 480,
      // not from what the device held before.
      EXPECT_EQ(d_.gameState.mode, core::MyGameMode::Quick);
      EXPECT_EQ(d_.gameState.TotalCoins, 480);
    } else {
      EXPECT_EQ(d_.In(c, "DialogText")->text, k.said);
      // The fake room's name is emptied only by CancelWaitingForPlayer, so an empty name here
      // shows that the panel cancelled.
      EXPECT_TRUE(d_.room.room.empty()) << "the room made for it is left";
      d_.Tap(d_.In(c, "DialogClose"));
    }
  }
  // Each of the three rounds tapped twice, so three creations in all means that every second tap
  // was ignored.
  EXPECT_EQ(d_.room.challengeCreates, 3);
}

// The fee of 9 is turned down before anything is sent. A fee of 10 against a balance of 10 goes
// through, as having exactly the fee is enough for a challenge.
TEST_F(CompeteScreens, TheChallengeFormPostsOnlyWhatPassesAndShowsTheServersPrize) {
  backend_.Set("api/player/getchallanges", R"({"contest":[]})");
  backend_.Set("api/player/createchallange", R"({"message":"Success"})");
  ChallangeManager& c = d_.panels->Challenges();
  c.Open();
  d_.PumpIdle();
  d_.gameState.TotalCoins = 10;
  c.SelectMode("Classic");
  ui::Node* fee = d_.In(c, "entryfee");
  // Writing to the node's text runs no input handler, so CalculateWinAmount is called by hand
  // after each change of the fee.
  fee->text = "9";
  c.CalculateWinAmount();
  d_.Tap(d_.In(c, "DropButton"));
  EXPECT_EQ(d_.In(c, "DialogText")->text, "Please fill Entry Fee");
  fee->text = "10";
  c.CalculateWinAmount();
  EXPECT_EQ(d_.In(c, "winamount")->text, kRupee + " 16");
  // Taken before the tap, as opening has already fetched the list. A successful post must add
  // exactly one fetch to it.
  const int lists = backend_.Count("api/player/getchallanges");
  d_.Tap(d_.In(c, "DropButton"));
  // The idle pump runs twice because the answer to the post sets off another request, the fetch
  // that refreshes the list.
  d_.PumpIdle();
  d_.PumpIdle();
  const auto sent = backend_.RequestsTo("api/player/createchallange");
  // One request in total also proves that the earlier tap with 9 sent nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("bidamount"), "10");
  EXPECT_EQ(sent[0].Field("game_mode"), "Classic");
  EXPECT_EQ(d_.In(c, "DialogText")->text, "Challange Droped Successfully");
  EXPECT_EQ(backend_.Count("api/player/getchallanges"), lists + 1);
}

// The time left is inserted as raw JSON while the other values are quoted: 65 arrives as a number,
// and a caller who wants a string has to pass the quotes too. The player is marked as joined.
std::string Tournament(const std::string& secondsLeft, int joined = 3, int places = 8) {
  return R"({"tournamentlist":[{"id":"77","title":"Sunday","prize1":"500","prize2":"200",
      "prize3":"100","bit_amount":"50","total_rounds":"3","round":"1","seconds_left":)" +
         secondsLeft + R"(,"joined":")" + std::to_string(joined) + R"(","no_of_player":")" +
         std::to_string(places) + R"(","is_joined":"1"}]})";
}

// Row and details each show a countdown over the same 65 s. The table is asked for only once that
// time is over, and the player is seated only when the answer is "Success" with a room.
TEST_F(CompeteScreens, TheCountdownRunsOnTheLoopClockAndPlayNowComesAtTheStart) {
  backend_.Set("api/player/get_tournaments", Tournament("65"));
  backend_.Set("api/player/get_tournament_player", R"({"playerlist":[
      {"player_name":"Asha","pic_url":"ftp://x/a.png","is_bot":0},
      {"player_name":"Bot One","pic_url":"","is_bot":1}]})");
  backend_.Set("api/player/tournament_table",
               R"({"message":"Wait","round":"1","seconds_left":20})");
  TournamentController& t = d_.panels->Tournaments();
  t.Open();
  d_.PumpIdle();
  ui::Node* row = d_.Rows(t, "ludolistitemHolder").at(0);
  EXPECT_EQ(Text(row, "Countdown"), "01 min 05 secs");
  // The sum of the three prizes: 500 + 200 + 100.
  EXPECT_EQ(Text(row, "Prize"), kRupee + " 800");
  EXPECT_EQ(Text(row, "SpotsLeft"), "5 Spots Left");
  // Three of eight places is 37.5 per cent, rounded down here, while a league's bar is rounded up.
  EXPECT_EQ(row->FindNode("BarFill")->text, "37");
  EXPECT_FALSE(row->FindNode("Join")->visible);
  d_.Tap(row->FindNode("Details"));
  d_.PumpIdle();
  EXPECT_EQ(d_.In(t, "rounds")->text, "1/3 Rounds");
  EXPECT_EQ(d_.In(t, "Playbtn")->text, "Be Ready");
  // Only the entry marked as a bot gives its name to the game state; "Asha" is left out.
  EXPECT_EQ(d_.gameState.leaguebotsName, std::vector<std::string>{"Bot One"});
  // Called directly instead of through the button, so it shows that the method itself holds back
  // before the start.
  t.PlayNow();
  EXPECT_EQ(backend_.Count("api/player/tournament_table"), 0) << "not before the start";

  d_.Wait(60);
  EXPECT_EQ(Text(row, "Countdown"), "05 secs");
  // Read while both countdowns are still running, with 5 s left. The next 6 s carry them past
  // zero, and a lower number afterwards shows that they stopped scheduling themselves.
  const std::size_t pending = d_.driver.Loop().PendingCount();
  d_.Wait(6);
  EXPECT_EQ(Text(row, "Countdown"), "Started");
  EXPECT_EQ(d_.In(t, "t_time")->text, "Started");
  EXPECT_EQ(d_.In(t, "Playbtn")->text, "Play Now");
  EXPECT_LT(d_.driver.Loop().PendingCount(), pending) << "both countdowns ended";

  d_.Tap(d_.In(t, "Playbtn"));
  d_.PumpIdle();
  EXPECT_EQ(d_.In(t, "AlertText")->text, "Wait");
  EXPECT_TRUE(d_.room.tournamentJoins.empty());
  backend_.Set("api/player/tournament_table",
               R"({"message":"Success","room_id":"t77-r1-2","round":"1","seats":"1001,0"})");
  d_.Tap(d_.In(t, "Playbtn"));
  d_.Tap(d_.In(t, "Playbtn"));  // a double tap sits down once
  d_.PumpIdle();
  // One request for the tap answered with "Wait" and one for the double tap. The first answer must
  // not block a later try, but a request under way blocks a second one.
  EXPECT_EQ(backend_.Count("api/player/tournament_table"), 2);
  // The seat count comes from the list "1001,0", which has two entries, so an empty seat counts as
  // well.
  EXPECT_EQ(d_.room.tournamentJoins, std::vector<std::string>{"t77-r1-2|77|2"});
  // The tournament's fee of 50 is not carried over as the stake of this table.
  EXPECT_EQ(d_.gameState.payoutCoins, 0);
}

// The start arrives as the string "soon", which is no number. The texts stay empty instead of
// reading "Started", and that difference matters, as "Started" would go with an enabled "Play
// Now". With no places at all the bar shows 0.
TEST_F(CompeteScreens, AStartThatIsNoNumberShowsNoCountdownAndNeverPlayNow) {
  backend_.Set("api/player/get_tournaments", Tournament(R"("soon")", 0, 0));
  backend_.Set("api/player/get_tournament_player", R"({"playerlist":[]})");
  TournamentController& t = d_.panels->Tournaments();
  t.Open();
  d_.PumpIdle();
  ui::Node* row = d_.Rows(t, "ludolistitemHolder").at(0);
  EXPECT_EQ(Text(row, "Countdown"), "");
  EXPECT_EQ(row->FindNode("BarFill")->text, "0");
  d_.Tap(row->FindNode("Details"));
  // Lets the clock run so that a countdown begun by mistake would have changed the texts by now.
  d_.Wait(5);
  EXPECT_EQ(d_.In(t, "t_time")->text, "");
  EXPECT_EQ(d_.In(t, "Playbtn")->text, "Be Ready");
  d_.Tap(d_.In(t, "Playbtn"));
  d_.PumpIdle();
  EXPECT_EQ(backend_.Count("api/player/tournament_table"), 0);
}

// The balance has to be above the fee: 50 coins do not pay for a fee of 50, although a challenge
// accepts an equal balance. The refused try sends nothing, so the one request counted belongs to
// the second try.
TEST_F(CompeteScreens, JoiningATournamentNeedsMoreThanItsFee) {
  backend_.Set("api/player/get_tournaments",
               R"({"tournamentlist":[{"id":"5","title":"T","prize1":"1","prize2":"0",
                   "prize3":"0","bit_amount":"50","total_rounds":"1","seconds_left":"100",
                   "joined":"0","no_of_player":"4","is_joined":"0"}]})");
  backend_.Set("api/join/tournament", R"({"notice":"Coin Updated","totalcoin":"450"})");
  TournamentController& t = d_.panels->Tournaments();
  t.Open();
  d_.PumpIdle();
  d_.gameState.TotalCoins = 50;
  d_.Tap(d_.Rows(t, "ludolistitemHolder").at(0)->FindNode("Join"));
  d_.Tap(d_.In(t, "ConfirmJoin"));
  EXPECT_EQ(d_.In(t, "AlertText")->text, "Don't have enought Balance");
  d_.gameState.TotalCoins = 500;
  d_.Tap(d_.Rows(t, "ludolistitemHolder").at(0)->FindNode("Join"));
  d_.Tap(d_.In(t, "ConfirmJoin"));
  // A second confirmation before the answer arrives must not pay the fee twice.
  d_.Tap(d_.In(t, "ConfirmJoin"));
  d_.PumpIdle();
  EXPECT_EQ(backend_.Count("api/join/tournament"), 1);
  EXPECT_EQ(d_.In(t, "AlertText")->text, "Tournament Joined Success");
  // The balance stored is the 450 from the answer.
  EXPECT_EQ(d_.prefs.GetInt(keys::kCoins), 450);
}

// Builds a ranking of the given length in which the player, 1001, stands at ownAt with the given
// number of chances used. The others get ids from 5001 on and one used chance, points fall by one
// per rank, and the second row is the only bot.
std::string Leaderboard(int rows, int ownAt, int used) {
  std::string s = R"({"leagueleaderboard":[)";
  for (int i = 1; i <= rows; ++i) {
    if (i > 1) s += ",";
    const std::string id = i == ownAt ? "1001" : std::to_string(5000 + i);
    s += R"({"player_id":")" + id + R"(","player_name":"P)" + std::to_string(i) +
         R"(","pic_url":"","points":")" + std::to_string(1000 - i) + R"(","chances_used":)" +
         std::to_string(i == ownAt ? used : 1) + R"(,"is_bot":)" + (i == 2 ? "1" : "0") +
         R"(,"rank":")" + std::to_string(i) + R"("})";
  }
  return s + "]}";
}

// The own row supplies the chances used, also when it lies beyond the hundred rows listed: at rank
// 140 with 2 of 3 used, the panel must still offer another game. With 0 used it offers the first
// game, and with 3 neither.
TEST_F(CompeteScreens, LeaguePlayControlsAndTheOwnRowPastTheFirstHundred) {
  backend_.Set("api/player/getleaguedetails", R"({"leaguedetails":[{"start_time":"a",
      "end_time":"b","result_time":"c","total_spots":"200","joined":"150","entry_fee":"25",
      "prizepool":"3000","total_chances":"3","status":"1"}]})");
  backend_.Set("api/player/getleaguepool", R"({"leaguepool":[
      {"rank_from":"1","rank_to":"1","prize_amount":"1000"},
      {"rank_from":"4","rank_to":"10","prize_amount":"50"}]})");
  struct Case {
    int ownAt;
    int used;
    bool play;
    bool again;
  };
  for (const Case& k :
       {Case{3, 0, true, false}, Case{140, 2, false, true}, Case{5, 3, false, false}}) {
    SCOPED_TRACE(std::to_string(k.ownAt) + " used " + std::to_string(k.used));
    backend_.Set("api/player/getleagueusers", Leaderboard(150, k.ownAt, k.used));
    MatchDetails& m = d_.panels->Details();
    m.getLeagueDetails("9", 2);
    d_.PumpIdle();
    d_.PumpIdle();
    EXPECT_EQ(d_.In(m, "PlayButton")->visible, k.play);
    EXPECT_EQ(d_.In(m, "PlayAgainButton")->visible, k.again);
    EXPECT_EQ(d_.In(m, "chancesused")->text, std::to_string(k.used) + "/3");
    const std::vector<ui::Node*> pool = d_.Rows(m, "poolholder");
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(Text(pool[1], "Rank"), "Rank 4 To 10");
    const std::vector<ui::Node*> ranks = d_.Rows(m, "rankholder");
    // Of 150 players a hundred are listed. A player ranked below them is added as one more row at
    // the end, keeping the real rank, "#140".
    ASSERT_EQ(ranks.size(), k.ownAt > 100 ? 101u : 100u);
    if (k.ownAt > 100) EXPECT_EQ(Text(ranks.back(), "Position"), "#140");
    // The panel is filled three times on the same device, so a single name shows that the list of
    // bots is replaced, not added to.
    EXPECT_EQ(d_.gameState.leaguebotsName, std::vector<std::string>{"P2"});
    if (k.play) {
      // Starting a league game marks the state as a league's first game and leaves the contest id
      // at 0, so the game does not count for a contest as well.
      d_.Tap(d_.In(m, "PlayButton"));
      EXPECT_TRUE(d_.gameState.isLeague);
      EXPECT_EQ(d_.gameState.league_id, "9");
      EXPECT_TRUE(d_.gameState.isHancricket);
      EXPECT_TRUE(d_.gameState.isLeagefirstgame);
      EXPECT_EQ(d_.gameState.Challangeid, 0);
      EXPECT_EQ(d_.room.randomJoins, 1);
    }
  }
}

// A stake of 500 is planted in the preferences beforehand. If the join took its fee from there,
// the request would carry 500 and not the league's own 25.
TEST_F(CompeteScreens, ALeagueJoinPaysTheLeaguesFeeNotTheLastStake) {
  backend_.Set("api/player/getleague", R"({"leaguelist":[
      {"league_id":"9","prizepool":"3000","entry_fee":"25","firstprize":"40","total_spots":"3",
       "joined":"1","is_joined":0,"status":0},
      {"league_id":"10","prizepool":"100","entry_fee":"5","firstprize":"40","total_spots":"3",
       "joined":"1","is_joined":0,"status":3}]})");
  backend_.Set("api/join/handleague", R"({"notice":"Coin Updated","totalcoin":"475"})");
  d_.prefs.SetInt(keys::kEN, 500);  // the last table's stake
  CricketLeague& l = d_.panels->Leagues();
  l.Open();
  d_.PumpIdle();
  const std::vector<ui::Node*> rows = d_.Rows(l, "ludolistitemHolder");
  ASSERT_EQ(rows.size(), 1u) << "a finished league the player was not in is not listed";
  // One of three spots is 33.3 per cent, rounded up to 34.
  EXPECT_EQ(rows[0]->FindNode("BarFill")->text, "34");
  // With 20 coins the fee of 25 is out of reach, so the low balance hook runs and no request goes
  // out; the single request found later is from the second try.
  d_.gameState.TotalCoins = 20;
  d_.Tap(rows[0]->FindNode("Join"));
  d_.Tap(d_.In(l, "JoinNow"));
  EXPECT_EQ(d_.lowBalance, 1);
  d_.gameState.TotalCoins = 500;
  d_.Tap(rows[0]->FindNode("Join"));
  d_.Tap(d_.In(l, "JoinNow"));
  d_.PumpIdle();
  const auto sent = backend_.RequestsTo("api/join/handleague");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("bidamount"), "25");
  EXPECT_EQ(sent[0].Field("league_id"), "9");
  EXPECT_EQ(d_.gameState.TotalCoins, 475);
}

// A null photo and a missing one are treated alike. Both rows then show the first stock picture,
// even when there are two, or keep the template's when there is none.
TEST_F(CompeteScreens, LeaderboardStockPictures) {
  backend_.Set("api/player/leaderboard", R"({"leaderboard":[
      {"username":"A","wincoin":"90","photo":null},{"username":"B","wincoin":"40"}]})");
  struct Case {
    int stock;
    bool stockShown;
  };
  for (const Case& k : {Case{0, false}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE(k.stock);
    // The stock is rebuilt for each case and the panel opened again, which must leave two rows,
    // not add two more.
    d_.avatarSprites.clear();
    for (int i = 0; i < k.stock; ++i)
      d_.avatarSprites.push_back(ui::Picture::MakePlaceholder(8 + i, 8));
    LeaderboardData& b = d_.panels->Leaderboard();
    b.Open();
    d_.PumpIdle();
    const std::vector<ui::Node*> rows = d_.Rows(b, "parentObject");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(rows[1], "Rank"), "2");
    for (ui::Node* r : rows) {
      ui::Node* pic = r->FindNode("Picture");
      if (k.stockShown)
        EXPECT_EQ(pic->picture, d_.avatarSprites[0]);
      else
        EXPECT_NE(pic->picture, nullptr) << "the template's picture stays";
    }
  }
}

TEST_F(CompeteScreens, PicturesComeFourAtATimeAndOnlyFromWebAddresses) {
  // The body cannot be decoded as a picture although it is served as one. The callbacks must run
  // all the same, as a failed load has to give its place to the next in line.
  backend_.Set("pic.png", "not a picture", 200, "image/png");
  platform::TaskScope tasks(d_.driver.Loop());
  PictureQueue q(d_.backend, tasks, nullptr);
  // Stands in for the row that would show the pictures and lives to the end of the test, so no
  // load loses its owner on the way.
  platform::Owner row;
  int answered = 0;
  int unsafe = 0;
  for (int i = 0; i < 10; ++i)
    q.Load(d_.backend.Url("pic.png"), row.Ref(), [&](auto) { ++answered; });
  for (const char* bad : {"ftp://example.test/a.png", "file:///etc/passwd", "", "javascript:x"})
    q.Load(bad, row.Ref(), [&](std::shared_ptr<ui::Picture> p) { unsafe += p == nullptr; });
  // Checked before the loop is pumped: an address that is not a web address gets its null picture
  // within Load and takes up no place in the queue.
  EXPECT_EQ(unsafe, 4);
  EXPECT_EQ(q.Running(), PictureQueue::kAtOnce);
  // Ten valid loads less the four running leave six waiting.
  EXPECT_EQ(q.Waiting(), 6u);
  std::size_t most = 0;
  d_.Pump([&] {
    // Sampled each time the condition is checked, so a moment with too many transfers is noticed
    // even if the number has dropped again by the end.
    most = std::max(most, q.Running());
    return answered == 10;
  });
  EXPECT_EQ(answered, 10);
  EXPECT_LE(most, PictureQueue::kAtOnce);
  // All ten asked for the same address, and each made its own request; loads are not merged.
  EXPECT_EQ(backend_.Count("pic.png"), 10);
}

}  // namespace
}  // namespace compete
