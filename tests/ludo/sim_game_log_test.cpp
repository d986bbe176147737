// The game log's lines: exact text, key order and escaping, since devices' logs are
// compared byte for byte and other tools read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"

namespace ludo {
namespace {

TEST(GameLog, LinesHaveTheFixedShape) {
  std::ostringstream out;
  LudoGameLog log(out, 7);
  // The number given here is the one the next start will take, so until a start comes the lines
  // carry one less: 3 - 1 = 2. The 7 passed to the constructor no longer shows.
  log.SetNextGame(3);
  // No start line here: the lines below carry the current game number (2 before a start).
  log.OnRoll(1, 6);
  LudoMoveRecord move;
  move.seat = 1;
  move.pawn = 2;
  move.value = 4;
  move.from = 10;
  move.to = 12;
  move.joint = true;
  // Pawn 3 is put before pawn 1 on purpose: the expected line keeps the order of the list, so a
  // log that sorted captures would fail.
  move.captures = {{0, 3}, {0, 1}};
  log.OnMove(move);
  // The pawn, joint and captures fields stay at their defaults, and the expected line still spells
  // them out as 0, false and []. A key is not dropped because its value is empty.
  LudoMoveRecord enter;
  enter.seat = 0;
  enter.value = 6;
  enter.from = -1;
  enter.to = 0;
  enter.home = false;
  log.OnMove(enter);
  log.OnPass(1, PassWhy::kThreeSixes);
  log.OnTurn(0);
  log.OnMissed(0, 2);
  log.OnLeft(0);
  log.OnDiceSeed("00ff");
  LudoResult result;
  result.why = EndWhy::kStalled;
  result.places = {1, 0};
  // Two seats are placed but four scores are written, zeros included.
  result.scores = {12, 80, 0, 0};
  log.OnEnd(result);
  EXPECT_EQ(
      out.str(),
      "{\"e\":\"roll\",\"game\":2,\"seat\":1,\"value\":6}\n"
      "{\"e\":\"move\",\"game\":2,\"seat\":1,\"pawn\":2,\"value\":4,\"from\":10,\"to\":12,"
      "\"joint\":true,"
      "\"captures\":[{\"seat\":0,\"pawn\":3},{\"seat\":0,\"pawn\":1}],\"home\":false}\n"
      "{\"e\":\"move\",\"game\":2,\"seat\":0,\"pawn\":0,\"value\":6,\"from\":-1,\"to\":0,\"joint\":"
      "false,"
      "\"captures\":[],\"home\":false}\n"
      "{\"e\":\"pass\",\"game\":2,\"seat\":1,\"why\":\"threesixes\"}\n"
      "{\"e\":\"turn\",\"game\":2,\"seat\":0}\n"
      "{\"e\":\"missed\",\"game\":2,\"seat\":0,\"count\":2}\n"
      "{\"e\":\"left\",\"game\":2,\"seat\":0}\n"
      "{\"e\":\"seed\",\"game\":2,\"seed\":\"00ff\"}\n"
      "{\"e\":\"end\",\"game\":2,\"why\":\"stalled\",\"places\":[1,0],\"scores\":[12,80,0,0]}\n");
  // One line for each event call: a roll, two moves, a pass, a turn, a missed, a left, a seed and
  // an end.
  EXPECT_EQ(log.Lines(), 9u);
}

// A paid table's room line comes right after its start line, for that game only.
TEST(GameLog, TheRoomLineFollowsTheStartOfItsGame) {
  std::ostringstream out;
  LudoGameLog log(out);
  // One log serves both games, while the room is set for the first alone; a room kept past its
  // game would show up as a second room line.
  for (int game = 1; game <= 2; ++game) {
    SimTable table(SimSetup{}, game);
    log.SetNextGame(game);
    // Set before Start, so the log has to hold the room until the start line is out. The quotes in
    // the name also put its escaping to the test.
    if (game == 1) log.SetRoom("table-\"7\"", "ab12");
    table.SetRecorder(0, &log);
    table.Start();
    ASSERT_TRUE(table.Run());
  }
  std::istringstream lines(out.str());
  std::vector<std::string> events;  // the "e" of every line but the board's
  // Each line opens with the six characters {"e":" so the event word starts at index 6 and runs to
  // the next quote: for a roll line that quote is at 10, giving 4 letters.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("{\"e\":\"board\"", 0) != 0)
      events.push_back(line.substr(6, line.find('"', 6) - 6));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "start");
  EXPECT_EQ(events[1], "room");
  EXPECT_EQ(std::count(events.begin(), events.end(), "room"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "start"), 2);
  const std::string room =
      "{\"e\":\"room\",\"game\":1,\"name\":\"table-\\\"7\\\"\",\"diceHash\":\"ab12\"}\n";
  EXPECT_NE(out.str().find(room), std::string::npos);
}

TEST(GameLog, EveryPassAndEndReasonHasItsWord) {
  std::ostringstream out;
  LudoGameLog log(out);
  for (PassWhy why : {PassWhy::kMoved, PassWhy::kNoMove, PassWhy::kThreeSixes, PassWhy::kClock})
    log.OnPass(0, why);
  for (EndWhy why :
       {EndWhy::kPawns, EndWhy::kClock, EndWhy::kTurns, EndWhy::kSkips, EndWhy::kStalled}) {
    LudoResult r;
    r.why = why;
    log.OnEnd(r);
  }
  const std::string text = out.str();
  // The quotes are part of the search, so a word can't match inside a longer one.
  for (const char* word : {"\"moved\"", "\"nomove\"", "\"threesixes\"", "\"clock\"", "\"pawns\"",
                           "\"turns\"", "\"skips\"", "\"stalled\""})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST(GameLog, IdsAreEscaped) {
  EXPECT_EQ(LudoGameLog::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // A newline has a short escape, while the control character 1 has none and takes the four-digit
  // form.
  EXPECT_EQ(LudoGameLog::Quote(std::string("x\ny\x01")), "\"x\\ny\\u0001\"");
  EXPECT_EQ(LudoGameLog::Quote("_BOT0"), "\"_BOT0\"");
}

}  // namespace
}  // namespace ludo
