// Seat order, member matching and the leavers.
#include "ludo/ludo_seating.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/log.h"

namespace ludo {

// Each device starts this list with its own player and then adds the opponents whose id is not
// empty, so the order before the sort differs from device to device.
LudoSeating LudoSeating::FromConfig(const LudoConfig& config) {
  LudoSeating s;
  s.seats.emplace_back(config.nameMy, config.myId);
  for (int k = 0; k < 3; ++k)
    if (!config.opponentsIDs[k].empty())
      s.seats.emplace_back(config.opponentsNames[k], config.opponentsIDs[k]);
  // Seat numbers travel in the messages, so this sort must give the same order everywhere. Ids
  // compare as text: "10" comes before "9".
  std::stable_sort(s.seats.begin(), s.seats.end(),
                   [](const PlayerObject& a, const PlayerObject& b) { return a.id < b.id; });
  const bool local = config.Kind() == LudoKind::kLocal;
  for (int i = 0; i < static_cast<int>(s.seats.size()); ++i) {
    if (s.seats[i].id == config.myId) s.myIndex = i;
    if (local) s.seats[i].isBot = false;
  }
  // CannotGoOn indexes gone_ by seat without a bounds check, so it must stay as long as seats.
  s.gone_.assign(s.seats.size(), false);
  return s;
}

void LudoSeating::MatchMembers(const std::vector<match::TableMember>& members, int localMember) {
  for (auto& seat : seats) {
    if (seat.isBot) continue;
    for (const auto& m : members)
      if (match::IdOfNickname(m.nickname) == seat.id) seat.member = m.number;
  }
  // This runs after the nickname matching so that it overrides whatever that found for this
  // device's seat.
  if (localMember >= 0) seats[myIndex].member = localMember;
}

void LudoSeating::MarkGone(int seat) {
  // A repeated call must not add the seat twice, since goneOrder_ decides how leavers rank.
  if (seat < 0 || seat >= static_cast<int>(gone_.size()) || gone_[seat]) return;
  gone_[seat] = true;
  goneOrder_.push_back(seat);
}

std::optional<std::uint64_t> LudoSeating::RoomSeed(const match::TableChannel& room) {
  const auto seed = room.RoomProperty("seed");
  if (!seed) return std::nullopt;
  std::uint64_t v = 0;
  if (std::from_chars(seed->data(), seed->data() + seed->size(), v).ec == std::errc()) return v;
  platform::Log::Warning("ludo: the room's seed is not a number; using the table seed");
  return std::nullopt;
}

void LudoSeating::ReadSession(const match::TableChannel& room, LudoConfig& config) {
  if (const auto gs = room.RoomProperty("gs")) {
    std::uint64_t v = 0;
    const auto res = std::from_chars(gs->data(), gs->data() + gs->size(), v);
    // The number is parsed only as a check; the room's own text is stored. Empty text, trailing
    // characters or a value too big for 64 bits fail.
    if (res.ec == std::errc() && res.ptr == gs->data() + gs->size())
      config.gameSession = *gs;
    else
      platform::Log::Warning("ludo: the room's game session is not a number");
  }
  if (const auto prize = room.RoomProperty("firstPrize")) {
    int v = 0;
    const auto res = std::from_chars(prize->data(), prize->data() + prize->size(), v);
    // "100.5" parses as 100 but stops at the point, so the end check refuses it; "-5" parses whole
    // and is refused by the sign check.
    if (res.ec == std::errc() && res.ptr == prize->data() + prize->size() && v >= 0) {
      config.sessionPrize = v;
      config.firstplaceprize = v;
    } else {
      platform::Log::Warning("ludo: the room's first prize is not a whole number");
    }
  }
}

// Only the configuration changes here; seats already built by FromConfig keep their names.
void LudoSeating::TakeComputerNames(const SyncNamesCall& names, LudoConfig& config) {
  for (const auto& [id, name] : names.seats)
    for (int k = 0; k < 3; ++k)
      if (config.opponentsIDs[k] == id) config.opponentsNames[k] = name;
}

bool LudoSeating::CannotGoOn() const {
  int played = 0;
  int people = 0;
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (gone_[s]) continue;
    ++played;
    if (!seats[s].isBot) ++people;
  }
  // With two computer seats left and both people gone, played is 2 but people is 0, so the game
  // stops; one person and one computer seat can go on.
  return played < 2 || people == 0;
}

std::vector<int> LudoSeating::PlayedSeatsOf(const std::vector<PlayerObject>& table,
                                            int member) const {
  std::vector<int> out;
  // Gone(s) reads this object's record by index, so `table` must be in the same seat order as
  // seats.
  for (int s = 0; s < static_cast<int>(table.size()); ++s)
    if (table[s].member == member && !table[s].isBot && !Gone(s)) out.push_back(s);
  return out;
}

}  // namespace ludo
