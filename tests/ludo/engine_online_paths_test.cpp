// One device's side of an online table, with the table's traffic written by hand:
// sender checks, the echo of a device's own roll, messages kept in order while a roll
// or move plays, computer rolls from the master, the hand-over of a gone member's
// turn, a master switch, paid tables, the clock end and a single end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"
#include "platform/log.h"

namespace ludo {
namespace {

struct OnlineBench : test::DeviceRig {
  // `me` is the local player's id; members are numbered 1, 2, 3 for ids "A", "B", "C".
  void Open(const std::string& me, std::vector<std::string> ids, int master = 1,
            const std::function<void(LudoConfig&)>& tweak = {}) {
    LudoConfig c;
    c.myId = me;
    c.nameMy = "Me";
    int k = 0;
    for (const auto& id : ids) {
      if (id == me) continue;
      c.opponentsIDs[k] = id;
      c.opponentsNames[k++] = "Name" + id;
    }
    c.type = ids.size() == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    c.tableSeed = 5;
    if (tweak) tweak(c);
    for (const auto& id : ids)
      if (id.find("_BOT") == std::string::npos) ch.members.push_back({id[0] - 'A' + 1, "N|" + id});
    ch.local = me[0] - 'A' + 1;
    ch.master = master;
    ch.props["seed"] = "77";
    Build(c, /*online=*/true);
    if (ch.local != master) ch.DeliverCall(master, "SyncNames", "");
    for (const auto& m : std::vector<match::TableMember>(ch.members))
      ch.Deliver(m.number, kEventReadyToPlay, "0");
  }
};

TEST(OnlinePaths, OwnRollIsPlayedOnceAndItsEchoIgnored) {
  OnlineBench b;
  b.people.rolls = b.people.taps = false;
  b.Open("A", {"A", "B"});
  ASSERT_TRUE(b.game->AllPlayersReady());
  EXPECT_EQ(b.ch.CountSent(kEventReadyToPlay), 1);
  EXPECT_EQ(b.ch.CountSent(0, "SyncNames"), 1);
  // Online every pawn starts on its start cell.
  for (const auto& pawn : b.game->State().pawns[1]) EXPECT_EQ(pawn.currentPosition, 0);
  b.dice.values = {3};
  ASSERT_TRUE(b.game->RollDice());
  EXPECT_EQ(b.ch.sent.back().payload, "3;0");
  EXPECT_EQ(b.ch.sent.back().to, match::Receivers::kAll);
  b.ch.Deliver(1, kEventDiceRoll, "3;0");  // the echo
  b.loop.AdvanceBy(kDiceRollTime);
  b.ch.Deliver(1, kEventDiceRoll, "3;0");
  EXPECT_EQ(b.Count("roll"), 1);
  ASSERT_EQ(b.game->PawnsToChoose().size(), 4u);
  ASSERT_TRUE(b.game->TapPawn(0, 2));
  EXPECT_EQ(b.ch.sent.back().code, kEventPawnMove);
  EXPECT_EQ(b.ch.sent.back().payload, "2;0;3");
  b.loop.AdvanceBy(platform::Seconds(2));
  EXPECT_EQ(b.ch.sent.back().code, kEventNextPlayerTurn);
  EXPECT_EQ(b.ch.sent.back().payload, "0;0");
  EXPECT_EQ(b.log.lines, (std::vector<std::string>{"start", "turn 0", "roll 0 3", "move 0 2 3 0>3",
                                                   "pass 0 moved", "turn 1"}));
}

TEST(OnlinePaths, RemoteSeatsMessagesAreCheckedAndPlayedInOrder) {
  OnlineBench b;
  b.people.rolls = false;
  b.Open("B", {"A", "B"});
  ASSERT_TRUE(b.game->AllPlayersReady());
  ASSERT_EQ(b.game->GetCurrentPlayerIndex(), 0);  // A's seat, played at member 1
  b.ch.Deliver(3, kEventDiceRoll, "3;0");         // not the seat's member
  b.ch.Deliver(1, kEventDiceRoll, "x;0");         // not a number
  b.ch.Deliver(1, kEventDiceRoll, "3;0");
  b.ch.Deliver(1, kEventPawnMove, "0;0;5");  // does not fit the roll
  b.ch.Deliver(1, kEventPawnMove, "0;0;3");
  b.ch.Deliver(1, kEventPawnMove, "0;0;3");      // one move per roll
  b.ch.Deliver(1, kEventNextPlayerTurn, "1;0");  // not the current seat
  b.ch.Deliver(3, kEventNextPlayerTurn, "0;0");  // not the seat's member
  b.ch.Deliver(1, kEventNextPlayerTurn, "0;3");  // a miss, the seat's own
  b.ch.Deliver(1, 175, "hello;N|A");             // not a game event
  ASSERT_EQ(b.log.lines.size(), 3u);             // everything after the roll waits for it
  b.loop.AdvanceBy(platform::Seconds(2));
  EXPECT_EQ(b.log.lines, (std::vector<std::string>{"start", "turn 0", "roll 0 3", "move 0 0 3 0>3",
                                                   "pass 0 clock", "missed 0 1", "turn 1"}));
  EXPECT_EQ(b.game->State().Pawn(0, 0).currentPosition, 3);
}

// The matchmaking's start comes back to the table in every normal game: not worth a
// warning. A code nobody uses is.
TEST(OnlinePaths, TheMatchmakingsCodesAtTheTableAreNoWarning) {
  OnlineBench b;
  b.people.rolls = false;
  b.Open("B", {"A", "B"});
  platform::ScopedLogCapture log;
  for (int code : {174, 171, 173, 180}) b.ch.Deliver(1, code, "");
  EXPECT_EQ(log.Text().find("warning"), std::string::npos) << log.Text();
  b.ch.Deliver(1, 199, "");
  EXPECT_TRUE(log.Contains("ignored event 199")) << log.Text();
}

TEST(OnlinePaths, ChatReachesTheSendersSeatOnly) {
  struct Chat final : LudoChat {
    void ShowMessage(int seat, const std::string& text) override {
      shown.push_back(std::to_string(seat) + text);
    }
    void ShowEmoji(int seat, int emoji) override {
      shown.push_back(std::to_string(seat) + "#" + std::to_string(emoji));
    }
    std::vector<std::string> shown;
  } chat;
  OnlineBench b;
  b.people.rolls = false;
  b.Open("A", {"A", "B"});
  b.game->SetChat(&chat);
  b.ch.Deliver(2, kEventChatText, "hi;there;Bee|B");
  b.ch.Deliver(2, kEventChatEmoji, "99;B");
  b.ch.Deliver(2, kEventChatText, "fake;Me|A");  // not member 2's seat
  b.ch.Deliver(2, kEventChatEmoji, "x;B");
  EXPECT_EQ(chat.shown, (std::vector<std::string>{"1hi;there", "1#99"}));
}

TEST(OnlinePaths, MasterHandsOnAGoneMembersTurnWithAMissUntilItLoses) {
  // A computer seat still plays beside this device: the table goes on without B.
  OnlineBench b;
  b.Open("A", {"A", "B", "_BOT0"}, 1, [](LudoConfig& c) { c.firstPlayerInGame = 1; });
  ASSERT_EQ(b.game->GetCurrentPlayerIndex(), 1);
  b.ch.Leave(2);
  EXPECT_TRUE(b.game->SeatMemberGone(1));
  EXPECT_FALSE(b.game->Halted());
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.game->Halted(); }, platform::Seconds(600)));
  EXPECT_EQ(b.Count("missed 1"), 3);
  EXPECT_EQ(b.Count("missed 0"), 0);
  EXPECT_EQ(b.game->Result()->why, EndWhy::kSkips);
  EXPECT_EQ(b.game->Result()->places.back(), 1);
  const auto handovers = b.ch.Payloads(kEventNextPlayerTurn);
  EXPECT_EQ(std::count(handovers.begin(), handovers.end(), "1;3"), 3);
}

