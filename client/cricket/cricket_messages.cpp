/*
 * Turns the table's named calls into typed messages and back. Parsing first picks the call by name
 * and with it the exact field count, then splits the payload, then checks each value's range; the
 * first failure gives nullopt. Formatting is the reverse step but checks no ranges, so callers
 * must fill in a valid message.
 */
#include "cricket/cricket_messages.h"

#include <vector>

namespace cricket {
namespace {

constexpr std::size_t kMaxPayload = 32;
constexpr int kMaxBall = 64;  // two innings of six balls, with room to spare

// Decimal fields without sign or spaces, each at most 4 digits.
std::optional<std::vector<int>> Fields(std::string_view text) {
  // The length is capped before any splitting, so an oversized payload costs no allocation.
  if (text.size() > kMaxPayload) return std::nullopt;
  std::vector<int> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    const std::string_view f =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty field refuses the whole text: "", "3;;4" and a trailing separator as in "7;3;" all
    // end here. The 4-digit limit keeps v at 9999 or less, so the sum below cannot overflow.
    if (f.empty() || f.size() > 4) return std::nullopt;
    int v = 0;
    for (char c : f) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    out.push_back(v);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string_view CallName(CricketCall call) {
  switch (call) {
    case CricketCall::kStartGameForAll:
      return "StartGameForAll";
    case CricketCall::kNextBall:
      return "RPC_NextBall";
    case CricketCall::kReceiveData:
      return "ReceiveData";
    case CricketCall::kShowResult:
      return "RPC_ShowResult";
  }
  return "";
}

std::optional<CricketMessage> ParseCricketMessage(const match::TableMessage& msg) {
  if (msg.code != 0) return std::nullopt;
  CricketMessage m;
  std::size_t want = 0;
  if (msg.call == CallName(CricketCall::kStartGameForAll)) {
    m.call = CricketCall::kStartGameForAll;
    want = 1;
  } else if (msg.call == CallName(CricketCall::kNextBall)) {
    m.call = CricketCall::kNextBall;
    want = 1;
  } else if (msg.call == CallName(CricketCall::kReceiveData)) {
    m.call = CricketCall::kReceiveData;
    want = 2;
  } else if (msg.call == CallName(CricketCall::kShowResult)) {
    m.call = CricketCall::kShowResult;
    want = 3;
  } else {
    return std::nullopt;
  }
  const auto f = Fields(msg.payload);
  // The count must match exactly, which also makes the indexing below valid: "7;4;0" fits
  // RPC_ShowResult, while "7;4" does not.
  if (!f || f->size() != want) return std::nullopt;
  const std::vector<int>& v = *f;
  switch (m.call) {
    case CricketCall::kStartGameForAll:
      // Fields yields no negative values, so only the upper bound needs a test. This case returns
      // at once because a toss has no ball and would fail the ball check at the end.
      if (v[0] > 1) return std::nullopt;
      m.seat = v[0];
      return m;
    case CricketCall::kNextBall:
      m.ball = v[0];
      break;
    case CricketCall::kReceiveData:
      m.ball = v[0];
      m.number = v[1];
      // A person's number cannot be 0, whereas a result below may carry 0 for a seat that chose
      // nothing.
      if (m.number < 1 || m.number > 6) return std::nullopt;
      break;
    case CricketCall::kShowResult:
      m.ball = v[0];
      m.numbers = {v[1], v[2]};
      if (m.numbers[0] > 6 || m.numbers[1] > 6) return std::nullopt;
      break;
  }
  if (m.ball < 1 || m.ball > kMaxBall) return std::nullopt;
  return m;
}

std::string FormatPayload(const CricketMessage& m) {
  switch (m.call) {
    case CricketCall::kStartGameForAll:
      return std::to_string(m.seat);
    case CricketCall::kNextBall:
      return std::to_string(m.ball);
    case CricketCall::kReceiveData:
      return std::to_string(m.ball) + ";" + std::to_string(m.number);
    case CricketCall::kShowResult:
      return std::to_string(m.ball) + ";" + std::to_string(m.numbers[0]) + ";" +
             std::to_string(m.numbers[1]);
  }
  return "";
}

}  // namespace cricket
