/*
 * Prepares the game manager for a friends' table, then sends one create or one join through the
 * room client. Both ways in first leave the old room, reset the game data and announce the new
 * ask, so the request is built from fresh settings. The drawn code and the asked name are kept as
 * members because the lobby or the room answers later, through the controller's calls to
 * JoinWaitingName and Joined.
 */
#include "match/net/private_rooms.h"

#include "core/game_manager.h"
#include "core/play_setup.h"
#include "platform/log.h"

namespace match::net {

using platform::Log;

PrivateRooms::PrivateRooms(RoomClient& client, core::GameManager& gm, std::mt19937_64& rng,
                           const platform::Registered<MatchPlayersView>& view, Options options)
    : client_(client), gm_(gm), rng_(rng), view_(view), options_(std::move(options)) {}

void PrivateRooms::CreatePrivateRoom() {
  core::ClearCompetition(gm_);  // a friends' table is no competition's
  gm_.JoinedByID = false;
  gm_.type = core::MyGameType::Private;
  options_.leaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredPlayers(gm_, options_.fourPlayerEnabled);
  options_.ask(RoomAsk::kPrivate);
  privateCode_ = DrawPrivateCode(rng_);
  CreateOptions o;
  o.name = privateCode_;
  o.maxMembers = gm_.requiredPlayers;
  o.flags = wire::kOpen | wire::kVisible | wire::kCleanup;
  o.memberTtlMs = kRoomTtlMs;
  o.emptyTtlMs = kRoomTtlMs;
  // "firstPrize" is the service's to set (from the game session), never the creator's.
  // "m" too, though nobody matches on it: the referee and every joiner play its mode.
  o.props = {{"secondPrize", std::to_string(gm_.secondplaceprize), true},
             {"seed", NewSeed(rng_), false},
             {"m", MatchingKey(gm_), false}};
  for (auto& p : TableKind(gm_, false)) o.props.push_back(std::move(p));
  AddEntryFee(gm_, o);
  Log::Info("room: Private room name: " + privateCode_);
  options_.status("Waiting for your friends");
  // A placeholder only: the code appears once Joined reports the room as created, so nobody passes
  // on a code whose create was refused.
  if (MatchPlayersView* v = view_.Get()) v->UpdateRoomID("Fetching...");
  client_.CreateRoom(o);
}

void PrivateRooms::JoinByRoomID(const std::string& code) {
  core::ClearCompetition(gm_);
  gm_.JoinedByID = true;
  gm_.payoutCoins = 0;
  gm_.type = core::MyGameType::Private;
  options_.leaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredPlayers(gm_, options_.fourPlayerEnabled);
  options_.ask(RoomAsk::kJoinByName);
  joinName_ = code;
  options_.status("Joining room " + code);
  // Outside the lobby only the lobby is asked for here; the name stays in joinName_ until
  // JoinWaitingName sends it.
  if (options_.inLobby()) {
    client_.JoinRoom(code);
  } else {
    Log::Info("room: Not in a lobby. Joining lobby first.");
    options_.joinLobby();
  }
}

void PrivateRooms::JoinWaitingName() { client_.JoinRoom(joinName_); }

void PrivateRooms::Joined(bool created, RoomAsk was) {
  // A room entered by its code has created false, so privateRoomID is left alone there.
  if (created && was == RoomAsk::kPrivate) {
    if (MatchPlayersView* v = view_.Get()) v->UpdateRoomID(privateCode_);
    gm_.privateRoomID = privateCode_;
  }
}

}  // namespace match::net