// A table that cannot go on is decided when the member leaves: the seats still played
// first, the leavers after them, the latest leaver above the earlier ones.
TEST(OnlinePaths, WhenTooFewSeatsAreLeftTheLeaversLoseAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    std::vector<int> leave;  // members, in order
    bool ends;
    std::vector<int> places;
  };
  const Case cases[] = {
      {"the one opponent leaves", {"A", "B"}, {2}, true, {0, 1}},
      {"two of four leave, one stays", {"A", "B", "C", "D"}, {2, 4, 3}, true, {0, 2, 3, 1}},
      {"one of four leaves", {"A", "B", "C", "D"}, {3}, false, {}},
      {"a computer seat plays on", {"A", "B", "_BOT0"}, {2}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnlineBench b;
    b.people.rolls = false;  // nothing plays: the end is the leaves' alone
    b.Open("A", c.ids);
    ASSERT_TRUE(b.game->AllPlayersReady());
    for (const int m : c.leave) b.ch.Leave(m);
    ASSERT_EQ(b.game->Result().has_value(), c.ends);
    if (!c.ends) continue;
    EXPECT_EQ(b.game->Result()->why, EndWhy::kLeft);
    EXPECT_EQ(b.game->Result()->places, c.places);
    EXPECT_TRUE(b.game->Result()->localWon);
    EXPECT_EQ(b.money.wins.size(), 1u);
    EXPECT_EQ(b.money.histories, 1);
  }
}

