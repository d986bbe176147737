// The Ludo referee: the client's game logic in its observer mode, on a main loop of
// its own whose virtual clock follows the service's, reading the table through a
// channel that the service's relay feeds and that sends nothing.
//
// The game is set up from the room: the seats from the session, the rule mode and the
// variant from the matching key "m" (classic rules and variant without one), the first
// seat from "fp", the fee from "pc", the prize from "firstPrize", the shared seed from
// "seed" as the master sets it.
#pragma once

#include <memory>

#include "rooms/table_referee.h"

namespace rooms {

std::unique_ptr<TableReferee> MakeLudoReferee(const RefereeTable& table);

}  // namespace rooms
