// The rooms of competition tables: a challenge's room (two members, the challenge's fee
// and mode, unlisted, named by the service) and a tournament table's (named by the
// backend: joined by that name, and created under it when nobody has yet).
//
// Both are found by name, never through the lobby's list: an unlisted room is in no
// list. The room controller around it keeps what was asked; this piece builds the rooms.
#pragma once

#include <random>
#include <string>

#include "match/net/private_rooms.h"
#include "match/net/room_client.h"

namespace core {
class GameManager;
}

namespace match::net {

// The options of a challenge's room: two members, open but unlisted, "pc" the fee,
// "m" the challenge's mode, "tk" "challenge" and "tr" the challenge's id.
CreateOptions ChallengeRoomOptions(const core::GameManager& gm, std::mt19937_64& rng);
// The options of a tournament table named `name`: `seats` members, "tk" "tournament",
// "tr" the tournament's id, no stake.
CreateOptions TournamentRoomOptions(const core::GameManager& gm, const std::string& name,
                                    const std::string& tournamentId, int seats,
                                    std::mt19937_64& rng);

class CompetitionRooms {
 public:
  CompetitionRooms(RoomClient& client, core::GameManager& gm, std::mt19937_64& rng,
                   PrivateRooms::Options options);

  void CreateChallengeRoom();
  // The challenge's room by name (once in the lobby).
  void JoinChallengeRoom(const std::string& name);
  void JoinTournamentRoom(const std::string& name, const std::string& tournamentId, int seats);
  // A join by name was refused: true when it was a tournament table's, which is then
  // created under that name.
  bool JoinRefused();
  // A refused create: the same table again (a tournament table someone else created
  // meanwhile is joined instead).
  void CreateAgain();
  // Another table was asked for, or a room was entered: nothing waits any more.
  void Forget() {
    tournamentName_.clear();
    joinName_.clear();
  }
  // The lobby is there: a join by name waiting for it goes out.
  void JoinWaitingName();
  bool Waiting() const { return !joinName_.empty(); }

 private:
  void Join(const std::string& name);

  RoomClient& client_;
  core::GameManager& gm_;
  std::mt19937_64& rng_;
  PrivateRooms::Options options_;
  std::string joinName_;
  std::string tournamentName_;  // the tournament table being joined, created if absent
  std::string lastTournament_;  // the tournament table last created (a refusal joins it)
  std::string tournamentId_;
  int tournamentSeats_ = 2;
};

}  // namespace match::net