// The leaver's winning move was sent before it left: it is played first, and wins.
TEST(OnlinePaths, AWinningMoveSentBeforeTheLeaveStillWins) {
  OnlineBench b;
  b.Open("A", {"A", "B"}, 1, [](LudoConfig& c) {
    c.mode = MyGameMode::Quick;
    c.firstPlayerInGame = 1;
  });
  b.T().seats[1].canEnterHome = true;
  b.Put(1, 0, 53);
  b.ch.Deliver(2, kEventDiceRoll, "3;1");
  b.ch.Deliver(2, kEventPawnMove, "0;1;3");
  b.ch.Leave(2);
  EXPECT_FALSE(b.game->Halted()) << "the roll still plays";
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.game->Halted(); }, platform::Seconds(60)));
  EXPECT_EQ(b.game->Result()->why, EndWhy::kPawns);
  EXPECT_EQ(b.game->Result()->places, (std::vector<int>{1, 0}));
  EXPECT_TRUE(b.money.wins.empty());
}

TEST(OnlinePaths, MastersHandOverIsTakenOnlyForAGoneSeat) {
  OnlineBench b;
  b.Open("C", {"A", "B", "C"});
  b.ch.Deliver(1, kEventNextPlayerTurn, "0;0");
  ASSERT_EQ(b.game->GetCurrentPlayerIndex(), 1);
  b.ch.Deliver(1, kEventNextPlayerTurn, "1;3");  // B is still here
  EXPECT_EQ(b.log.Last(), "turn 1");
  b.ch.Leave(2);
  b.ch.Deliver(1, kEventNextPlayerTurn, "1;3");
  EXPECT_EQ(b.log.lines.back(), "turn 2");
  EXPECT_TRUE(b.log.Has("missed 1 1"));
}

TEST(OnlinePaths, ComputerRollsFromTheMasterApplyInOrder) {
  OnlineBench b;
  b.Open("B", {"A", "B", "_BOT0"}, 1, [](LudoConfig& c) { c.firstPlayerInGame = 2; });
  ASSERT_TRUE(b.game->State().seats[2].isBot);
  b.ch.DeliverCall(3, "SyncBotRoll", "4;2");  // not the master
  b.ch.DeliverCall(1, "SyncBotRoll", "6;2");
  b.ch.DeliverCall(1, "SyncBotRoll", "3;2");  // arrives while the six still plays
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.log.Last() == "turn 0"; }, platform::Seconds(60)));
  ASSERT_EQ(b.log.lines.size(), 8u);
  EXPECT_EQ(b.log.lines[2], "roll 2 6");
  EXPECT_EQ(b.log.lines[3].rfind("move 2 ", 0), 0u);
  EXPECT_EQ(b.log.lines[4], "roll 2 3");
  EXPECT_EQ(b.log.lines[5].rfind("move 2 ", 0), 0u);
  EXPECT_EQ(b.log.lines[6], "pass 2 moved");
  EXPECT_EQ(b.game->BotScore(), 9);
}

TEST(OnlinePaths, NewMasterSendsTheComputerRollTheOldOneDidNot) {
  OnlineBench b;
  b.Open("B", {"A", "B", "_BOT0"}, 1, [](LudoConfig& c) { c.firstPlayerInGame = 2; });
  b.loop.AdvanceBy(platform::Seconds(6));  // the roll is due; the master sent nothing
  EXPECT_EQ(b.Count("roll"), 0);
  EXPECT_EQ(b.ch.CountSent(0, "SyncBotRoll"), 0);
  b.ch.Leave(1);
  b.ch.SwitchMaster(2);
  EXPECT_EQ(b.ch.CountSent(0, "SyncBotRoll"), 1);
  EXPECT_EQ(b.Count("roll 2"), 1);
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.log.Last() == "turn 0"; }, platform::Seconds(60)));
}

