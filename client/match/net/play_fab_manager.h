// The room controller over the room service: one connection, the default lobby,
// random matchmaking by the matching key "m", private rooms by an eight-digit code,
// challenge rooms, computer-played seats after the master's seat-filling timer, and
// the game scene started on every member with a table channel over the room.
//
// The controller decides everything (who is counted, when to fill, when to start);
// the match-players screen only shows what it is told. Everything runs on the main
// loop; waits are loop timers, so a test on the virtual clock plays the 15 to 20 s
// wait in no time.
//
// Outside help comes through plain functions so this library stays below the
// screens and the backend: the scene loader, the failure dialog, an opponent's
// details (picture address) and picture downloads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "match/match_players_view.h"
#include "match/net/net_table_channel.h"
#include "match/net/room_client.h"
#include "match/room_controller.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/preference_store.h"

namespace core {
class GameManager;
}

namespace match::net {

// The room property "m": rule mode, table type, stake and variant label.
std::string MatchingKey(const core::GameManager& gm);
// Takes the rule mode and the variant from a room's "m", so every member plays the
// room's game; false (nothing changed) when the key names no mode or no variant.
bool TakeModeFromKey(const std::string& key, core::GameManager& gm);
// Eight decimal digits; a leading zero stays.
std::string DrawPrivateCode(std::mt19937_64& rng);
// The bot script "bt": 100 dice values ";" 100 delays.
std::string GenerateBotScript(std::mt19937_64& rng, double playerTime);
void ExtractBotScript(const std::string& script, core::GameManager& gm);
// The room identity from the store: nickname "N" (default "Guest123") "|" "PID",
// and the session token.
RoomClient::Identity IdentityFromPrefs(const platform::PreferenceStore& prefs);

class PlayFabManager final : public IRoomController, private RoomClient::Listener {
 public:
  // The connection as the windows show it.
  enum class Link { kUp, kReconnecting, kLost };

  struct Options {
    std::string url;                                 // ws://host:port/ of the room service
    std::function<RoomClient::Identity()> identity;  // read at each connect
    std::function<void(const std::string& scene)> loadScene;
    std::function<void()> showFailsDialog;  // the game state's `dialogFails`
    // An opponent's picture address from the backend; nullopt when the details
    // cannot be had (any failure).
    std::function<void(const std::string& playerId,
                       std::function<void(std::optional<std::string> photo)>)>
        fetchDetails;
    // Downloads a picture; a null image on failure. Empty: no downloads (stock pictures).
    std::function<void(const std::string& url, std::function<void(core::Image)>)> download;
    std::string stockAvatarBase;             // "<base>Avatar/<n>.png"
    std::vector<core::Image> avatarSprites;  // built-in stock pictures (at least three)
    int avatarCount = 6;                     // stock avatars the seats draw from
    std::function<bool()> botsEnabled;       // the backend's "bot_status"; empty: allowed
    std::function<void(Link, const std::string& why)> onLink;
    std::uint64_t seed = 1;
    double seatFillMin = 15.0;
    double seatFillMax = 20.0;
    int maxStockDownloads = 3;      // then a built-in stock picture
    int maxCreateAttempts = 4;      // then the failure message
    double createRetryFirst = 0.5;  // seconds, doubling
    bool fourPlayerEnabled = true;
    // Keeps the room and table of a game this device has not finished, so that the app
    // started again goes back into it; none: a restart forgets the game.
    platform::PreferenceStore* prefs = nullptr;
  };

  PlayFabManager(platform::IoPump& pump, core::GameManager& gm, Options options,
                 RoomClient::Options clientOptions = {});
  ~PlayFabManager() override;
  PlayFabManager(const PlayFabManager&) = delete;
  PlayFabManager& operator=(const PlayFabManager&) = delete;

  // The match-players screen (its owner token ends the registration).
  void SetView(platform::Registered<MatchPlayersView> view) { view_ = std::move(view); }

  // IRoomController.
  void MatchPlayer(bool showBack) override;
  void JoinRoomAndStartGame() override;
  void CreatePrivateRoom() override;
  void PlayofflineMode() override;
  void JoinByRoomID(const std::string& code) override;
  void StartPrivateGame() override;
  void CancelWaitingForPlayer() override;
  bool IsConnected() const override {
    return isInMaster_ && client_.GetState() == RoomClient::State::kReady;
  }
  bool IsInLobby() const override { return isInLobby_; }
  // Connects with the identity of the signed-in player; with nobody signed in (no
  // session token) it stays offline: the service would only refuse it. Sign-in calls
  // Disconnect and Connect, so the new identity is taken at once; sign-out Disconnect.
  void Connect() override;
  void Disconnect() override;
  void JoinLobby() override;
  void LeaveLobby() override {}
  void SetLobbyCallbacks(LobbyCallbacks callbacks) override;

