// The messages a Ludo table's devices send one another, as typed values.
//
// Each message has one Format (the payload text it travels as) and one Parse; Parse
// is the only reader of a payload and refuses (nullopt) any text that is not a
// well-formed message, so a handler only ever sees values it can check against the
// table. They sit in one file because they are one protocol: a change to one field
// is a change every device of a table must make together.
//
// Payloads are fields joined by ";". Integer fields are plain decimal; fields after
// the ones a message has are ignored (an older or newer sender may add some).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ludo/ludo_types.h"

namespace ludo {

// Room event codes of the game.
inline constexpr int kEventDiceRoll = 50;
inline constexpr int kEventPawnMove = 51;
inline constexpr int kEventPawnRemove = 52;
inline constexpr int kEventNextPlayerTurn = 172;
inline constexpr int kEventChatText = 175;
inline constexpr int kEventChatEmoji = 176;
inline constexpr int kEventFinishedGame = 178;
inline constexpr int kEventReadyToPlay = 179;
// The matchmaking's own codes (private start 171, start with computer seats 173, start
// 174, computer seat 180): they reach the table too (a start sent to all comes back to
// its sender after the game opened), and the table has nothing to do with them.
inline constexpr int kMatchCodes[] = {171, 173, 174, 180};

// Named calls of the game.
inline constexpr const char* kCallSyncNames = "SyncNames";
inline constexpr const char* kCallSyncBotRoll = "SyncBotRoll";
inline constexpr const char* kCallSynClock = "SynClock";

// 179 to all: this device's screen is set up. The payload carries nothing ("0"), so
// there is nothing to parse: the sender is the news.
struct ReadyToPlayMessage {
  std::string Format() const;
};

// 50 to all: "value;seat", a person's roll of 1 to 6.
struct DiceRollMessage {
  int value = 1;
  int seat = 0;
  static std::optional<DiceRollMessage> Parse(std::string_view payload);
  std::string Format() const;
};

// 51 to the others: "pawn;seat;value", the pawn (0 to 3) a person moved with `value`.
struct PawnMoveMessage {
  int pawn = 0;
  int seat = 0;
  int value = 0;
  static std::optional<PawnMoveMessage> Parse(std::string_view payload);
  std::string Format() const;
};

// 172 to the others: "seat;why", the seat hands its turn on; `why` is a PassWhy
// number (kClock carries a missed turn). A bare "seat" is a hand-over after a move.
struct NextPlayerTurnMessage {
  int seat = 0;
  PassWhy why = PassWhy::kMoved;
  static std::optional<NextPlayerTurnMessage> Parse(std::string_view payload);
  std::string Format() const;
};

// 175: "text;name|id". The text may hold ";": the sender is after the last one.
struct ChatTextMessage {
  std::string text;
  std::string nickname;  // "name|id"
  static std::optional<ChatTextMessage> Parse(std::string_view payload);
  std::string Format() const;
};

// 176: "number;id", an emoji number (0 or more) from the player `id`.
struct ChatEmojiMessage {
  int emoji = 0;
  std::string id;
  static std::optional<ChatEmojiMessage> Parse(std::string_view payload);
  std::string Format() const;
};

// 178 to all: "id", the player who brought the last needed pawn home.
struct FinishedGameMessage {
  std::string id;
  static FinishedGameMessage Parse(std::string_view payload);
  std::string Format() const;
};

// "SyncNames" from the master: "id|name;...", the names it chose for the computer
// seats. A field without "|" names nobody and is skipped.
struct SyncNamesCall {
  std::vector<std::pair<std::string, std::string>> seats;  // id, name
  static SyncNamesCall Parse(std::string_view payload);
  std::string Format() const;
};

// "SyncBotRoll" from the master: "value;seat", a computer seat's roll of 1 to 6;
// without the seat it is the current seat's.
struct SyncBotRollCall {
  int value = 1;
  std::optional<int> seat;
  static std::optional<SyncBotRollCall> Parse(std::string_view payload);
  std::string Format() const;
};

// "SynClock" from the master: "seconds" left on the game clock (above 0), or
// "0;turn" when the clock has run out: every device ends the game instead of
// starting that turn. A bare end ("0") ends it instead of the next turn.
struct SynClockCall {
  int seconds = 0;
  std::optional<int> endTurn;
  bool Ended() const { return seconds <= 0; }
  static std::optional<SynClockCall> Parse(std::string_view payload);
  std::string Format() const;
};

}  // namespace ludo