TEST(OnlinePaths, NewMasterSendsNoComputerRollThatWasPlayedAlready) {
  // B's device; A is the master; the computer seat "_BOT0" (seat 2) plays first. With
  // this room seed B's own roll delay is still pending after the roll, which came
  // from A first, has been played and the turn is still on.
  test::DeviceRig d;
  d.OpenBesideMaster("3", {"A", "_BOT0", ""}, {"Ay", "Robo", ""}, {{1, "Ay|A"}, {2, "Bee|B"}},
                     "_BOT0|Robo", [](LudoConfig& c) { c.firstPlayerInGame = 2; });
  ASSERT_EQ(d.game->GetCurrentPlayerIndex(), 2);

  d.ch.DeliverCall(1, "SyncBotRoll", "3;2");
  ASSERT_EQ(d.Count("roll 2 3"), 1);
  d.ch.Leave(1);
  d.ch.SwitchMaster(2);
  d.loop.AdvanceBy(platform::Seconds(6));
  EXPECT_EQ(d.ch.CountSent(0, "SyncBotRoll"), 0);
  EXPECT_EQ(d.Count("roll 2"), 1);
  // The computer's next turn waits for its own roll, which the new master sends once.
  ASSERT_TRUE(test::RunUntil(
      d.loop, [&] { return d.Count("turn 2") == 2; }, platform::Seconds(600)));
  EXPECT_EQ(d.Count("roll 2"), 1);
  ASSERT_TRUE(test::RunUntil(
      d.loop, [&] { return d.Count("roll 2") == 2; }, platform::Seconds(10)));
  EXPECT_EQ(d.ch.CountSent(0, "SyncBotRoll"), 1);
}

TEST(OnlinePaths, PaidTableComputerRollsAFairDieFromTheMaster) {
  OnlineBench b;
  b.Open("A", {"A", "_BOT0"}, 1, [](LudoConfig& c) {
    c.firstPlayerInGame = 1;
    c.payoutCoins = 10;
  });
  EXPECT_EQ(b.money.fees, std::vector<int>{10});
  EXPECT_TRUE(b.game->State().panels[1].computerMark);
  EXPECT_FALSE(b.game->State().panels[0].computerMark);
  b.dice.values = {5};
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.Count("roll") == 1; }, platform::Seconds(10)));
  EXPECT_EQ(b.log.Last(), "roll 1 5");
  EXPECT_EQ(b.ch.sent.back().call, "SyncBotRoll");
  EXPECT_EQ(b.ch.sent.back().payload, "5;1");
}

// Where the service draws the dice, a refused request is asked again (0.5, 1, 2 s) while
// the turn waits for it; after that, or at once when asking again cannot help, the turn
// clock runs and passes the turn. A roll that is on its way is waited for.
TEST(OnlinePaths, ARefusedServiceRollIsAskedAgainThenLeftToTheTurnClock) {
  using match::RollRefusal;
  struct Case {
    RollRefusal why;
    std::vector<double> asked;  // loop times of the requests
    bool passes;                // the turn clock passes the turn
  };
  const Case cases[] = {{RollRefusal::kRetry, {0, 0.5, 1.5, 3.5}, true},
                        {RollRefusal::kFinal, {0}, true},
                        {RollRefusal::kOnItsWay, {0}, false}};
  for (const Case& c : cases) {
    OnlineBench b;
    b.people.rolls = false;
    b.ch.serviceDice = true;
    b.Open("A", {"A", "B"}, 1, [](LudoConfig& cfg) { cfg.payoutCoins = 10; });
    const auto start = b.loop.Now();
    std::vector<double> asked;
    ASSERT_TRUE(b.game->RollDice());
    for (int i = 0; i < 10 && asked.size() < b.ch.rollsAsked.size(); ++i) {
      asked.push_back(platform::ToSeconds(b.loop.Now() - start));
      b.ch.RefuseRoll(c.why);
      b.loop.RunNext();
    }
    EXPECT_EQ(asked, c.asked);
    const std::vector<std::pair<int, bool>> ownSeat(c.asked.size(), {0, false});
    EXPECT_EQ(b.ch.rollsAsked, ownSeat);
    b.loop.AdvanceBy(platform::Seconds(25));
    EXPECT_EQ(b.log.Has("pass 0 clock"), c.passes) << b.log.Last();
    EXPECT_EQ(b.ch.CountSent(kEventNextPlayerTurn), c.passes ? 1 : 0);
    EXPECT_EQ(b.Count("roll"), 0);
  }
}

