// What the screens ask of the room controller (registered in the game state as
// `playfabManager`): the menu's table choices and the home screen's lobby.
//
// Every call runs on the main loop and returns at once; what it leads to comes
// later (a scene load, a shown dialog, a lobby callback). The network room
// client implements it; OfflineRoomController is the stand-in that plays
// offline and answers every online call with the failure dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/owner.h"

namespace match {

// The home screen's view of the lobby connection. Callbacks run on the loop
// while `owner` lives (a closed screen needs no call to drop them); setting new
// ones replaces the old.
struct LobbyCallbacks {
  std::function<void()> connectedToMaster;
  std::function<void()> joinedLobby;
  std::function<void()> leftLobby;
  std::function<void(const std::string& cause)> disconnected;
  platform::OwnerRef owner;
};

class IRoomController {
 public:
  virtual ~IRoomController() = default;

  // --- Table choice (menu, contests)
  // Opens the match-players screen, with its back control when `showBack`.
  virtual void MatchPlayer(bool showBack) = 0;
  // Random matchmaking for the table the game state describes.
  virtual void JoinRoomAndStartGame() = 0;
  // A private room with a new code.
  virtual void CreatePrivateRoom() = 0;
  // Computer-played seats in every free opponent slot, then the game scene,
  // without a room.
  virtual void PlayofflineMode() = 0;
  // Joins the private room named by an eight-digit code.
  virtual void JoinByRoomID(const std::string& /*code*/) {}
  // The start control of a private room (its creator).
  virtual void StartPrivateGame() {}
  // Leaves the room being filled (the back or cancel control); stays in the scene.
  virtual void CancelWaitingForPlayer() {}

  // --- Competition tables (a room of their own, found by name)
  // A challenge's room for the game state's challenge (`Challangeid`, fee, mode).
  virtual void CreateChallengeRoom() {}
  // The challenge's room by its name; false when there is no room service.
  virtual bool JoinChallengeRoom(const std::string& /*name*/) { return false; }
  // A tournament table by the name the backend gave, created under it when absent.
  virtual void JoinTournamentRoom(const std::string& /*name*/, const std::string& /*tournamentId*/,
                                  int /*seats*/) {}
  // The room this device is in; empty outside one.
  virtual std::string CurrentRoom() const { return {}; }

  // --- Lobby (home)
  virtual bool IsConnected() const = 0;
  virtual bool IsInLobby() const = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void JoinLobby() = 0;
  virtual void LeaveLobby() = 0;
  virtual void SetLobbyCallbacks(LobbyCallbacks callbacks) = 0;
  // Whether the room service is connected; nullopt where this app has none (the
  // offline stand-in), so there is nothing to wait for.
  virtual std::optional<bool> RoomServiceConnected() const { return std::nullopt; }
};

}  // namespace match
