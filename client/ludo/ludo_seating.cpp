// Seat order, member matching and the leavers.
#include "ludo/ludo_seating.h"

#include <algorithm>

namespace ludo {

LudoSeating LudoSeating::FromConfig(const LudoConfig& config) {
  LudoSeating s;
  s.seats.emplace_back(config.nameMy, config.myId);
  for (int k = 0; k < 3; ++k)
    if (!config.opponentsIDs[k].empty())
      s.seats.emplace_back(config.opponentsNames[k], config.opponentsIDs[k]);
  std::stable_sort(s.seats.begin(), s.seats.end(),
                   [](const PlayerObject& a, const PlayerObject& b) { return a.id < b.id; });
  const bool local = config.Kind() == LudoKind::kLocal;
  for (int i = 0; i < static_cast<int>(s.seats.size()); ++i) {
    if (s.seats[i].id == config.myId) s.myIndex = i;
    if (local) s.seats[i].isBot = false;
  }
  s.gone_.assign(s.seats.size(), false);
  return s;
}

void LudoSeating::MatchMembers(const std::vector<match::TableMember>& members, int localMember) {
  for (auto& seat : seats) {
    if (seat.isBot) continue;
    for (const auto& m : members)
      if (match::IdOfNickname(m.nickname) == seat.id) seat.member = m.number;
  }
  if (localMember >= 0) seats[myIndex].member = localMember;
}

void LudoSeating::MarkGone(int seat) {
  if (seat < 0 || seat >= static_cast<int>(gone_.size()) || gone_[seat]) return;
  gone_[seat] = true;
  goneOrder_.push_back(seat);
}

bool LudoSeating::CannotGoOn() const {
  int played = 0;
  int people = 0;
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (gone_[s]) continue;
    ++played;
    if (!seats[s].isBot) ++people;
  }
  return played < 2 || people == 0;
}

}  // namespace ludo
