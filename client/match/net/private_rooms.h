// Private rooms: a private room created under a fresh eight-digit code, joined by its
// code once in the lobby (challenge and tournament rooms: CompetitionRooms).
//
// The room controller around it leaves the last game's room, keeps what was asked
// (`ask`) and tries a refused create again; this piece only builds the rooms and
// their names.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "match/match_players_view.h"
#include "match/net/room_client.h"
#include "match/net/room_props.h"
#include "platform/owner.h"

namespace core {
class GameManager;
}

namespace match::net {

class PrivateRooms {
 public:
  struct Options {
    bool fourPlayerEnabled = true;
    std::function<void()> leaveOldRoom;  // the last game's room, if still in it
    // What the controller now waits for; anything but kNone is a new table.
    std::function<void(RoomAsk)> ask;
    std::function<void(const std::string&)> status;  // the match-players screen's line
    std::function<bool()> inLobby;
    std::function<void()> joinLobby;
  };

  PrivateRooms(RoomClient& client, core::GameManager& gm, std::mt19937_64& rng,
               const platform::Registered<MatchPlayersView>& view, Options options);

  void CreatePrivateRoom();
  void JoinByRoomID(const std::string& code);
  // The lobby's room list, for the challenge rooms it names.
  void KeepRoomList(const std::vector<RoomListing>& rooms) { roomList_ = rooms; }
  // The lobby is there: the join by name waiting for it goes out.
  void JoinWaitingName();
  // In a room: a created private room shows its code.
  void Joined(bool created, RoomAsk was);

 private:
  RoomClient& client_;
  core::GameManager& gm_;
  std::mt19937_64& rng_;
  const platform::Registered<MatchPlayersView>& view_;
  Options options_;
  std::vector<RoomListing> roomList_;
  std::string joinName_;     // the room a join by name asks for
  std::string privateCode_;  // the code of the private room being created
};

}  // namespace match::net
