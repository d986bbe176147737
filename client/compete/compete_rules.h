// The competition screens' rules, apart from their screens: the rows a list answer
// makes, the labels, the challenge form's checks, countdown texts, fill bars, prize
// ranges, the league play controls and the leaderboard's stock pictures.
//
// Everything here is a plain function of its inputs, so each rule is tested on its
// own with a table of cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "platform/json_reader.h"

namespace compete {

// One contest of "ludobidlist". `seats` comes from the contest's own "game_type"
// ("1": two seats, anything else: four), never from the filter that listed it.
struct ContestRow {
  std::string id;     // the contest's "id" (the room's "tr"; empty when the answer has none)
  std::string label;  // "1 VS 3 Players", or "4 Players" on the timer screen
  core::Rupees entry = 0;
  core::Rupees first = 0;
  core::Rupees second = 0;
  int seats = 2;
  std::string gameType;  // "1" or "3" as sent
};

// The rows of a contest answer, in order. An entry whose fee or prizes are not whole
// numbers ends the list there; a missing list is an empty one.
std::vector<ContestRow> ContestRows(const platform::Json& answer, bool timerScreen);

// One open challenge, or one of the player's that someone accepted.
struct ChallengeRow {
  std::int64_t id = 0;
  std::string status;  // "0" open, "1" accepted
  core::Rupees entry = 0;
  core::Rupees prize = 0;
  std::string owner;     // "room_owner_id"
  std::string opponent;  // "opoonent_id"
  std::string mode;      // "game_mode"
  std::string room;      // "room_id"
};
// The challenges of an answer, in order; building stops at an entry whose id, fee or
// prize is not a whole number.
std::vector<ChallengeRow> ChallengeRows(const platform::Json& answer);

// The challenge form's fee: digits only, fitting a 32-bit whole number (a 12-digit fee
// does not); nullopt otherwise.
std::optional<core::Rupees> ParseFee(std::string_view text);

// The challenge form's checks in their order; the message of the first that fails,
// empty when all pass. A fee that is no number gets no message: nothing is posted.
struct ChallengeCheck {
  bool post = false;
  std::string message;
};
ChallengeCheck CheckChallenge(std::string_view feeText, std::string_view mode,
                              core::Rupees balance);

// The countdown's text for `left` whole seconds: "Started" at or below zero, else
// "01 days 05 min 09 secs" (parts above zero only).
std::string CountdownText(std::int64_t left);

// A fill bar in whole per cent, 0 for no capacity and within 0 to 100. The
// tournament's is cut toward zero, the league's rounded up.
int FillBar(std::int64_t joined, std::int64_t capacity, bool roundUp);

// "Rank 1", or "Rank 4 To 10".
std::string PrizeRange(std::string_view from, std::string_view to);

// What the own leaderboard row allows: a first game, another one, or none.
struct PlayControls {
  bool play = false;       // PlayButton
  bool playAgain = false;  // PlayAgainButton
  bool firstGame = false;
};
// `status` 1 is a running league.
PlayControls LeaguePlayControls(int status, std::int64_t chancesUsed, std::int64_t totalChances);

// The stock picture of a leaderboard entry without a photo: the first of `count`;
// -1 (keep the row template's) when there are none.
int StockPictureIndex(std::size_t count);

// The challenge ids already announced, kept as one text ("12,40"): a later answer
// announces each acceptance once, also after the screen or the app opened again.
std::vector<std::int64_t> ParseIdList(std::string_view text);
std::string IdListText(const std::vector<std::int64_t>& ids);

}  // namespace compete
