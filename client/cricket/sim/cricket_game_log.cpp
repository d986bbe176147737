/*
 * Turns the steps of a game into JSON lines. Each callback builds only the inner fields, and Write
 * adds the game number, the braces and the newline, then counts the line.
 */
#include "cricket/sim/cricket_game_log.h"

#include <string>

namespace cricket {

void CricketGameLog::Write(const std::string& body) {
  *out_ << "{\"g\":" << game_ << ',' << body << "}\n";
  ++lines_;
}

void CricketGameLog::OnToss(int battingSeat) {
  Write("\"e\":\"toss\",\"bat\":" + std::to_string(battingSeat));
}

void CricketGameLog::OnBall(const BallOutcome& o) {
  std::string s = "\"e\":\"ball\",\"i\":" + std::to_string(o.innings) +
                  ",\"n\":" + std::to_string(o.ball) + ",\"bat\":" + std::to_string(o.bat) +
                  ",\"bowl\":" + std::to_string(o.bowl);
  // A wicket writes "out" in place of "runs", so a line carries one or the other.
  s += o.out ? std::string(",\"out\":true") : ",\"runs\":" + std::to_string(o.runs);
  Write(s);
}

void CricketGameLog::OnEnd(const CricketResult& r) {
  // The reason is inserted without escaping, so its text must hold no quotes or backslashes.
  Write("\"e\":\"end\",\"why\":\"" + std::string(EndWhyText(r.why)) + "\",\"totals\":[" +
        std::to_string(r.totals[0]) + "," + std::to_string(r.totals[1]) +
        "],\"winner\":" + std::to_string(r.winner));
}

}  // namespace cricket
