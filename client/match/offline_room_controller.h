// The room controller of a device without the multiplayer service: offline
// games are played for real, every online call shows the failure dialog the
// game state has registered (`dialogFails`, shown through a callback: the
// room layer draws nothing), and the lobby never connects (a
// connect attempt ends in a "disconnected" callback on the next loop turn, so
// the home screen's reconnect back-off is exercised as it would be offline).
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "match/room_controller.h"
#include "platform/main_loop.h"

namespace core {
class GameManager;
}

namespace match {

// Fills opponent slots 0 .. requiredPlayers - 2 that have no id with computer
// seats "_BOT" + slot: a stock avatar index from 0 to avatarCount - 2 (the last
// stock avatar is kept for the player) and a name drawn from `botsName` (the
// ten stock names when it is empty). `requiredPlayers` is 2 for a two-seat
// table, else 4.
void FillOfflineSeats(core::GameManager& gm, std::mt19937_64& rng, int avatarCount);

class OfflineRoomController : public IRoomController {
 public:
  struct Options {
    std::function<void(const std::string& scene)> loadScene;  // loads a scene by name
    std::function<void()> showFailsDialog;  // shows the game state's `dialogFails`, if any
    int avatarCount = 6;                    // stock avatars
    std::uint64_t seed = 1;
  };
  OfflineRoomController(platform::MainLoop& loop, core::GameManager& gm, Options options);

  void MatchPlayer(bool showBack) override;
  void JoinRoomAndStartGame() override;
  void CreatePrivateRoom() override;
  void PlayofflineMode() override;

  bool IsConnected() const override { return false; }
  bool IsInLobby() const override { return false; }
  void Connect() override;
  void Disconnect() override { calls_.push_back("Disconnect"); }
  void JoinLobby() override {}
  void LeaveLobby() override {}
  void SetLobbyCallbacks(LobbyCallbacks callbacks) override { lobby_ = std::move(callbacks); }

  // What was asked, in order, for tests ("JoinRoomAndStartGame", "Connect", ...).
  const std::vector<std::string>& Calls() const { return calls_; }
  platform::OwnerRef Ref() const { return owner_.Ref(); }

 private:
  void ShowFailure();

  platform::MainLoop& loop_;
  core::GameManager& gm_;
  Options options_;
  std::mt19937_64 rng_;
  LobbyCallbacks lobby_;
  std::vector<std::string> calls_;
  platform::Owner owner_;
};

}  // namespace match
