// The named calls of a hand-cricket table, one typed form with one parse and one
// format. Payloads are decimal integers joined by ";":
//
//   "StartGameForAll"  seat               the toss: the seat that bats first (master, to all)
//   "RPC_NextBall"     ball               opens game ball `ball` (master, to all)
//   "ReceiveData"      ball;number        a person's number for that ball (to the master)
//   "RPC_ShowResult"   ball;n0;n1         closes the ball with both seats' numbers (master, to all)
//
// Balls are numbered over the whole game from 1, so a call for another ball is
// recognised and ignored. Parse refuses anything else: an unknown call, a room event,
// extra or missing fields, signs, spaces, values out of range.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "match/table_channel.h"

namespace cricket {

enum class CricketCall { kStartGameForAll, kNextBall, kReceiveData, kShowResult };

struct CricketMessage {
  CricketCall call = CricketCall::kNextBall;
  int seat = 0;                  // kStartGameForAll
  int ball = 0;                  // every other call
  int number = 0;                // kReceiveData: 1 to 6
  std::array<int, 2> numbers{};  // kShowResult: 0 to 6 by seat
};

std::string_view CallName(CricketCall call);
std::optional<CricketMessage> ParseCricketMessage(const match::TableMessage& msg);
std::string FormatPayload(const CricketMessage& msg);

}  // namespace cricket
