// The connection to the room service as the lobby sees it, and random matchmaking:
// connected, in the default lobby (after the first room list), the home screen's
// lobby callbacks, the players-online figure; a random join by the matching key "m"
// and the table kind, and the room created when none matches.
//
// A table at a stake is never played offline: without the service it fails with the
// failure dialog and nothing is charged. A free table without it is played on this
// device against the computer (`playOffline`).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "match/net/room_client.h"
#include "match/net/room_props.h"
#include "match/room_controller.h"
#include "platform/main_loop.h"

namespace core {
class GameManager;
}

namespace match::net {

// The connection as the windows show it.
enum class RoomLink { kUp, kReconnecting, kLost };

class Matchmaker {
 public:
  struct Options {
    std::string url;                                 // ws://host:port/ of the room service
    std::function<RoomClient::Identity()> identity;  // read at each connect
    std::function<void(RoomLink, const std::string& why)> onLink;
    std::function<void()> showFailsDialog;  // the game state's `dialogFails`
    bool fourPlayerEnabled = true;
    std::function<void()> leaveOldRoom;  // the last game's room, if still in it
    // What the controller now waits for; anything but kNone is a new table.
    std::function<void(RoomAsk)> ask;
    std::function<void(const std::string&)> status;  // the match-players screen's line
    std::function<void()> playOffline;               // a free game on this device
  };

  Matchmaker(platform::MainLoop& loop, RoomClient& client, core::GameManager& gm,
             std::mt19937_64& rng, Options options);

  // With nobody signed in (no session token) it stays offline: the service would
  // only refuse it.
  void Connect();
  void Disconnect();
  bool IsConnected() const {
    return isInMaster_ && client_.GetState() == RoomClient::State::kReady;
  }
  bool IsInLobby() const { return isInLobby_; }
  const std::string& MyId() const { return myId_; }
  void JoinLobby();
  void SetLobbyCallbacks(LobbyCallbacks callbacks);
  // The last figure received; asks for a fresh one at most once per `kOnlineRefresh`.
  std::optional<std::uint32_t> PlayersOnline();
  static constexpr platform::Duration kOnlineRefresh = platform::Seconds(5);

  // The service welcomed this device (after each connect).
  void Ready();
  // A room list came; true for the first one, which puts the device in the lobby.
  bool EnterLobby();
  void ConnectionLost(const std::string& why);

  // Random matchmaking for the table the game state describes.
  void JoinRoomAndStartGame();
  // No room matched: one with "m", the bot script "bt", the first seat "fp" and a seed.
  void CreateRandomRoom();

 private:
  platform::MainLoop& loop_;
  RoomClient& client_;
  core::GameManager& gm_;
  std::mt19937_64& rng_;
  Options options_;
  LobbyCallbacks lobby_;
  bool isInMaster_ = false;
  bool isInLobby_ = false;
  std::string myId_;
  std::optional<platform::TimePoint> onlineAsked_;
};

}  // namespace match::net
