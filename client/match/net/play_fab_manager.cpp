#include "match/net/play_fab_manager.h"

#include <algorithm>
#include <array>

#include "core/game_choice.h"
#include "core/game_manager.h"
#include "match/offline_room_controller.h"
#include "platform/log.h"

namespace match::net {
namespace {

using platform::Log;

// The game's own codes and calls, which the table channel carries.
constexpr std::array<int, 8> kGameCodes = {50, 51, 52, 172, 175, 176, 177, 178};

constexpr const char* kRoomClosed = "Room closed";
constexpr const char* kSessionProperty = "gs";  // set once the service charged the table
constexpr double kStartAnswerWait = 15.0;       // seconds; the backend's answer is bounded below
constexpr const char* kNoTableInTime =
    "No game could be started within a minute. Nothing was charged; please try again.";
constexpr const char* kStartNotCovered =
    "The game did not start: your balance does not cover the entry. Nothing was charged.";
constexpr const char* kStartUnavailable =
    "The game did not start: the server could not open the table. Nothing was charged; "
    "please try again.";

}  // namespace

PlayFabManager::PlayFabManager(platform::IoPump& pump, core::GameManager& gm, Options options,
                               RoomClient::Options clientOptions)
    : loop_(pump.Loop()),
      gm_(gm),
      options_(std::move(options)),
      client_(pump, std::move(clientOptions)),
      rng_(options_.seed),
      matchmaker_(loop_, client_, gm_, rng_, MatchmakerOptions()),
      seats_(loop_, client_, gm_, rng_, room_, SeatOptions()),
      pictures_(loop_, gm_, rng_, room_, PictureOptions()),
      privateRooms_(client_, gm_, rng_, view_, PrivateOptions()),
      competition_(client_, gm_, rng_, PrivateOptions()),
      resume_(options_.prefs, gm_) {
  client_.AddListener(this);
}

PlayFabManager::~PlayFabManager() {
  // A game under way keeps its seat: the app started again within the member
  // time-to-live goes back into it (the record stays in the store), where a leave
  // would lose the game and its stake.
  const bool gameOn = channel_ != nullptr && resume_.HasUnfinishedGame();
  channel_.reset();
  client_.RemoveListener(this);
  // The app ends (quit control, exit dialog, window closed) outside a game: the others
  // see the seat go now, not after the member time-to-live. Bounded: a dead network
  // costs no freeze.
  if (gameOn)
    Log::Info("room: the app ends mid-game; its seat waits for it to come back");
  else if (client_.InRoom() && !client_.LeaveBeforeExit(kLeaveAtExit))
    Log::Info("room: the leave was not confirmed before the app ended");
  client_.Disconnect();
}

Matchmaker::Options PlayFabManager::MatchmakerOptions() {
  Matchmaker::Options o;
  o.url = options_.url;
  o.identity = options_.identity;
  o.onLink = options_.onLink;
  o.showFailsDialog = options_.showFailsDialog;
  o.fourPlayerEnabled = options_.fourPlayerEnabled;
  o.leaveOldRoom = [this] { LeaveOldRoom(); };
  o.ask = [this](RoomAsk ask) { Ask(ask); };
  o.status = [this](const std::string& text) { Status(text); };
  o.playOffline = [this] { PlayofflineMode(); };
  return o;
}

SeatFiller::Options PlayFabManager::SeatOptions() {
  SeatFiller::Options o;
  o.seatFillMin = options_.seatFillMin;
  o.seatFillMax = options_.seatFillMax;
  o.botsEnabled = options_.botsEnabled;
  o.avatarCount = options_.avatarCount;
  o.avatarSprites = options_.avatarSprites;
  o.status = [this](const std::string& text) { Status(text); };
  o.seatPresent = [this](int slot, const std::string& id) { PlayerJoined(slot, id); };
  return o;
}

OpponentPictures::Options PlayFabManager::PictureOptions() {
  OpponentPictures::Options o;
  o.fetchDetails = options_.fetchDetails;
  o.download = options_.download;
  o.stockAvatarBase = options_.stockAvatarBase;
  o.avatarSprites = options_.avatarSprites;
  o.maxStockDownloads = options_.maxStockDownloads;
  o.seatPresent = [this](int slot, const std::string& id) { PlayerJoined(slot, id); };
  o.pictureArrived = [this](int slot) {
    if (MatchPlayersView* v = view_.Get()) v->ShowSeat(slot);
  };
  return o;
}

PrivateRooms::Options PlayFabManager::PrivateOptions() {
  PrivateRooms::Options o;
  o.fourPlayerEnabled = options_.fourPlayerEnabled;
  o.leaveOldRoom = [this] { LeaveOldRoom(); };
  o.ask = [this](RoomAsk ask) { Ask(ask); };
  o.status = [this](const std::string& text) { Status(text); };
  o.inLobby = [this] { return matchmaker_.IsInLobby(); };
  o.joinLobby = [this] { JoinLobby(); };
  return o;
}

void PlayFabManager::Ask(RoomAsk ask) {
  if (ask != RoomAsk::kNone) sceneStarted_ = false;
  pending_ = ask;
}

// ---------------------------------------------------------------------------
// Connection and lobby

void PlayFabManager::Connect() { matchmaker_.Connect(); }

void PlayFabManager::Disconnect() {
  if (resume_.Resuming()) {
    // The game so far did not arrive: ask again on the next connection.
    resume_.Interrupt();
    sceneStarted_ = false;
  }
  channel_.reset();
  matchmaker_.Disconnect();
}

std::optional<std::uint32_t> PlayFabManager::PlayersOnline() { return matchmaker_.PlayersOnline(); }

void PlayFabManager::JoinLobby() { matchmaker_.JoinLobby(); }

void PlayFabManager::SetLobbyCallbacks(LobbyCallbacks callbacks) {
  matchmaker_.SetLobbyCallbacks(std::move(callbacks));
}

void PlayFabManager::OnReady() {
  matchmaker_.Ready();
  if (resume_.Wanted() && !client_.InRoom()) StartResume();
  client_.JoinLobby();
}

void PlayFabManager::OnRoomList(const std::vector<RoomListing>& rooms) {
  privateRooms_.KeepRoomList(rooms);
  Log::Info("room: Updated Room List: " + std::to_string(rooms.size()));
  if (!matchmaker_.EnterLobby()) return;
  if (pending_ == RoomAsk::kJoinByName && !client_.InRoom())
    competition_.Waiting() ? competition_.JoinWaitingName() : privateRooms_.JoinWaitingName();
}

void PlayFabManager::OnConnectionLost(const std::string& why) { matchmaker_.ConnectionLost(why); }

void PlayFabManager::OnRoomLost() {
  resume_.Clear();
  resume_.Settle();
  channel_.reset();
  room_.Reset();
  if (options_.onLink) options_.onLink(Link::kLost, "the room is gone");
}

// ---------------------------------------------------------------------------
// Table choice

void PlayFabManager::MatchPlayer(bool showBack) {
  gm_.requiredPlayers = RequiredPlayers(gm_, options_.fourPlayerEnabled);
  if (MatchPlayersView* v = view_.Get()) {
    v->Reset(showBack);
    v->SetBackButton(showBack);
  }
}

// A table the player asks for gets every try of its creation; a try again does not
// come through these.
void PlayFabManager::JoinRoomAndStartGame() {
  NewTableAsk();
  ArmGiveUp();
  matchmaker_.JoinRoomAndStartGame();
}

void PlayFabManager::ArmGiveUp() {
  CancelGiveUp();
  startAsked_ = false;
  ArmGiveUpIn(options_.matchmakingLimit, 0);
}

// A start the service is charging is never walked away from: a leaver at a paid table
// loses its stake. The master that asked for the start waits for its answer (the backend's
// is bounded); a member that did not ask leaves the decision to the master a little longer,
// whose own leave ends the wait for everyone.
void PlayFabManager::ArmGiveUpIn(double seconds, int extensions) {
  giveUp_ = loop_.CallLater(
      platform::Seconds(seconds),
      [this, extensions] {
        giveUp_ = 0;
        const bool charged = client_.Properties().count(kSessionProperty) > 0;
        const bool master = IsMasterClient(client_) || client_.Members().size() <= 1;
        if (extensions < 2 && (charged || (master && startAsked_) ||
                               (!master && extensions == 0 && client_.InRoom()))) {
          ArmGiveUpIn(kStartAnswerWait, extensions + 1);
          return;
        }
        GiveUp(kNoTableInTime);
      },
      life_.Ref());
}

void PlayFabManager::CancelGiveUp() {
  if (giveUp_ != 0) loop_.Cancel(giveUp_);
  giveUp_ = 0;
}

void PlayFabManager::GiveUp(const std::string& why) {
  CancelGiveUp();
  if (channel_ || sceneStarted_) return;  // the game is on its way after all
  Log::Info("room: the table is given up: " + why);
  pending_ = RoomAsk::kNone;
  ++tableAsks_;  // a create try still waiting is dropped
  seats_.CancelTimer();
  if (client_.InRoom()) client_.LeaveRoom();
  Status("");
  if (MatchPlayersView* v = view_.Get())
    v->ShowGaveUp(why);
  else if (options_.showFailsDialog)
    options_.showFailsDialog();
}

void PlayFabManager::CreatePrivateRoom() {
  NewTableAsk();
  privateRooms_.CreatePrivateRoom();
}

void PlayFabManager::CreateChallengeRoom() {
  NewTableAsk();
  competition_.CreateChallengeRoom();
}

void PlayFabManager::NewTableAsk() {
  createAttempts_ = 0;
  ++tableAsks_;
  competition_.Forget();
}

bool PlayFabManager::JoinChallengeRoom(const std::string& name) {
  NewTableAsk();
  competition_.JoinChallengeRoom(name);
  return true;
}

void PlayFabManager::JoinTournamentRoom(const std::string& name, const std::string& tournamentId,
                                        int seats) {
  NewTableAsk();
  competition_.JoinTournamentRoom(name, tournamentId, seats);
}

void PlayFabManager::JoinByRoomID(const std::string& code) {
  competition_.Forget();
  privateRooms_.JoinByRoomID(code);
}

void PlayFabManager::LeaveOldRoom() {
  // The last game's room (a finished game leaves for the home scene, not the room).
  if (!client_.InRoom()) return;
  channel_.reset();
  seats_.CancelTimer();
  client_.LeaveRoom();
}

void PlayFabManager::OnNoRoom() {
  if (pending_ == RoomAsk::kRandom) matchmaker_.CreateRandomRoom();
}

void PlayFabManager::PlayofflineMode() {
  gm_.FailedtoCreateRoom = true;
  ExtractBotScript(GenerateBotScript(rng_, gm_.playerTime), gm_);
  gm_.isPlayingWithComputer = true;
  FillOfflineSeats(gm_, rng_, options_.avatarCount);
  if (gm_.gameSceneStarted) return;
  gm_.gameSceneStarted = true;
  gm_.GameScene = core::GameSceneName(gm_);
  if (options_.loadScene) options_.loadScene(gm_.GameScene);
}

void PlayFabManager::OnRefused(int request, int code, const std::string& message) {
  Log::Warning("room: request " + std::to_string(request) + " refused (" + std::to_string(code) +
               "): " + message);
  if (request == wire::kCreateRoom) {
    CreateRefused(message);
    return;
  }
  if (request == wire::kEvent &&
      (code == static_cast<int>(rooms::ErrorCode::kInsufficientBalance) ||
       code == static_cast<int>(rooms::ErrorCode::kSessionUnavailable))) {
    // The start of a paid table: the service could not charge it.
    GiveUp(code == static_cast<int>(rooms::ErrorCode::kInsufficientBalance) ? kStartNotCovered
                                                                            : kStartUnavailable);
    return;
  }
  if (request == wire::kResumeRoom) {
    if (!resume_.Resuming()) return;  // an answer to a repeated ask after the game came back
    // The seat or the room is gone, or the game is too long to play again: forget it, and
    // leave the home screen to learn from the backend how it ended.
    Log::Info("room: the unfinished game cannot be resumed: " + message);
    gm_.endedGameRoom = resume_.RecordedRoom();
    gm_.endedGameStake = resume_.RecordedStake();
    resume_.Clear();
    resume_.Settle();
    sceneStarted_ = false;
    channel_.reset();
    return;
  }
  if (request == wire::kJoinRoom) {
    if (competition_.JoinRefused()) return;
    pending_ = RoomAsk::kNone;
    if (gm_.type != core::MyGameType::Private) {
      MatchPlayer(true);
      JoinRoomAndStartGame();
    } else if (MatchPlayersView* v = view_.Get()) {
      v->ShowJoinFailed(message);
    }
  }
}

void PlayFabManager::CreateRefused(const std::string& message) {
  Log::Info("room: Failed to create room: " + message);
  const RoomAsk ask = pending_;
  if (ask != RoomAsk::kRandom && ask != RoomAsk::kPrivate && ask != RoomAsk::kChallenge)
    return;  // the player no longer waits for that table
  if (++createAttempts_ >= options_.maxCreateAttempts) {
    createAttempts_ = 0;
    pending_ = RoomAsk::kNone;
    if (MatchPlayersView* v = view_.Get())
      v->ShowJoinFailed("Could not create a room: " + message);
    else if (options_.showFailsDialog)
      options_.showFailsDialog();
    return;
  }
  // The same kind of room (a private one with a fresh code): a random table never turns
  // into a private room, and a table the player left is not created behind its back.
  const double wait = options_.createRetryFirst * static_cast<double>(1 << (createAttempts_ - 1));
  loop_.CallLater(
      platform::Seconds(wait),
      [this, ask, asked = tableAsks_] {
        if (pending_ == ask && tableAsks_ == asked && !client_.InRoom()) CreateAgain(ask);
      },
      life_.Ref());
}

void PlayFabManager::CreateAgain(RoomAsk ask) {
  switch (ask) {
    case RoomAsk::kRandom:
      matchmaker_.CreateRandomRoom();
      return;
    case RoomAsk::kPrivate:
      privateRooms_.CreatePrivateRoom();
      return;
    case RoomAsk::kChallenge:
      competition_.CreateAgain();
      return;
    case RoomAsk::kNone:
    case RoomAsk::kJoinByName:
      return;
  }
}

// ---------------------------------------------------------------------------
// In a room

void PlayFabManager::OnJoined(bool created, bool rejoined) {
  if (rejoined) {
    if (options_.onLink) options_.onLink(Link::kUp, "");
    return;
  }
  room_.Reset();
  seats_.ResetDraws();
  pictures_.NewRoom();
  competition_.Forget();
  const RoomAsk was = pending_;
  pending_ = RoomAsk::kNone;
  createAttempts_ = 0;
  if (created) gm_.roomOwner = true;
  const auto& props = client_.Properties();
  auto prop = [&](const char* key) -> std::optional<int> {
    auto it = props.find(key);
    return it == props.end() ? std::nullopt : ParseRoomInt(it->second);
  };
  gm_.payoutCoins = prop("pc").value_or(0);  // no "pc": a free table
  if (auto v = prop("firstPrize")) gm_.firstplaceprize = *v;
  if (auto v = prop("secondPrize")) gm_.secondplaceprize = *v;
  if (auto it = props.find("bt"); it != props.end()) ExtractBotScript(it->second, gm_);
  // The room's game, not the one this device chose (a private room is joined by its code).
  if (auto it = props.find("m"); it != props.end() && !TakeModeFromKey(it->second, gm_))
    Log::Warning("room: the room's key names no game; this device's mode stays");
  gm_.firstPlayerInGame = prop("fp").value_or(0);
  gm_.avatarOpponent.reset();
  gm_.currentPlayersCount = 1;
  if (gm_.type == core::MyGameType::Private && client_.MaxMembers() > 0)
    gm_.requiredPlayers = client_.MaxMembers();
  const int members = static_cast<int>(client_.Members().size());
  if (members == 1) {
    gm_.roomOwner = true;
    WaitForNewPlayer();
  } else if (members >= gm_.requiredPlayers) {
    client_.SetFlags(0);
  }
  privateRooms_.Joined(created, was);
  tick_ = loop_.CallEvery(
      platform::Seconds(1), [this] { Tick(); }, room_.Ref());
  if (!gm_.roomOwner) {
    if (MatchPlayersView* v = view_.Get()) v->SetBackButton(false);
    for (const auto& [number, member] : client_.Members())
      if (number != client_.LocalMember()) pictures_.Identify(member.nickname);
  }
}

void PlayFabManager::OnMemberJoined(const RoomMemberInfo& member) {
  if (member.number == client_.LocalMember() || channel_) return;
  // A member back within its time-to-live keeps its seat.
  const std::string id = IdOfNickname(member.nickname);
  if (!id.empty() &&
      std::find(gm_.opponentsIDs.begin(), gm_.opponentsIDs.end(), id) != gm_.opponentsIDs.end())
    return;
  seats_.CancelTimer();
  if (static_cast<int>(client_.Members().size()) >= gm_.requiredPlayers) client_.SetFlags(0);
  if (MatchPlayersView* v = view_.Get()) v->SetStartUsable(true);
  pictures_.Identify(member.nickname);
}

void PlayFabManager::PlayerJoined(int slot, const std::string& id) {
  ++gm_.currentPlayersCount;
  if (std::find(gm_.opponentsIDs.begin(), gm_.opponentsIDs.end(), id) == gm_.opponentsIDs.end())
    return;
  if (MatchPlayersView* v = view_.Get()) v->ShowSeat(slot);
  if (!IsMasterClient(client_)) return;
  if (gm_.currentPlayersCount < gm_.requiredPlayers)
    WaitForNewPlayer();
  else
    StartGame();
}

void PlayFabManager::WaitForNewPlayer() { seats_.WaitForNewPlayer(); }

bool PlayFabManager::SeatTimerPending() const { return seats_.TimerPending(); }

void PlayFabManager::StartGame() {
  client_.SetFlags(0);
  seats_.CancelTimer();
  Status("Starting in 3");
  loop_.CallLater(
      platform::Seconds(3), [this] { startGameScene(); }, room_.Ref());
}

void PlayFabManager::StartPrivateGame() {
  if (IsMasterClient(client_) && client_.Members().size() > 1) startGameScene();
}

void PlayFabManager::startGameScene() {
  if (gm_.currentPlayersCount >= gm_.requiredPlayers || gm_.type == core::MyGameType::Private) {
    // The event goes out before this device's scene asks anything of the room, so
    // every member has its channel before the first game message arrives.
    client_.SendEvent(gm_.type == core::MyGameType::Private ? kBeginPrivateGame : kStartGame,
                      To::kAll, false, "");
    startAsked_ = true;
    // At a paid table the service holds the start until the session is charged and its id
    // set on the room; the master opens its scene on the start coming back, like the others,
    // so its game reads the session too.
    if (!PaidRoom(client_)) LoadGameScene();
  } else if (IsMasterClient(client_)) {
    WaitForNewPlayer();
  }
}

void PlayFabManager::LoadGameScene() {
  gm_.GameScene = core::GameSceneName(gm_);
  if (sceneStarted_ || gm_.gameSceneStarted) return;
  sceneStarted_ = true;
  gm_.gameSceneStarted = true;
  seats_.CancelTimer();
  CancelGiveUp();
  if (tick_ != 0) loop_.Cancel(tick_);
  tick_ = 0;
  channel_ = std::make_unique<NetTableChannel>(loop_, client_);
  if (client_.InRoom()) resume_.Save(client_.RoomName(), MyId());
  if (options_.loadScene) options_.loadScene(gm_.GameScene);
}

void PlayFabManager::OnEvent(int sender, int code, const std::string& payload) {
  switch (code) {
    case kBeginPrivateGame:
    case kStartGame:
      LoadGameScene();
      return;
    case kStartWithBots:
      if (sender != client_.LocalMember() && !channel_) seats_.LoadBots();
      return;
    case kReadyToPlay:
      ++gm_.readyPlayersCount;
      return;
    case kAddBot:
      seats_.AddBotAsked(payload, channel_ != nullptr);
      return;
    default:
      if (std::find(kGameCodes.begin(), kGameCodes.end(), code) == kGameCodes.end() &&
          code != 198 && code != 181)
        Log::Info("room: event " + std::to_string(code) + " is not ours; ignored");
  }
}

void PlayFabManager::OnMemberLeft(const RoomMemberInfo& member) {
  gm_.opponentDisconnected = true;
  gm_.invitationID.clear();
  if (channel_) return;  // the game screen handles a departure
  Log::Info("room: PLAYER DISCONNECTED " + member.nickname);
  MatchPlayersView* v = view_.Get();
  if (v != nullptr) v->SetStartUsable(client_.Members().size() > 1);
  seats_.CancelTimer();
  if (v != nullptr) v->PlayerDisconnected();
  client_.LeaveRoom();
}

void PlayFabManager::OnMasterSwitched(int master) {
  if (channel_) return;
  // A private room closes when its master changes. At a random table the new master takes over the
  // countdown.
  if (gm_.type == core::MyGameType::Private) {
    client_.LeaveRoom();
    if (MatchPlayersView* v = view_.Get()) v->ShowJoinFailed(kRoomClosed);
    return;
  }
  if (master == client_.LocalMember()) WaitForNewPlayer();
}

void PlayFabManager::OnLeft() {
  gm_.roomOwner = false;
  channel_.reset();
  room_.Reset();
  seats_.ForgetTimer();
  tick_ = 0;
  gm_.resetAllData();
}

void PlayFabManager::CancelWaitingForPlayer() {
  Log::Info("room: Leaving room...");
  seats_.CancelTimer();
  CancelGiveUp();
  pending_ = RoomAsk::kNone;
  if (client_.InRoom()) client_.LeaveRoom();
}

void PlayFabManager::CloseGame() {
  CancelWaitingForPlayer();
  gm_.roomOwner = false;
  gm_.resetAllData();
  if (options_.loadScene) options_.loadScene("MenuScene");
}

// ---------------------------------------------------------------------------
// Coming back to an unfinished game

bool PlayFabManager::HasUnfinishedGame() const { return resume_.HasUnfinishedGame(); }

void PlayFabManager::ResumeIfRecorded() {
  if (!resume_.HasUnfinishedGame() || resume_.Resuming() || channel_) return;
  resume_.Want();
  if (client_.GetState() == RoomClient::State::kReady && !client_.InRoom()) StartResume();
}

void PlayFabManager::StartResume() {
  const std::string room = resume_.Begin();
  Log::Info("room: going back into the unfinished game in " + room);
  room_.Reset();
  sceneStarted_ = true;  // the game scene opens with the replay, not with a start
  // Listening before the answer: the game so far comes right after the Joined.
  channel_ = std::make_unique<NetTableChannel>(loop_, client_);
  client_.ResumeRoom(room);
}

void PlayFabManager::OnReplay(const TableReplay&) {
  if (!resume_.Resuming()) return;
  resume_.Settle();
  if (!resume_.Restore(MyId())) {
    Log::Warning("room: the recorded table cannot be read; leaving that game");
    resume_.Clear();
    channel_.reset();
    sceneStarted_ = false;
    client_.LeaveRoom();
    return;
  }
  gm_.gameSceneStarted = true;
  gm_.GameScene = core::GameSceneName(gm_);  // the recorded game's
  if (options_.onLink) options_.onLink(Link::kUp, "");
  // After every listener has the replay: the channel keeps it for the game.
  loop_.Post(
      [this] {
        if (channel_ && options_.loadScene) options_.loadScene(gm_.GameScene);
      },
      room_.Ref());
}

void PlayFabManager::GameLeft() { resume_.Clear(); }

// ---------------------------------------------------------------------------
// The status line

void PlayFabManager::Status(const std::string& text) {
  // The text is kept without the seconds, so Tick can add a fresh number to it each time.
  statusBase_ = text;
  if (MatchPlayersView* v = view_.Get()) v->SetStatus(text);
}

void PlayFabManager::Tick() {
  MatchPlayersView* v = view_.Get();
  if (v == nullptr || channel_ || statusBase_ != "Finding players...") return;
  // What every member of the room sees alike: its seats, people and computer seats.
  int seated = static_cast<int>(client_.Members().size());
  for (const std::string& id : gm_.opponentsIDs)
    if (id.find("_BOT") != std::string::npos) ++seated;
  v->SetStatus(statusBase_ + " " + std::to_string(std::min(seated, gm_.requiredPlayers)) + "/" +
               std::to_string(gm_.requiredPlayers));
}

}  // namespace match::net