  // Challenge rooms: created open but unlisted; joined by a name the last room list held.
  void CreateChallengeRoom();
  bool JoinChallengeRoom(const std::string& name);

  // Seat filling, as the match-players screen's count asks.
  void WaitForNewPlayer();
  void StartGame();
  void startGameScene();
  // A seat is present (a person whose picture arrived, or a computer seat).
  void PlayerJoined(int slot, const std::string& id);
  // Leaves the room and returns to the menu.
  void CloseGame();

  // Coming back after a restart: with an unfinished game recorded, the device takes its
  // seat back in that room (now, or once connected) and, with the game so far on the
  // channel, opens the game scene with the recorded table. A refusal forgets the game.
  void ResumeIfRecorded();
  bool HasUnfinishedGame() const;
  // This device is done with its game (the game scene is closed): nothing to come back to.
  void GameLeft();

  // The game's channel over the room, made when the game scene is asked for (so no
  // message of the others is lost before the screen listens); null outside a game.
  TableChannel* Channel() { return channel_.get(); }
  const std::string& MyId() const { return myId_; }
  RoomClient& Client() { return client_; }
  bool SeatTimerPending() const;
  // Opponents whose details could not be fetched (shown with a stock picture).
  int DetailsFailures() const { return detailsFailures_; }
  platform::OwnerRef Ref() const { return life_.Ref(); }

  // The service's figure of players online as last received (nullopt before one came).
  // Each call may ask for a fresh one, at most once per kOnlineRefresh of loop time, so
  // a screen that reads it every frame costs one small request every few seconds.
  std::optional<std::uint32_t> PlayersOnline();
  static constexpr platform::Duration kOnlineRefresh = platform::Seconds(5);
  // How long the app's end waits for the service to confirm the leave of a room.
  static constexpr std::chrono::milliseconds kLeaveAtExit{500};

 private:
  enum class Pending { kNone, kRandom, kPrivate, kChallenge, kJoinByName };

  void OnReady() override;
  void OnRoomList(const std::vector<RoomListing>& rooms) override;
  void OnJoined(bool created, bool rejoined) override;
  void OnNoRoom() override;
  void OnRefused(int request, int code, const std::string& message) override;
  void OnMemberJoined(const RoomMemberInfo& member) override;
  void OnMemberLeft(const RoomMemberInfo& member) override;
  void OnMasterSwitched(int master) override;
  void OnEvent(int sender, int code, const std::string& payload) override;
  void OnLeft() override;
  void OnRoomLost() override;
  void OnConnectionLost(const std::string& why) override;
  void OnReplay(const TableReplay& replay) override;

  bool IsMaster() const;
  // A room at a stake ("pc" above 0): the service opens its game session before the start.
  bool PaidRoom() const;
  int RequiredFromType() const;
  void CreateRandomRoom();
  void AddEntryFee(CreateOptions& o) const;
  // "tk" (and "tr"): what kind of table the room is, for the game session the service
  // opens; `random` for the rooms of random matchmaking.
  RoomProps TableKind(bool random) const;
  void LeaveOldRoom();
  void IdentifyMember(const std::string& nickname);
  void PictureFor(int slot, const std::string& id, std::optional<std::string> photo);
  void StockPicture(int slot, const std::string& id, int attempt);
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  void AddBot(int slot);
  void LoadGameScene();
  void CancelSeatTimer();
  void Status(const std::string& text);
  void Tick();
  void ResetDraws();
  void StartResume();
  void SaveResume();
  void ClearResume();
  bool RestoreTable(const std::string& json);
  std::string NewSeed();

  platform::MainLoop& loop_;
  core::GameManager& gm_;
  Options options_;
  RoomClient client_;
  std::mt19937_64 rng_;
  platform::Registered<MatchPlayersView> view_;
  LobbyCallbacks lobby_;
  std::unique_ptr<NetTableChannel> channel_;
  std::vector<RoomListing> roomList_;

  bool isInMaster_ = false;
  bool isInLobby_ = false;
  bool roomOwner_ = false;
  bool sceneStarted_ = false;  // this room's game scene was asked for
  bool resumeWanted_ = false;  // go back into the recorded game once connected
  bool resuming_ = false;      // asked; the game so far is on its way
  Pending pending_ = Pending::kNone;
  std::string joinName_;
  std::string privateCode_;
  std::string myId_;
  int createAttempts_ = 0;
  int detailsFailures_ = 0;
  std::array<int, 6> dexes_{};  // stock avatars given to this table's computer seats
  std::size_t y_ = 0;
  std::vector<std::string> botNamesUsed_;  // names given at this table: never twice
  platform::TimerId seatTimer_ = 0;
  platform::TimerId tick_ = 0;
  platform::TimePoint waitingSince_{};
  std::optional<platform::TimePoint> onlineAsked_;
  std::string statusBase_;
  platform::Owner room_;  // timers of the current room end with it
  platform::Owner life_;
};

}  // namespace match::net
