// The room controller over the room service: the one connection and the table from
// the ask to the game scene. It keeps what was asked, follows the room (members,
// master, the start events) and opens the game scene on every member with a table
// channel over the room; the jobs around that are pieces of their own, each with a
// small interface: lobby and random matchmaking (Matchmaker), computer-played seats
// (SeatFiller), private and challenge rooms (PrivateRooms), the opponents' pictures
// (OpponentPictures) and the record of an unfinished game (TableResume).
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
#include "match/net/competition_rooms.h"
#include "match/net/matchmaker.h"
#include "match/net/net_table_channel.h"
#include "match/net/opponent_pictures.h"
#include "match/net/private_rooms.h"
#include "match/net/room_client.h"
#include "match/net/room_props.h"
#include "match/net/seat_filler.h"
#include "match/net/table_resume.h"
#include "match/room_controller.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/preference_store.h"

namespace core {
class GameManager;
}

namespace match::net {

class PlayFabManager final : public IRoomController, private RoomClient::Listener {
 public:
  using Link = RoomLink;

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
    int maxStockDownloads = 3;       // then a built-in stock picture
    int maxCreateAttempts = 4;       // then the failure message
    double matchmakingLimit = 60.0;  // seconds a random table may take to start; then given up
    double createRetryFirst = 0.5;   // seconds, doubling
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
  bool IsConnected() const override { return matchmaker_.IsConnected(); }
  bool IsInLobby() const override { return matchmaker_.IsInLobby(); }
  // Connects with the identity of the signed-in player; with nobody signed in (no
  // session token) it stays offline: the service would only refuse it. Sign-in calls
  // Disconnect and Connect, so the new identity is taken at once; sign-out Disconnect.
  void Connect() override;
  void Disconnect() override;
  void JoinLobby() override;
  void LeaveLobby() override {}
  void SetLobbyCallbacks(LobbyCallbacks callbacks) override;
  std::optional<bool> RoomServiceConnected() const override { return IsConnected(); }

  // Competition tables: a challenge's room created open but unlisted, joined by its name;
  // a tournament table joined by the backend's name, created when absent.
  void CreateChallengeRoom() override;
  bool JoinChallengeRoom(const std::string& name) override;
  void JoinTournamentRoom(const std::string& name, const std::string& tournamentId,
                          int seats) override;
  std::string CurrentRoom() const override {
    return client_.InRoom() ? client_.RoomName() : std::string();
  }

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
  const std::string& MyId() const { return matchmaker_.MyId(); }
  RoomClient& Client() { return client_; }
  bool SeatTimerPending() const;
  // Opponents whose details could not be fetched (shown with a stock picture).
  int DetailsFailures() const { return pictures_.DetailsFailures(); }
  platform::OwnerRef Ref() const { return life_.Ref(); }

  // The service's figure of players online as last received (nullopt before one came).
  // Each call may ask for a fresh one, at most once per kOnlineRefresh of loop time, so
  // a screen that reads it every frame costs one small request every few seconds.
  std::optional<std::uint32_t> PlayersOnline();
  static constexpr platform::Duration kOnlineRefresh = Matchmaker::kOnlineRefresh;
  // How long the app's end waits for the service to confirm the leave of a room.
  static constexpr std::chrono::milliseconds kLeaveAtExit{500};

 private:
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

  Matchmaker::Options MatchmakerOptions();
  SeatFiller::Options SeatOptions();
  OpponentPictures::Options PictureOptions();
  PrivateRooms::Options PrivateOptions();

  // A new ask (anything but kNone is a new table, whose scene is not asked for yet).
  void Ask(RoomAsk ask);
  void LeaveOldRoom();
  // A create the service refused: the same create again after a pause that doubles
  // each time, while the player still waits for that table; after the last try the failure.
  void CreateRefused(const std::string& message);
  void CreateAgain(RoomAsk ask);
  // The player asks for a table: its creation gets every try again.
  void NewTableAsk();
  void LoadGameScene();
  void Status(const std::string& text);
  void Tick();
  void StartResume();
  // No random table started in time, or the service refused its start: leave it and say why.
  void ArmGiveUp();
  void ArmGiveUpIn(double seconds, int extensions);
  void CancelGiveUp();
  void GiveUp(const std::string& why);

  platform::MainLoop& loop_;
  core::GameManager& gm_;
  Options options_;
  RoomClient client_;
  std::mt19937_64 rng_;  // every draw of this device, in one order
  platform::Registered<MatchPlayersView> view_;
  platform::Owner room_;  // timers of the current room end with it
  // The pieces hold references to the members above.
  Matchmaker matchmaker_;
  SeatFiller seats_;
  OpponentPictures pictures_;
  PrivateRooms privateRooms_;
  CompetitionRooms competition_;
  TableResume resume_;
  std::unique_ptr<NetTableChannel> channel_;

  bool sceneStarted_ = false;  // this room's game scene was asked for
  RoomAsk pending_ = RoomAsk::kNone;
  int createAttempts_ = 0;  // refused creates of the table waited for
  int tableAsks_ = 0;       // tables the player asked for: a late try of an older one is dropped
  platform::TimerId tick_ = 0;
  platform::TimerId giveUp_ = 0;
  bool startAsked_ = false;  // this device sent the table's start (the service may be charging it)
  std::string statusBase_;
  platform::Owner life_;
};

}  // namespace match::net
