// Which referee follows a paid table: the one of the room's game, read from the start of
// its matching key "m". A new game adds its referee to the list in table_referees.cpp and
// nothing else changes; a key no game claims gets the Ludo referee, as every table today.
#pragma once

#include <memory>

#include "rooms/table_referee.h"

namespace rooms {

// A RefereeFactory: the referee of `table`'s game, or none when that game's referee cannot
// follow the table (it says why in the log).
std::unique_ptr<TableReferee> MakeTableReferee(const RefereeTable& table);

}  // namespace rooms
