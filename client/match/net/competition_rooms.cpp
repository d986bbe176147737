/*
 * Sets up the shared game state for a competition table, then creates its room or joins it by
 * name. A join goes out at once from the lobby; otherwise the name waits in joinName_ until
 * JoinWaitingName sends it. For a tournament, a refused join turns into a create under the same
 * name, and a refused create turns back into a join. tournamentName_ marks a join that may still
 * become a create, lastTournament_ a create that may become a join again.
 */
#include "match/net/competition_rooms.h"

#include <utility>

#include "core/game_manager.h"
#include "match/net/room_props.h"
#include "platform/log.h"

namespace match::net {

using platform::Log;

CreateOptions ChallengeRoomOptions(const core::GameManager& gm, std::mt19937_64& rng) {
  CreateOptions o;
  o.maxMembers = 2;
  o.flags = wire::kOpen;  // open but not listed
  o.memberTtlMs = kRoomTtlMs;
  o.emptyTtlMs = kRoomTtlMs;
  o.props = {{"seed", NewSeed(rng), false}, {"m", MatchingKey(gm), false}};
  o.props.push_back({"tk", "challenge", false});
  // An id of 0 stands for no challenge id, and the room then carries no "tr" at all.
  if (gm.Challangeid != 0) o.props.push_back({"tr", std::to_string(gm.Challangeid), false});
  AddEntryFee(gm, o);
  return o;
}

CreateOptions TournamentRoomOptions(const core::GameManager& gm, const std::string& name,
                                    const std::string& tournamentId, int seats,
                                    std::mt19937_64& rng) {
  CreateOptions o;
  o.name = name;
  o.maxMembers = seats;
  o.flags = wire::kOpen;
  o.memberTtlMs = kRoomTtlMs;
  o.emptyTtlMs = kRoomTtlMs;
  o.props = {{"seed", NewSeed(rng), false},
             {"m", MatchingKey(gm), false},
             {"tk", "tournament", false},
             {"tr", tournamentId, false}};
  return o;
}

CompetitionRooms::CompetitionRooms(RoomClient& client, core::GameManager& gm, std::mt19937_64& rng,
                                   PrivateRooms::Options options)
    : client_(client), gm_(gm), rng_(rng), options_(std::move(options)) {}

void CompetitionRooms::CreateChallengeRoom() {
  gm_.classicMode = false;
  gm_.isPrivateLudoCheck = true;
  gm_.type = core::MyGameType::Private;
  gm_.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  gm_.JoinedByID = false;
  options_.leaveOldRoom();
  gm_.resetAllData();
  // Written after resetAllData, so the reset cannot overwrite it.
  gm_.requiredPlayers = 2;
  tournamentName_.clear();
  lastTournament_.clear();
  options_.ask(RoomAsk::kChallenge);
  client_.CreateRoom(ChallengeRoomOptions(gm_, rng_));
}

void CompetitionRooms::CreateAgain() {
  // Both challenge paths clear lastTournament_, so a name here means the refused create was for a
  // tournament table.
  if (lastTournament_.empty()) {
    CreateChallengeRoom();
    return;
  }
  // Someone created the table meanwhile (its name is taken): join it.
  JoinTournamentRoom(lastTournament_, tournamentId_, tournamentSeats_);
}

void CompetitionRooms::JoinChallengeRoom(const std::string& name) {
  gm_.JoinedByID = true;
  gm_.type = core::MyGameType::Private;
  gm_.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  gm_.classicMode = false;
  tournamentName_.clear();
  lastTournament_.clear();
  Join(name);
}

void CompetitionRooms::JoinTournamentRoom(const std::string& name, const std::string& tournamentId,
                                          int seats) {
  gm_.JoinedByID = true;
  gm_.type = core::MyGameType::Private;
  gm_.Subtype =
      seats > 2 ? core::MyGameSubType::PrivateFourPlayer : core::MyGameSubType::PrivateTwoPlayer;
  gm_.payoutCoins = 0;  // a tournament's tables charge nothing: the entry paid
  Join(name);
  // Kept only after Join has run its callbacks: a Forget called from one of them would otherwise
  // wipe the name, and a refusal could no longer create the table.
  tournamentName_ = name;
  tournamentId_ = tournamentId;
  // Only two sizes exist here: 3 seats becomes 4, and anything up to 2 becomes 2. JoinRefused
  // creates the room with this number.
  tournamentSeats_ = seats > 2 ? 4 : 2;
}

void CompetitionRooms::Join(const std::string& name) {
  options_.leaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredPlayers(gm_, options_.fourPlayerEnabled);
  options_.ask(RoomAsk::kJoinByName);
  joinName_ = name;
  if (options_.inLobby()) {
    client_.JoinRoom(name);
  } else {
    options_.joinLobby();
  }
}

void CompetitionRooms::JoinWaitingName() {
  if (!joinName_.empty()) client_.JoinRoom(joinName_);
}

bool CompetitionRooms::JoinRefused() {
  joinName_.clear();
  if (tournamentName_.empty()) return false;
  Log::Info("room: the tournament table is not there yet: creating it");
  // Taking the name out means a further refusal returns false instead of creating the table twice.
  const std::string name = std::exchange(tournamentName_, std::string());
  lastTournament_ = name;
  gm_.JoinedByID = false;
  options_.ask(RoomAsk::kChallenge);
  client_.CreateRoom(TournamentRoomOptions(gm_, name, tournamentId_, tournamentSeats_, rng_));
  return true;
}

}  // namespace match::net
