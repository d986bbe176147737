// Places at the end: finishers, then seats still played by score, then the seat that lost
// by missed turns, then the seats whose members left, the latest leaver first.
#include <gtest/gtest.h>

#include <memory>

#include "ludo/ludo_ranking.h"

namespace ludo {
namespace {

TEST(Ranking, LeaversRankAfterEverySeatStillPlayedLatestFirst) {
  struct Case {
    const char* what;
    std::vector<int> first;
    int last;
    std::vector<int> gone;  // in the order they went
    std::vector<int> places;
  };
  // Scores by seat: 10, 40, 30, 20.
  const Case cases[] = {
      {"by score", {}, -1, {}, {1, 2, 3, 0}},
      {"the top scorer left", {}, -1, {1}, {2, 3, 0, 1}},
      {"two left, the later one ranks higher", {}, -1, {2, 1}, {3, 0, 1, 2}},
      {"a finisher keeps its place though it left after", {1}, -1, {1, 2}, {1, 3, 0, 2}},
      {"missed turns: after the seats still played", {}, 2, {1}, {3, 0, 2, 1}},
      {"missed turns of a leaver: among the leavers", {}, 1, {3, 1}, {2, 0, 1, 3}},
  };
  std::vector<PlayerObject> seats;
  for (const char* id : {"A", "B", "C", "D"}) seats.emplace_back(id, id);
  LudoTableState table(std::move(seats), LudoBoard::AssignSlots(4, 0, true), MyGameMode::Classic);
  const int scores[] = {10, 40, 30, 20};
  for (int s = 0; s < 4; ++s) table.panels[s].Score = scores[s];
  for (const Case& c : cases)
    EXPECT_EQ(LudoRanking::OrderByScore(table, c.first, c.last, c.gone), c.places) << c.what;
}

}  // namespace
}  // namespace ludo
