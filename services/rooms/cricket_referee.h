// The hand-cricket referee: the engine's rules (cricket::HandCricketMatch) following the
// calls the service itself sends at a paid hand-cricket table (sender 0: the toss and each
// closed ball's two numbers), and the members' departures. Nothing a member sends moves
// it. Its places: the winner first; a tie gives both seats in seat order with `tie` set.
// At a league table ("tk" = "league") each seat's runs are its league points.
#pragma once

#include <memory>

#include "rooms/table_referee.h"

namespace rooms {

std::unique_ptr<TableReferee> MakeCricketReferee(const RefereeTable& table);

}  // namespace rooms
