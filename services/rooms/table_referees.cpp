// The referees by game.
#include "rooms/table_referees.h"

#include <array>
#include <string_view>

#include "rooms/cricket_referee.h"
#include "rooms/ludo_referee.h"

namespace rooms {
namespace {

struct GameReferee {
  std::string_view game;  // the start of the matching key "m"; "" takes any key
  RefereeFactory::result_type (*make)(const RefereeTable&);
};

// Looked at in order, the first whose game starts the key wins: the catch-all goes last.
constexpr std::array<GameReferee, 2> kReferees = {{
    {"HandCricket", MakeCricketReferee},
    {"", MakeLudoReferee},
}};

}  // namespace

std::unique_ptr<TableReferee> MakeTableReferee(const RefereeTable& table) {
  auto m = table.properties.find("m");
  const std::string_view key = m == table.properties.end() ? std::string_view() : m->second;
  for (const auto& r : kReferees)
    if (key.substr(0, r.game.size()) == r.game) return r.make(table);
  return nullptr;
}

}  // namespace rooms
