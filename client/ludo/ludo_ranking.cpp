// Places by score.
#include "ludo/ludo_ranking.h"

#include <algorithm>

namespace ludo {

std::vector<int> LudoRanking::OrderByScore(const LudoTableState& table,
                                           const std::vector<int>& first, int last) {
  std::vector<int> places = first;
  std::vector<int> rest;
  for (int s = 0; s < table.SeatCount(); ++s)
    if (s != last && std::find(first.begin(), first.end(), s) == first.end()) rest.push_back(s);
  std::stable_sort(rest.begin(), rest.end(), [&table](int a, int b) {
    return table.panels[a].Score > table.panels[b].Score;
  });
  places.insert(places.end(), rest.begin(), rest.end());
  if (last >= 0) places.push_back(last);
  return places;
}

}  // namespace ludo
