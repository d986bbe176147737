// A room controller that does nothing and is always connected and in the lobby: test
// doubles override only what their test watches.
#pragma once

#include <string>

#include "match/room_controller.h"

namespace test_support {

class QuietRoomController : public match::IRoomController {
 public:
  void MatchPlayer(bool) override {}
  void JoinRoomAndStartGame() override {}
  void CreatePrivateRoom() override {}
  void PlayofflineMode() override {}
  bool IsConnected() const override { return true; }
  bool IsInLobby() const override { return true; }
  void Connect() override {}
  void Disconnect() override {}
  void JoinLobby() override {}
  void LeaveLobby() override {}
  void SetLobbyCallbacks(match::LobbyCallbacks) override {}
};

}  // namespace test_support
