// The table messages: each formats to the payload other devices read and parses back
// to the same value; a payload that is not a well-formed message is refused.
#include <gtest/gtest.h>

#include <string>

#include "ludo/ludo_messages.h"

namespace ludo {
namespace {

TEST(TableMessages, EachFormatsToItsPayloadAndParsesBack) {
  // A message without fields still has a payload.
  EXPECT_EQ(ReadyToPlayMessage{}.Format(), "0");
  EXPECT_EQ((DiceRollMessage{6, 2}.Format()), "6;2");
  // The fields are pawn, seat and value. Three different numbers make a swapped pair show up, both
  // here and in the parse below.
  EXPECT_EQ((PawnMoveMessage{3, 1, 5}.Format()), "3;1;5");
  // The reason travels as its number, 3 for kClock, so the order of the enum is part of what
  // devices exchange.
  EXPECT_EQ((NextPlayerTurnMessage{2, PassWhy::kClock}.Format()), "2;3");
  EXPECT_EQ((ChatTextMessage{"hi;there", "Bee|B"}.Format()), "hi;there;Bee|B");
  EXPECT_EQ((ChatEmojiMessage{99, "B"}.Format()), "99;B");
  EXPECT_EQ(FinishedGameMessage{"A1"}.Format(), "A1");
  EXPECT_EQ((SyncNamesCall{{{"_BOT0", "Turbo"}, {"_BOT2", "Nitro"}}}.Format()),
            "_BOT0|Turbo;_BOT2|Nitro");
  EXPECT_EQ((SyncBotRollCall{4, 2}.Format()), "4;2");
  // Without an end turn the payload is the clock value alone, with no trailing separator.
  EXPECT_EQ((SynClockCall{25, std::nullopt}.Format()), "25");
  EXPECT_EQ((SynClockCall{0, 41}.Format()), "0;41");

  const auto roll = DiceRollMessage::Parse("6;2");
  // The asserts stop the test before an empty result is read.
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->value, 6);
  EXPECT_EQ(roll->seat, 2);
  const auto move = PawnMoveMessage::Parse("3;1;5");
  ASSERT_TRUE(move);
  EXPECT_EQ(move->pawn, 3);
  EXPECT_EQ(move->seat, 1);
  EXPECT_EQ(move->value, 5);
  // A bare hand-over is one after a move.
  EXPECT_EQ(NextPlayerTurnMessage::Parse("1")->why, PassWhy::kMoved);
  EXPECT_EQ(NextPlayerTurnMessage::Parse("1;2")->why, PassWhy::kThreeSixes);
  // A chat text may hold ";": the sender follows the last one.
  const auto chat = ChatTextMessage::Parse("hi;there;Bee|B");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->text, "hi;there");
  EXPECT_EQ(chat->nickname, "Bee|B");
  EXPECT_EQ(ChatEmojiMessage::Parse("99;B")->emoji, 99);
  // Entries are split at the semicolons and each one at its first bar. The entry without a bar is
  // dropped and the rest are kept, and a later bar stays in the name.
  const auto names = SyncNamesCall::Parse("_BOT0|Turbo;junk;_BOT2|Ni|tro");
  ASSERT_EQ(names.seats.size(), 2u);
  EXPECT_EQ(names.seats[1].second, "Ni|tro");
  // The seat is optional here, while a DiceRollMessage without one is refused.
  EXPECT_FALSE(SyncBotRollCall::Parse("4")->seat);
  EXPECT_EQ(SyncBotRollCall::Parse("4;2")->seat, 2);
  EXPECT_FALSE(SynClockCall::Parse("25")->Ended());
  EXPECT_EQ(SynClockCall::Parse("0;41")->endTurn, 41);
  // A clock at 0 has ended whether or not the payload names the end turn.
  EXPECT_TRUE(SynClockCall::Parse("0")->Ended());
}

TEST(TableMessages, BadPayloadsAreRefused) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below must capture nothing. They hide the different
    // message types behind one yes or no.
    bool (*parses)(const std::string&);
    const char* payload;
  };
  const auto roll = [](const std::string& p) { return DiceRollMessage::Parse(p).has_value(); };
  const auto move = [](const std::string& p) { return PawnMoveMessage::Parse(p).has_value(); };
  const auto pass = [](const std::string& p) {
    return NextPlayerTurnMessage::Parse(p).has_value();
  };
  const auto chat = [](const std::string& p) { return ChatTextMessage::Parse(p).has_value(); };
  const auto emoji = [](const std::string& p) { return ChatEmojiMessage::Parse(p).has_value(); };
  const auto bot = [](const std::string& p) { return SyncBotRollCall::Parse(p).has_value(); };
  const auto clock = [](const std::string& p) { return SynClockCall::Parse(p).has_value(); };
  // Numbers are read strictly: a plus sign, a space or a word refuses the payload. Ranges are
  // checked too, with dice from 1 to 6, pawns up to 3 and reasons up to 3, so each bad value sits
  // just outside its range.
  const Case cases[] = {
      {"roll: empty", roll, ""},
      {"roll: no seat", roll, "3"},
      {"roll: not a number", roll, "x;0"},
      {"roll: seven", roll, "7;0"},
      {"roll: zero", roll, "0;0"},
      {"roll: sign", roll, "+3;0"},
      {"roll: space", roll, "3 ;0"},
      {"move: two fields", move, "0;0"},
      {"move: pawn 4", move, "4;0;3"},
      {"move: pawn -1", move, "-1;0;3"},
      {"move: value not a number", move, "0;0;three"},
      {"hand-over: empty", pass, ""},
      {"hand-over: unknown reason", pass, "0;4"},
      {"hand-over: negative reason", pass, "0;-1"},
      {"chat: no sender", chat, "hello"},
      {"emoji: no sender", emoji, "3"},
      {"emoji: not a number", emoji, "x;B"},
      {"emoji: negative", emoji, "-1;B"},
      {"computer roll: seven", bot, "7;1"},
      {"computer roll: empty", bot, ""},
      {"clock: not a number", clock, "soon"},
      {"clock: empty", clock, ""},
  };
  // The case's text is printed on failure, since the payloads alone look much alike.
  for (const auto& c : cases) EXPECT_FALSE(c.parses(c.payload)) << c.what;
  // Fields after the ones a message has are not read.
  EXPECT_TRUE(roll("3;0;extra"));
}

}  // namespace
}  // namespace ludo
