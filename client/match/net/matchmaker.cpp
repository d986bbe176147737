/*
 * Tracks how far the device has come with the room service and starts random games on top of that.
 * Ready and EnterLobby set the two flags that JoinRoomAndStartGame needs before it goes online;
 * without both, a free table is played offline and a staked one fails. A random join and the room
 * created when none matches build their key and table kind from the same game state, so that the
 * next player with the same choice can find the room.
 */
#include "match/net/matchmaker.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/play_setup.h"
#include "platform/log.h"

namespace match::net {

using platform::Log;

Matchmaker::Matchmaker(platform::MainLoop& loop, RoomClient& client, core::GameManager& gm,
                       std::mt19937_64& rng, Options options)
    : loop_(loop), client_(client), gm_(gm), rng_(rng), options_(std::move(options)) {}

void Matchmaker::Connect() {
  // Only an idle or refused client starts a new connection; in any other state the call does
  // nothing, so it may be repeated.
  if (client_.GetState() != RoomClient::State::kOffline &&
      client_.GetState() != RoomClient::State::kRefused)
    return;
  RoomClient::Identity id = options_.identity ? options_.identity() : RoomClient::Identity{};
  if (id.token.empty() || id.playerId.empty()) {
    Log::Info("room: nobody is signed in; the room service waits for a sign-in");
    return;
  }
  if (id.nickname.empty()) id.nickname = "Guest123|" + id.playerId;
  myId_ = id.playerId;
  client_.Connect(options_.url, std::move(id));
}

void Matchmaker::Disconnect() {
  client_.Disconnect();
  isInMaster_ = false;
  isInLobby_ = false;
  onlineAsked_.reset();
}

std::optional<std::uint32_t> Matchmaker::PlayersOnline() {
  // The query is answered later, so this call returns the figure already held. Asked at 0 s, a
  // call at 3 s sends nothing and one at 5 s asks again. Disconnect clears the time, so a new
  // connection asks at once.
  const platform::TimePoint now = loop_.Now();
  if (client_.GetState() == RoomClient::State::kReady &&
      (!onlineAsked_ || now - *onlineAsked_ >= kOnlineRefresh)) {
    onlineAsked_ = now;
    client_.QueryOnline();
  }
  return client_.PlayersOnline();
}

void Matchmaker::JoinLobby() {
  if (client_.GetState() == RoomClient::State::kReady) client_.JoinLobby();
}

void Matchmaker::SetLobbyCallbacks(LobbyCallbacks callbacks) {
  lobby_ = std::move(callbacks);
  // Stages reached before the callbacks were set are reported now, in the order they happened; a
  // screen opened late would otherwise wait for them in vain.
  if (isInMaster_ && lobby_.connectedToMaster && lobby_.owner.Alive()) lobby_.connectedToMaster();
  if (isInLobby_ && lobby_.joinedLobby && lobby_.owner.Alive()) lobby_.joinedLobby();
}

void Matchmaker::Ready() {
  isInMaster_ = true;
  if (options_.onLink && !client_.InRoom()) options_.onLink(RoomLink::kUp, "");
  if (lobby_.connectedToMaster && lobby_.owner.Alive()) lobby_.connectedToMaster();
}

bool Matchmaker::EnterLobby() {
  if (isInLobby_) return false;
  isInLobby_ = true;
  if (lobby_.joinedLobby && lobby_.owner.Alive()) lobby_.joinedLobby();
  return true;
}

// Leaves both flags set, as only Disconnect clears them; the first list after a reconnect
// therefore makes EnterLobby return false.
void Matchmaker::ConnectionLost(const std::string& why) {
  if (options_.onLink) options_.onLink(RoomLink::kReconnecting, why);
  if (lobby_.disconnected && lobby_.owner.Alive()) lobby_.disconnected(why);
}

void Matchmaker::JoinRoomAndStartGame() {
  if (!isInLobby_ || !isInMaster_) {
    // A table with a stake is never played offline: that would be a free game the
    // player chose to pay for. It fails, and nothing is charged.
    if (gm_.payoutCoins > 0) {
      Log::Warning("room: no room service for a table at a stake; not played offline");
      options_.ask(RoomAsk::kNone);
      if (options_.showFailsDialog) options_.showFailsDialog();
      return;
    }
    // No service: a free game against the computer on this device.
    core::SetPlayOfflineFlags(gm_);
    gm_.payoutCoins = 0;
    options_.playOffline();
    return;
  }
  options_.leaveOldRoom();
  gm_.resetAllData();
  // Follows the reset, which could otherwise overwrite it; CreateRandomRoom later sizes the room
  // from this value.
  gm_.requiredPlayers = RequiredPlayers(gm_, options_.fourPlayerEnabled);
  options_.ask(RoomAsk::kRandom);
  options_.status("Finding players...");
  // A random room of another kind (a contest's, a league's) is another table.
  RoomProps expected = {{"m", MatchingKey(gm_), true}};
  for (auto& p : TableKind(gm_, true)) expected.push_back(std::move(p));
  client_.JoinRandom(expected);
}

void Matchmaker::CreateRandomRoom() {
  CreateOptions o;
  o.maxMembers = gm_.requiredPlayers;
  o.flags = wire::kOpen | wire::kVisible;
  o.memberTtlMs = kRoomTtlMs;
  o.emptyTtlMs = kRoomTtlMs;
  const std::string script = GenerateBotScript(rng_, gm_.playerTime);
  // Draws a seat from 0 to requiredPlayers - 1, so 0 to 3 at a table of four. The max keeps the
  // range valid when requiredPlayers is 0.
  const int fp = std::uniform_int_distribution<int>(0, std::max(0, gm_.requiredPlayers - 1))(rng_);
  o.props = {{"m", MatchingKey(gm_), true},
             {"bt", script, false},
             {"fp", std::to_string(fp), false},
             {"seed", NewSeed(rng_), false}};
  for (auto& p : TableKind(gm_, true)) o.props.push_back(std::move(p));
  AddEntryFee(gm_, o);
  client_.CreateRoom(o);
}

}  // namespace match::net
