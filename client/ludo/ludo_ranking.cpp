// Places by score.
#include "ludo/ludo_ranking.h"

#include <algorithm>

namespace ludo {

std::vector<int> LudoRanking::OrderByScore(const LudoTableState& table,
                                           const std::vector<int>& first, int last,
                                           const std::vector<int>& gone) {
  auto in = [](const std::vector<int>& v, int s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  std::vector<int> places = first;
  std::vector<int> rest;
  // Seats in gone are held back here whatever their score, and seats in first already have their
  // place.
  for (int s = 0; s < table.SeatCount(); ++s)
    if (s != last && !in(first, s) && !in(gone, s)) rest.push_back(s);
  // Equal scores keep the ascending seat order of rest: scores 30, 50, 30 give seats 1, 0, 2.
  std::stable_sort(rest.begin(), rest.end(), [&table](int a, int b) {
    return table.panels[a].Score > table.panels[b].Score;
  });
  places.insert(places.end(), rest.begin(), rest.end());
  // A last seat that is also in gone is left to the loop below.
  if (last >= 0 && !in(first, last) && !in(gone, last)) places.push_back(last);
  // A repeated seat counts by its latest entry: {2, 0, 2} gives 2, then 0.
  for (auto s = gone.rbegin(); s != gone.rend(); ++s)
    if (*s >= 0 && *s < table.SeatCount() && !in(first, *s) && !in(places, *s))
      places.push_back(*s);
  return places;
}

}  // namespace ludo