TEST(OnlinePaths, AFinishEndsTheGameOnceWhateverComesAfter) {
  OnlineBench b;
  b.people.taps = false;
  b.Open("A", {"A", "B"}, 1, [](LudoConfig& c) { c.mode = MyGameMode::Quick; });
  auto& t = b.game->EditState();
  t.seats[0].canEnterHome = true;
  t.AddInstantly(t.Pawn(0, 1), 53);
  b.dice.values = {3};
  ASSERT_TRUE(b.game->RollDice());
  b.loop.AdvanceBy(kDiceRollTime);
  ASSERT_TRUE(b.game->TapPawn(0, 1));
  b.loop.AdvanceBy(platform::Seconds(1));
  ASSERT_TRUE(b.game->Halted());
  EXPECT_EQ(b.ch.sent.back().code, kEventFinishedGame);
  EXPECT_EQ(b.ch.sent.back().payload, "A");
  b.ch.Deliver(1, kEventFinishedGame, "A");
  b.ch.DeliverCall(1, "SynClock", "0;1");
  b.loop.AdvanceBy(platform::Seconds(30));
  EXPECT_EQ(b.log.ends, 1);
  EXPECT_EQ(b.people.results, 1);
  EXPECT_EQ(b.log.Last(), "end pawns 0 1");
}

TEST(OnlinePaths, GameClockEndsEveryDeviceAtTheNamedTurn) {
  OnlineBench b;
  b.people.rolls = false;
  b.Open("B", {"A", "B"}, 1, [](LudoConfig& c) { c.variant = LudoVariant::kTimer; });
  b.ch.DeliverCall(2, "SynClock", "0;2");  // not from the master
  b.ch.DeliverCall(1, "SynClock", "25");
  EXPECT_EQ(b.game->GameClock(), 25);
  b.ch.DeliverCall(1, "SynClock", "0;3");
  b.ch.Deliver(1, kEventNextPlayerTurn, "0;1");  // A passes; B's turn is turn 2
  EXPECT_EQ(b.log.Last(), "turn 1");
  ASSERT_TRUE(b.game->RollDice());
  b.loop.AdvanceBy(platform::Seconds(3));
  // B handed on and reached the end turn: the end waits for B's hand-over to come back
  // from the table, which puts it after whatever it relayed first.
  EXPECT_EQ(b.log.Last(), "pass 1 moved");
  ASSERT_EQ(b.ch.Payloads(kEventNextPlayerTurn).size(), 1u);
  b.ch.Deliver(2, kEventNextPlayerTurn, b.ch.Payloads(kEventNextPlayerTurn).front());
  EXPECT_EQ(b.log.Last(), "end clock 1 0");  // B moved once: the higher score
  EXPECT_EQ(b.game->TurnsTaken(), 2);
}

// The table never relays the hand-over back (the connection went): the end does not
// wait for it for ever.
TEST(OnlinePaths, AnEndAfterTheOwnHandOverIsDecidedEvenWithoutItsCopyBack) {
  OnlineBench b;
  b.people.rolls = false;
  b.Open("B", {"A", "B"}, 1, [](LudoConfig& c) { c.variant = LudoVariant::kTimer; });
  b.ch.DeliverCall(1, "SynClock", "0;3");
  b.ch.Deliver(1, kEventNextPlayerTurn, "0;1");
  ASSERT_TRUE(b.game->RollDice());
  b.loop.AdvanceBy(platform::Seconds(3));
  EXPECT_FALSE(b.game->Result().has_value());
  b.loop.AdvanceBy(kEndEchoWait);
  EXPECT_EQ(b.log.Last(), "end clock 1 0");
}

TEST(OnlinePaths, MasterKeepsTheOthersGameClockInStep) {
  OnlineBench b;
  b.people.rolls = false;
  b.Open("A", {"A", "B"}, 1, [](LudoConfig& c) { c.variant = LudoVariant::kTimer; });
  b.loop.AdvanceBy(platform::Seconds(10.5));
  EXPECT_EQ(b.game->GameClock(), 290);
  EXPECT_EQ(b.ch.Payloads(0, "SynClock"), (std::vector<std::string>{"295", "290"}));
}

}  // namespace
}  // namespace ludo
