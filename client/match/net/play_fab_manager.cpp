#include "match/net/play_fab_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/game_manager.h"
#include "core/play_setup.h"
#include "core/pref_keys.h"
#include "match/offline_room_controller.h"
#include "platform/log.h"

namespace match::net {
namespace {

using platform::Log;

constexpr int kBeginPrivateGame = 171;
constexpr int kStartWithBots = 173;
constexpr int kStartGame = 174;
constexpr int kReadyToPlay = 179;
constexpr int kAddBot = 180;
// The game's own codes and calls, which the table channel carries.
constexpr std::array<int, 8> kGameCodes = {50, 51, 52, 172, 175, 176, 177, 178};

constexpr std::uint32_t kRoomTtlMs = 120000;
constexpr const char* kRoomClosed = "Room closed";

const char* ModeName(core::MyGameMode m) {
  switch (m) {
    case core::MyGameMode::Classic:
      return "Classic";
    case core::MyGameMode::Master:
      return "Master";
    case core::MyGameMode::Quick:
      return "Quick";
  }
  return "Classic";
}

const char* TypeName(core::MyGameType t) {
  switch (t) {
    case core::MyGameType::TwoPlayer:
      return "TwoPlayer";
    case core::MyGameType::FourPlayer:
      return "FourPlayer";
    case core::MyGameType::Private:
      return "Private";
  }
  return "TwoPlayer";
}

std::optional<int> ParseInt(const std::string& text) {
  int v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

constexpr std::array<const char*, 10> kStockNames = {"Speedster", "Turbo",    "Nitro", "Velocity",
                                                     "Racer",     "Storm",    "Blaze", "Shadow",
                                                     "Thunder",   "Lightning"};

}  // namespace

std::string MatchingKey(const core::GameManager& gm) {
  const char* variant = gm.isSkillMode ? "SkillMode" : gm.classicMode ? "ClassicMode" : "TimerMode";
  return std::string(ModeName(gm.mode)) + TypeName(gm.type) + std::to_string(gm.payoutCoins) +
         variant;
}

bool TakeModeFromKey(const std::string& key, core::GameManager& gm) {
  const std::string_view k = key;
  std::optional<core::MyGameMode> mode;
  for (const core::MyGameMode m :
       {core::MyGameMode::Classic, core::MyGameMode::Master, core::MyGameMode::Quick})
    if (k.starts_with(ModeName(m))) mode = m;
  const bool skill = k.ends_with("SkillMode");
  const bool classic = k.ends_with("ClassicMode");
  if (!mode || (!skill && !classic && !k.ends_with("TimerMode"))) return false;
  gm.mode = *mode;
  gm.isSkillMode = skill;
  gm.classicMode = classic;
  return true;
}

std::string DrawPrivateCode(std::mt19937_64& rng) {
  std::string code;
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 8; ++i) code.push_back(static_cast<char>('0' + digit(rng)));
  return code;
}

std::string GenerateBotScript(std::mt19937_64& rng, double playerTime) {
  static constexpr std::array<int, 15> kSixes = {3,  6,  14, 21, 25, 26, 30, 36,
                                                 37, 40, 44, 45, 49, 55, 56};
  std::uniform_int_distribution<int> die(1, 6);
  std::uniform_int_distribution<int> low(1, 5);
  std::string values;
  int sixes = 0;
  for (int i = 0; i < 100; ++i) {
    int v = 6;
    if (std::find(kSixes.begin(), kSixes.end(), i) == kSixes.end()) {
      v = die(rng);
      if (v == 6 && sixes == 2) {
        v = low(rng);
        sixes = 1;
      } else if (v == 6) {
        ++sixes;
      } else {
        sixes = 0;
      }
    }
    if (i > 0) values += ',';
    values += std::to_string(v);
  }
  const double from = std::max(playerTime / 10.0, 1.5);
  const double to = std::max(from, playerTime * 0.125);
  std::uniform_real_distribution<double> delay(from, to);
  std::string delays;
  for (int i = 0; i < 100; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", delay(rng));
    if (i > 0) delays += ',';
    delays += buf;
  }
  return values + ";" + delays;
}

void ExtractBotScript(const std::string& script, core::GameManager& gm) {
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  const auto semi = script.find(';');
  auto each = [](const std::string& part, const std::function<void(const std::string&)>& f) {
    std::size_t at = 0;
    while (at <= part.size()) {
      const auto comma = part.find(',', at);
      const std::string item = part.substr(at, comma == std::string::npos ? comma : comma - at);
      if (!item.empty()) f(item);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  };
  each(script.substr(0, semi), [&](const std::string& v) {
    if (auto n = ParseInt(v)) gm.botDiceValues.push_back(*n);
  });
  if (semi == std::string::npos) return;
  each(script.substr(semi + 1), [&](const std::string& v) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (end != v.c_str()) gm.botDelays.push_back(d);
  });
}

RoomClient::Identity IdentityFromPrefs(const platform::PreferenceStore& prefs) {
  RoomClient::Identity id;
  id.playerId = prefs.GetString(core::pref_keys::kPID);
  id.token = prefs.GetString(core::pref_keys::kSessionToken);
  id.nickname = prefs.GetString(core::pref_keys::kN, "Guest123") + "|" + id.playerId;
  return id;
}

PlayFabManager::PlayFabManager(platform::IoPump& pump, core::GameManager& gm, Options options,
                               RoomClient::Options clientOptions)
    : loop_(pump.Loop()),
      gm_(gm),
      options_(std::move(options)),
      client_(pump, std::move(clientOptions)),
      rng_(options_.seed) {
  client_.AddListener(this);
  ResetDraws();
}

PlayFabManager::~PlayFabManager() {
  channel_.reset();
  client_.RemoveListener(this);
  // The app ends (quit control, exit dialog, window closed): the others see the seat go
  // now, not after the member time-to-live. Bounded: a dead network costs no freeze.
  if (client_.InRoom() && !client_.LeaveBeforeExit(kLeaveAtExit))
    Log::Info("room: the leave was not confirmed before the app ended");
  client_.Disconnect();
}

// ---------------------------------------------------------------------------
// Connection and lobby

void PlayFabManager::Connect() {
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

void PlayFabManager::Disconnect() {
  if (resuming_) {
    // The game so far did not arrive: ask again on the next connection.
    resuming_ = false;
    resumeWanted_ = true;
    sceneStarted_ = false;
  }
  channel_.reset();
  client_.Disconnect();
  isInMaster_ = false;
  isInLobby_ = false;
  onlineAsked_.reset();
}

std::optional<std::uint32_t> PlayFabManager::PlayersOnline() {
  const platform::TimePoint now = loop_.Now();
  if (client_.GetState() == RoomClient::State::kReady &&
      (!onlineAsked_ || now - *onlineAsked_ >= kOnlineRefresh)) {
    onlineAsked_ = now;
    client_.QueryOnline();
  }
  return client_.PlayersOnline();
}

void PlayFabManager::JoinLobby() {
  if (client_.GetState() == RoomClient::State::kReady) client_.JoinLobby();
}

void PlayFabManager::SetLobbyCallbacks(LobbyCallbacks callbacks) {
  lobby_ = std::move(callbacks);
  if (isInMaster_ && lobby_.connectedToMaster && lobby_.owner.Alive()) lobby_.connectedToMaster();
  if (isInLobby_ && lobby_.joinedLobby && lobby_.owner.Alive()) lobby_.joinedLobby();
}

void PlayFabManager::OnReady() {
  isInMaster_ = true;
  if (options_.onLink && !client_.InRoom()) options_.onLink(Link::kUp, "");
  if (lobby_.connectedToMaster && lobby_.owner.Alive()) lobby_.connectedToMaster();
  if (resumeWanted_ && !client_.InRoom()) StartResume();
  client_.JoinLobby();
}

void PlayFabManager::OnRoomList(const std::vector<RoomListing>& rooms) {
  roomList_ = rooms;
  Log::Info("room: Updated Room List: " + std::to_string(rooms.size()));
  if (isInLobby_) return;
  isInLobby_ = true;
  if (lobby_.joinedLobby && lobby_.owner.Alive()) lobby_.joinedLobby();
  if (pending_ == Pending::kJoinByName && !client_.InRoom()) client_.JoinRoom(joinName_);
}

void PlayFabManager::OnConnectionLost(const std::string& why) {
  if (options_.onLink) options_.onLink(Link::kReconnecting, why);
  if (lobby_.disconnected && lobby_.owner.Alive()) lobby_.disconnected(why);
}

void PlayFabManager::OnRoomLost() {
  ClearResume();
  resuming_ = false;
  channel_.reset();
  room_.Reset();
  if (options_.onLink) options_.onLink(Link::kLost, "the room is gone");
}

// ---------------------------------------------------------------------------
// Table choice

void PlayFabManager::MatchPlayer(bool showBack) {
  gm_.requiredPlayers = RequiredFromType();
  if (MatchPlayersView* v = view_.Get()) {
    v->Reset(showBack);
    v->SetBackButton(showBack);
  }
}

int PlayFabManager::RequiredFromType() const {
  if (gm_.type == core::MyGameType::TwoPlayer) return 2;
  if (gm_.type == core::MyGameType::Private)
    return gm_.Subtype == core::MyGameSubType::PrivateFourPlayer && options_.fourPlayerEnabled ? 4
                                                                                               : 2;
  return options_.fourPlayerEnabled ? 4 : 2;
}

void PlayFabManager::JoinRoomAndStartGame() {
  if (!isInLobby_ || !isInMaster_) {
    // A table with a stake is never played offline: that would be a free game the
    // player chose to pay for. It fails, and nothing is charged.
    if (gm_.payoutCoins > 0) {
      Log::Warning("room: no room service for a table at a stake; not played offline");
      pending_ = Pending::kNone;
      if (options_.showFailsDialog) options_.showFailsDialog();
      return;
    }
    // No service: a free game against the computer on this device.
    core::SetPlayOfflineFlags(gm_);
    gm_.payoutCoins = 0;
    PlayofflineMode();
    return;
  }
  LeaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredFromType();
  sceneStarted_ = false;
  pending_ = Pending::kRandom;
  Status("Finding players...");
  // A random room of another kind (a contest's, a league's) is another table.
  RoomProps expected = {{"m", MatchingKey(gm_), true}};
  for (auto& p : TableKind(true)) expected.push_back(std::move(p));
  client_.JoinRandom(expected);
}

RoomProps PlayFabManager::TableKind(bool random) const {
  std::string kind = random ? "menu" : "private";
  std::string ref;
  if (gm_.isLeague) {
    kind = "league";
    ref = gm_.league_id;
  } else if (gm_.Challangeid != 0) {
    // Contests are found by random matchmaking; a challenge is played in a room of its own.
    kind = random ? "contest" : "challenge";
    ref = std::to_string(gm_.Challangeid);
  }
  RoomProps props = {{"tk", kind, false}};
  if (!ref.empty()) props.push_back({"tr", ref, false});
  return props;
}

void PlayFabManager::LeaveOldRoom() {
  // The last game's room (a finished game leaves for the home scene, not the room).
  if (!client_.InRoom()) return;
  channel_.reset();
  CancelSeatTimer();
  client_.LeaveRoom();
}

void PlayFabManager::OnNoRoom() {
  if (pending_ == Pending::kRandom) CreateRandomRoom();
}

std::string PlayFabManager::NewSeed() { return std::to_string(rng_() >> 1); }

// A stake makes the table paid: the service then draws its dice and opens its session.
void PlayFabManager::AddEntryFee(CreateOptions& o) const {
  if (gm_.payoutCoins > 0) o.props.push_back({"pc", std::to_string(gm_.payoutCoins), true});
}

void PlayFabManager::CreateRandomRoom() {
  CreateOptions o;
  o.maxMembers = gm_.requiredPlayers;
  o.flags = wire::kOpen | wire::kVisible;
  o.memberTtlMs = kRoomTtlMs;
  o.emptyTtlMs = kRoomTtlMs;
  const std::string script = GenerateBotScript(rng_, gm_.playerTime);
  const int fp = std::uniform_int_distribution<int>(0, std::max(0, gm_.requiredPlayers - 1))(rng_);
  o.props = {{"m", MatchingKey(gm_), true},
             {"bt", script, false},
             {"fp", std::to_string(fp), false},
             {"seed", NewSeed(), false}};
  for (auto& p : TableKind(true)) o.props.push_back(std::move(p));
  AddEntryFee(o);
  client_.CreateRoom(o);
}

void PlayFabManager::CreatePrivateRoom() {
  gm_.JoinedByID = false;
  gm_.type = core::MyGameType::Private;
  LeaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredFromType();
  sceneStarted_ = false;
  pending_ = Pending::kPrivate;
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
             {"seed", NewSeed(), false},
             {"m", MatchingKey(gm_), false}};
  for (auto& p : TableKind(false)) o.props.push_back(std::move(p));
  AddEntryFee(o);
  Log::Info("room: Private room name: " + privateCode_);
  Status("Waiting for your friends");
  if (MatchPlayersView* v = view_.Get()) v->UpdateRoomID("Fetching...");
  client_.CreateRoom(o);
}

void PlayFabManager::CreateChallengeRoom() {
  gm_.classicMode = false;
  gm_.isPrivateLudoCheck = true;
  gm_.type = core::MyGameType::Private;
  gm_.resetAllData();
  gm_.requiredPlayers = 4;
  sceneStarted_ = false;
  pending_ = Pending::kChallenge;
  CreateOptions o;
  o.maxMembers = 4;
  o.flags = wire::kOpen;  // open but not listed
  o.props = {
      {"seed", NewSeed(), false}, {"tk", "challenge", false}, {"m", MatchingKey(gm_), false}};
  if (gm_.Challangeid != 0) o.props.push_back({"tr", std::to_string(gm_.Challangeid), false});
  client_.CreateRoom(o);
}

bool PlayFabManager::JoinChallengeRoom(const std::string& name) {
  gm_.JoinedByID = true;
  gm_.type = core::MyGameType::Private;
  gm_.classicMode = false;
  const bool listed = std::any_of(roomList_.begin(), roomList_.end(),
                                  [&](const RoomListing& r) { return r.name == name; });
  if (!listed) {
    Log::Info("room: Room not found!");
    return false;
  }
  gm_.resetAllData();
  sceneStarted_ = false;
  pending_ = Pending::kJoinByName;
  joinName_ = name;
  client_.JoinRoom(name);
  return true;
}

void PlayFabManager::JoinByRoomID(const std::string& code) {
  gm_.JoinedByID = true;
  gm_.payoutCoins = 0;
  gm_.type = core::MyGameType::Private;
  LeaveOldRoom();
  gm_.resetAllData();
  gm_.requiredPlayers = RequiredFromType();
  sceneStarted_ = false;
  pending_ = Pending::kJoinByName;
  joinName_ = code;
  Status("Joining room " + code);
  if (isInLobby_) {
    client_.JoinRoom(code);
  } else {
    Log::Info("room: Not in a lobby. Joining lobby first.");
    JoinLobby();
  }
}

void PlayFabManager::PlayofflineMode() {
  gm_.FailedtoCreateRoom = true;
  ExtractBotScript(GenerateBotScript(rng_, gm_.playerTime), gm_);
  gm_.isPlayingWithComputer = true;
  FillOfflineSeats(gm_, rng_, options_.avatarCount);
  if (gm_.gameSceneStarted) return;
  gm_.gameSceneStarted = true;
  gm_.GameScene = gm_.isHancricket ? "HandCricket" : "LudoGame";
  if (options_.loadScene) options_.loadScene(gm_.GameScene);
}

void PlayFabManager::OnRefused(int request, int code, const std::string& message) {
  Log::Warning("room: request " + std::to_string(request) + " refused (" + std::to_string(code) +
               "): " + message);
  if (request == wire::kCreateRoom) {
    Log::Info("room: Failed to create room: " + message);
    if (++createAttempts_ >= options_.maxCreateAttempts) {
      createAttempts_ = 0;
      pending_ = Pending::kNone;
      if (MatchPlayersView* v = view_.Get())
        v->ShowJoinFailed("Could not create a room: " + message);
      else if (options_.showFailsDialog)
        options_.showFailsDialog();
      return;
    }
    // A fresh code after a pause that doubles with each failure.
    const double wait = options_.createRetryFirst * static_cast<double>(1 << (createAttempts_ - 1));
    loop_.CallLater(
        platform::Seconds(wait), [this] { CreatePrivateRoom(); }, life_.Ref());
    return;
  }
  if (request == wire::kResumeRoom) {
    if (!resuming_) return;  // an answer to a repeated ask after the game came back
    // The seat or the room is gone, or the game is too long to play again: forget it.
    Log::Info("room: the unfinished game cannot be resumed: " + message);
    ClearResume();
    resuming_ = false;
    sceneStarted_ = false;
    channel_.reset();
    return;
  }
  if (request == wire::kJoinRoom) {
    pending_ = Pending::kNone;
    if (gm_.type != core::MyGameType::Private) {
      MatchPlayer(true);
      JoinRoomAndStartGame();
    } else if (MatchPlayersView* v = view_.Get()) {
      v->ShowJoinFailed(message);
    }
  }
}

// ---------------------------------------------------------------------------
// In a room

bool PlayFabManager::IsMaster() const {
  return client_.InRoom() && client_.LocalMember() == client_.MasterClient();
}

void PlayFabManager::OnJoined(bool created, bool rejoined) {
  if (rejoined) {
    if (options_.onLink) options_.onLink(Link::kUp, "");
    return;
  }
  room_.Reset();
  ResetDraws();
  const Pending was = pending_;
  pending_ = Pending::kNone;
  createAttempts_ = 0;
  if (created) {
    roomOwner_ = true;
    gm_.roomOwner = true;
  }
  const auto& props = client_.Properties();
  auto prop = [&](const char* key) -> std::optional<int> {
    auto it = props.find(key);
    return it == props.end() ? std::nullopt : ParseInt(it->second);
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
    roomOwner_ = true;
    WaitForNewPlayer();
  } else if (members >= gm_.requiredPlayers) {
    client_.SetFlags(0);
  }
  if (created && was == Pending::kPrivate) {
    if (MatchPlayersView* v = view_.Get()) v->UpdateRoomID(privateCode_);
    gm_.privateRoomID = privateCode_;
  }
  waitingSince_ = loop_.Now();
  tick_ = loop_.CallEvery(
      platform::Seconds(1), [this] { Tick(); }, room_.Ref());
  if (!gm_.roomOwner) {
    if (MatchPlayersView* v = view_.Get()) v->SetBackButton(false);
    for (const auto& [number, member] : client_.Members())
      if (number != client_.LocalMember()) IdentifyMember(member.nickname);
  }
}

void PlayFabManager::OnMemberJoined(const RoomMemberInfo& member) {
  if (member.number == client_.LocalMember() || channel_) return;
  // A member back within its time-to-live keeps its seat.
  const std::string id = IdOfNickname(member.nickname);
  if (!id.empty() &&
      std::find(gm_.opponentsIDs.begin(), gm_.opponentsIDs.end(), id) != gm_.opponentsIDs.end())
    return;
  CancelSeatTimer();
  if (static_cast<int>(client_.Members().size()) >= gm_.requiredPlayers) client_.SetFlags(0);
  if (MatchPlayersView* v = view_.Get()) v->SetStartUsable(true);
  IdentifyMember(member.nickname);
}

void PlayFabManager::IdentifyMember(const std::string& nickname) {
  const auto bar = nickname.find('|');
  if (bar == std::string::npos) return;  // not one of ours
  const std::string name = nickname.substr(0, bar);
  const std::string id = nickname.substr(bar + 1);
  const auto slots = static_cast<std::size_t>(core::GameManager::kOpponentSlots);
  if (gm_.opponentsIDs.size() < slots) gm_.opponentsIDs.resize(slots);
  if (gm_.opponentsNames.size() < slots) gm_.opponentsNames.resize(slots);
  if (gm_.opponentsAvatars.size() < slots) gm_.opponentsAvatars.resize(slots);
  int slot = 0;
  for (std::size_t i = 0; i < slots; ++i)
    if (gm_.opponentsIDs[i].empty()) {
      slot = static_cast<int>(i);
      break;
    }
  for (std::string* n : {&gm_.Name1, &gm_.Name2, &gm_.Name3})
    if (n->size() <= 1) {
      *n = name;
      break;
    }
  gm_.opponentsNames[slot] = name;
  gm_.opponentsIDs[slot] = id;
  if (!options_.fetchDetails) {
    StockPicture(slot, id, 0);
    return;
  }
  options_.fetchDetails(id, [this, slot, id](std::optional<std::string> photo) {
    PictureFor(slot, id, std::move(photo));
  });
}

void PlayFabManager::PictureFor(int slot, const std::string& id, std::optional<std::string> photo) {
  if (!photo) {
    // Shown with its nickname and a stock picture, and counted: a table must not
    // wait for ever on a backend that cannot answer.
    ++detailsFailures_;
    Log::Warning("room: the details of " + id + " could not be fetched; a stock picture stands in");
    StockPicture(slot, id, options_.maxStockDownloads);
    return;
  }
  if (!options_.download || photo->empty()) {
    StockPicture(slot, id, 0);
    return;
  }
  options_.download(*photo, [this, slot, id](core::Image img) {
    if (!img) {
      StockPicture(slot, id, 0);
      return;
    }
    gm_.opponentsAvatars[slot] = std::move(img);
    PlayerJoined(slot, id);
  });
}

void PlayFabManager::StockPicture(int slot, const std::string& id, int attempt) {
  if (attempt >= options_.maxStockDownloads || !options_.download ||
      options_.stockAvatarBase.empty()) {
    if (!options_.avatarSprites.empty()) {
      const auto n =
          std::uniform_int_distribution<std::size_t>(0, options_.avatarSprites.size() - 1)(rng_);
      gm_.opponentsAvatars[slot] = options_.avatarSprites[n];
    }
    PlayerJoined(slot, id);
    return;
  }
  const int nr = std::uniform_int_distribution<int>(1, 27)(rng_);
  const std::string url = options_.stockAvatarBase + "Avatar/" + std::to_string(nr) + ".png";
  options_.download(url, [this, slot, id, attempt](core::Image img) {
    if (img) {
      gm_.opponentsAvatars[slot] = std::move(img);
      PlayerJoined(slot, id);
      return;
    }
    // Bounded: 1 s, 2 s, 4 s apart, then a built-in picture.
    loop_.CallLater(
        platform::Seconds(static_cast<double>(1 << attempt)),
        [this, slot, id, attempt] { StockPicture(slot, id, attempt + 1); }, room_.Ref());
  });
}

void PlayFabManager::PlayerJoined(int slot, const std::string& id) {
  ++gm_.currentPlayersCount;
  if (std::find(gm_.opponentsIDs.begin(), gm_.opponentsIDs.end(), id) == gm_.opponentsIDs.end())
    return;
  if (MatchPlayersView* v = view_.Get()) v->ShowSeat(slot);
  if (!IsMaster()) return;
  if (gm_.currentPlayersCount < gm_.requiredPlayers)
    WaitForNewPlayer();
  else
    StartGame();
}

void PlayFabManager::WaitForNewPlayer() {
  if (!IsMaster() || gm_.type == core::MyGameType::Private) return;
  CancelSeatTimer();
  const double after =
      std::uniform_real_distribution<double>(options_.seatFillMin, options_.seatFillMax)(rng_);
  seatTimer_ = loop_.CallLater(
      platform::Seconds(after),
      [this] {
        seatTimer_ = 0;
        StartGameWithBots();
      },
      room_.Ref());
}

void PlayFabManager::CancelSeatTimer() {
  if (seatTimer_ != 0) loop_.Cancel(seatTimer_);
  seatTimer_ = 0;
}

bool PlayFabManager::SeatTimerPending() const {
  return seatTimer_ != 0 && loop_.IsPending(seatTimer_);
}

void PlayFabManager::StartGameWithBots() {
  if (!IsMaster()) {
    Log::Info("room: Not Master client");
    return;
  }
  if (static_cast<int>(client_.Members().size()) >= gm_.requiredPlayers) return;
  client_.SendEvent(kStartWithBots, To::kAll, false, "");
  LoadBots();
}

void PlayFabManager::ResetDraws() {
  dexes_.fill(100);
  y_ = 0;
  botNamesUsed_.clear();
}

void PlayFabManager::LoadBots() {
  ResetDraws();
  client_.SetFlags(0);
  Status("Adding computer players...");
  if (!IsMaster()) return;
  if (options_.botsEnabled && !options_.botsEnabled()) return;
  loop_.CallLater(
      platform::Seconds(3), [this] { AddBots(); }, room_.Ref());
}

void PlayFabManager::AddBots() {
  if (!client_.InRoom()) return;
  const int members = static_cast<int>(client_.Members().size());
  if (members >= gm_.requiredPlayers) return;
  client_.SendEvent(kStartWithBots, To::kAll, false, "");
  const int need = gm_.requiredPlayers - members;
  int asked = 0;
  for (int slot = 0; slot < core::GameManager::kOpponentSlots && asked < need; ++slot) {
    if (slot < static_cast<int>(gm_.opponentsIDs.size()) && !gm_.opponentsIDs[slot].empty())
      continue;
    client_.SendEvent(kAddBot, To::kAll, false, std::to_string(slot));
    ++asked;
  }
}

void PlayFabManager::AddBot(int slot) {
  const auto slots = static_cast<std::size_t>(core::GameManager::kOpponentSlots);
  if (gm_.opponentsIDs.size() < slots) gm_.opponentsIDs.resize(slots);
  if (gm_.opponentsNames.size() < slots) gm_.opponentsNames.resize(slots);
  if (gm_.opponentsAvatars.size() < slots) gm_.opponentsAvatars.resize(slots);
  if (gm_.opponentsAvatarsIndex.size() < slots) gm_.opponentsAvatarsIndex.resize(slots, 5);
  const std::string id = "_BOT" + std::to_string(slot);
  if (!gm_.opponentsIDs[static_cast<std::size_t>(slot)].empty()) return;
  // A stock avatar no other computer seat of this table has.
  const int count = std::max(1, options_.avatarCount);
  std::vector<int> free;
  for (int nr = 0; nr < count; ++nr)
    if (std::find(dexes_.begin(), dexes_.end(), nr) == dexes_.end()) free.push_back(nr);
  const int nr =
      free.empty() ? 0 : free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng_)];
  if (y_ < dexes_.size()) dexes_[y_++] = nr;
  // A name no other seat of this table has (the list may repeat names).
  std::vector<std::string> names =
      gm_.isLeague && !gm_.leaguebotsName.empty() ? gm_.leaguebotsName : gm_.botsName;
  if (names.empty()) names.assign(kStockNames.begin(), kStockNames.end());
  for (auto& n : names) std::erase(n, '"');
  std::vector<std::string> choices;
  for (const auto& n : names) {
    const bool taken =
        n.empty() ||
        std::find(botNamesUsed_.begin(), botNamesUsed_.end(), n) != botNamesUsed_.end() ||
        std::find(gm_.opponentsNames.begin(), gm_.opponentsNames.end(), n) !=
            gm_.opponentsNames.end() ||
        std::find(choices.begin(), choices.end(), n) != choices.end();
    if (!taken) choices.push_back(n);
  }
  std::string name =
      choices.empty()
          ? "Computer " + std::to_string(slot + 1)
          : choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_)];
  botNamesUsed_.push_back(name);
  const auto s = static_cast<std::size_t>(slot);
  if (static_cast<std::size_t>(nr) < options_.avatarSprites.size())
    gm_.opponentsAvatars[s] = options_.avatarSprites[static_cast<std::size_t>(nr)];
  gm_.opponentsAvatarsIndex[s] = nr;
  gm_.opponentsIDs[s] = id;
  gm_.opponentsNames[s] = name;
  if (slot == 0) {
    gm_.bot1id = nr;
    gm_.Name1 = name;
  } else if (slot == 1) {
    gm_.bot2id = nr;
    gm_.Name2 = name;
  } else {
    gm_.bot3id = nr;
    gm_.Name3 = name;
  }
  PlayerJoined(slot, id);
}

void PlayFabManager::StartGame() {
  client_.SetFlags(0);
  CancelSeatTimer();
  Status("Starting in 3");
  loop_.CallLater(
      platform::Seconds(3), [this] { startGameScene(); }, room_.Ref());
}

void PlayFabManager::StartPrivateGame() {
  if (IsMaster() && client_.Members().size() > 1) startGameScene();
}

void PlayFabManager::startGameScene() {
  if (gm_.currentPlayersCount >= gm_.requiredPlayers || gm_.type == core::MyGameType::Private) {
    // The event goes out before this device's scene asks anything of the room, so
    // every member has its channel before the first game message arrives.
    client_.SendEvent(gm_.type == core::MyGameType::Private ? kBeginPrivateGame : kStartGame,
                      To::kAll, false, "");
    // At a paid table the service holds the start until the session is charged and its id
    // set on the room; the master opens its scene on the start coming back, like the others,
    // so its game reads the session too.
    if (!PaidRoom()) LoadGameScene();
  } else if (IsMaster()) {
    WaitForNewPlayer();
  }
}

bool PlayFabManager::PaidRoom() const {
  const auto it = client_.Properties().find("pc");
  if (it == client_.Properties().end()) return false;
  int fee = 0;
  const std::string& pc = it->second;
  const auto [end, ec] = std::from_chars(pc.data(), pc.data() + pc.size(), fee);
  return ec == std::errc() && end == pc.data() + pc.size() && fee > 0;
}

void PlayFabManager::LoadGameScene() {
  gm_.GameScene = gm_.isHancricket ? "HandCricket" : "LudoGame";
  if (sceneStarted_ || gm_.gameSceneStarted) return;
  sceneStarted_ = true;
  gm_.gameSceneStarted = true;
  CancelSeatTimer();
  if (tick_ != 0) loop_.Cancel(tick_);
  tick_ = 0;
  channel_ = std::make_unique<NetTableChannel>(loop_, client_);
  if (!gm_.isHancricket) SaveResume();
  if (options_.loadScene) options_.loadScene(gm_.GameScene);
}

void PlayFabManager::OnEvent(int sender, int code, const std::string& payload) {
  switch (code) {
    case kBeginPrivateGame:
    case kStartGame:
      LoadGameScene();
      return;
    case kStartWithBots:
      if (sender != client_.LocalMember() && !channel_) LoadBots();
      return;
    case kReadyToPlay:
      ++gm_.readyPlayersCount;
      return;
    case kAddBot: {
      const auto slot = ParseInt(payload);
      if (!slot || *slot < 0 || *slot >= core::GameManager::kOpponentSlots || channel_) {
        Log::Warning("room: a computer seat for a bad slot \"" + payload + "\" is ignored");
        return;
      }
      Log::Info("room: Adding bot at index: " + std::to_string(*slot) + " on all clients.");
      const double wait = std::uniform_real_distribution<double>(0.0, 0.9)(rng_);
      loop_.CallLater(
          platform::Seconds(wait), [this, s = *slot] { AddBot(s); }, room_.Ref());
      return;
    }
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
  CancelSeatTimer();
  if (v != nullptr) v->PlayerDisconnected();
  client_.LeaveRoom();
}

void PlayFabManager::OnMasterSwitched(int master) {
  if (channel_) return;
  if (gm_.type == core::MyGameType::Private) {
    client_.LeaveRoom();
    if (MatchPlayersView* v = view_.Get()) v->ShowJoinFailed(kRoomClosed);
    return;
  }
  if (master == client_.LocalMember()) WaitForNewPlayer();
}

void PlayFabManager::OnLeft() {
  roomOwner_ = false;
  gm_.roomOwner = false;
  channel_.reset();
  room_.Reset();
  seatTimer_ = 0;
  tick_ = 0;
  gm_.resetAllData();
}

void PlayFabManager::CancelWaitingForPlayer() {
  Log::Info("room: Leaving room...");
  CancelSeatTimer();
  pending_ = Pending::kNone;
  if (client_.InRoom()) client_.LeaveRoom();
}

void PlayFabManager::CloseGame() {
  CancelWaitingForPlayer();
  roomOwner_ = false;
  gm_.roomOwner = false;
  gm_.resetAllData();
  if (options_.loadScene) options_.loadScene("MenuScene");
}

// ---------------------------------------------------------------------------
// Coming back to an unfinished game

bool PlayFabManager::HasUnfinishedGame() const {
  return options_.prefs != nullptr &&
         !options_.prefs->GetString(core::pref_keys::kResumeRoom).empty();
}

void PlayFabManager::ResumeIfRecorded() {
  if (!HasUnfinishedGame() || resuming_ || channel_) return;
  resumeWanted_ = true;
  if (client_.GetState() == RoomClient::State::kReady && !client_.InRoom()) StartResume();
}

void PlayFabManager::StartResume() {
  resumeWanted_ = false;
  const std::string room = options_.prefs->GetString(core::pref_keys::kResumeRoom);
  Log::Info("room: going back into the unfinished game in " + room);
  room_.Reset();
  resuming_ = true;
  sceneStarted_ = true;  // the game scene opens with the replay, not with a start
  // Listening before the answer: the game so far comes right after the Joined.
  channel_ = std::make_unique<NetTableChannel>(loop_, client_);
  client_.ResumeRoom(room);
}

void PlayFabManager::OnReplay(const TableReplay&) {
  if (!resuming_) return;
  resuming_ = false;
  if (!RestoreTable(options_.prefs->GetString(core::pref_keys::kResumeTable))) {
    Log::Warning("room: the recorded table cannot be read; leaving that game");
    ClearResume();
    channel_.reset();
    sceneStarted_ = false;
    client_.LeaveRoom();
    return;
  }
  gm_.gameSceneStarted = true;
  gm_.GameScene = "LudoGame";
  if (options_.onLink) options_.onLink(Link::kUp, "");
  // After every listener has the replay: the channel keeps it for the game.
  loop_.Post(
      [this] {
        if (channel_ && options_.loadScene) options_.loadScene(gm_.GameScene);
      },
      room_.Ref());
}

void PlayFabManager::GameLeft() { ClearResume(); }

void PlayFabManager::ClearResume() {
  if (options_.prefs == nullptr || !HasUnfinishedGame()) return;
  options_.prefs->DeleteKey(core::pref_keys::kResumeRoom);
  options_.prefs->DeleteKey(core::pref_keys::kResumeTable);
}

// What the game scene builds its table from, kept while the game is on.
void PlayFabManager::SaveResume() {
  if (options_.prefs == nullptr || !client_.InRoom()) return;
  nlohmann::json j;
  j["player"] = myId_;
  j["type"] = static_cast<int>(gm_.type);
  j["subtype"] = static_cast<int>(gm_.Subtype);
  j["mode"] = static_cast<int>(gm_.mode);
  j["classic"] = gm_.classicMode;
  j["skill"] = gm_.isSkillMode;
  j["league"] = gm_.isLeague;
  j["leagueId"] = gm_.league_id;
  j["fee"] = gm_.payoutCoins;
  j["firstPrize"] = gm_.firstplaceprize;
  j["secondPrize"] = gm_.secondplaceprize;
  j["name"] = gm_.nameMy;
  j["owner"] = gm_.roomOwner;
  j["computer"] = gm_.isPlayingWithComputer;
  j["ids"] = gm_.opponentsIDs;
  j["names"] = gm_.opponentsNames;
  j["avatars"] = gm_.opponentsAvatarsIndex;
  j["firstSeat"] = gm_.firstPlayerInGame;
  j["playerTime"] = gm_.playerTime;
  j["turns"] = gm_.totalTurnCount;
  options_.prefs->SetString(core::pref_keys::kResumeTable,
                            j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  options_.prefs->SetString(core::pref_keys::kResumeRoom, client_.RoomName());
}

bool PlayFabManager::RestoreTable(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || j.value("player", std::string()) != myId_) return false;
  try {
    gm_.resetAllData();
    gm_.offlineMode = gm_.isLocalMultiplayer = gm_.isLocalPLay = false;
    gm_.type = static_cast<core::MyGameType>(j.at("type").get<int>());
    gm_.Subtype = static_cast<core::MyGameSubType>(j.at("subtype").get<int>());
    gm_.mode = static_cast<core::MyGameMode>(j.at("mode").get<int>());
    gm_.classicMode = j.at("classic").get<bool>();
    gm_.isSkillMode = j.at("skill").get<bool>();
    gm_.isLeague = j.at("league").get<bool>();
    gm_.league_id = j.at("leagueId").get<std::string>();
    gm_.payoutCoins = j.at("fee").get<core::Rupees>();
    gm_.firstplaceprize = j.at("firstPrize").get<core::Rupees>();
    gm_.secondplaceprize = j.at("secondPrize").get<core::Rupees>();
    gm_.nameMy = j.at("name").get<std::string>();
    gm_.roomOwner = j.at("owner").get<bool>();
    gm_.isPlayingWithComputer = j.at("computer").get<bool>();
    gm_.opponentsIDs = j.at("ids").get<std::vector<std::string>>();
    gm_.opponentsNames = j.at("names").get<std::vector<std::string>>();
    gm_.opponentsAvatarsIndex = j.at("avatars").get<std::vector<int>>();
    gm_.firstPlayerInGame = j.at("firstSeat").get<int>();
    gm_.playerTime = j.at("playerTime").get<double>();
    gm_.totalTurnCount = j.at("turns").get<int>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  roomOwner_ = gm_.roomOwner;
  return true;
}

// ---------------------------------------------------------------------------
// The status line

void PlayFabManager::Status(const std::string& text) {
  statusBase_ = text;
  if (MatchPlayersView* v = view_.Get()) v->SetStatus(text);
}

void PlayFabManager::Tick() {
  MatchPlayersView* v = view_.Get();
  if (v == nullptr || channel_ || statusBase_ != "Finding players...") return;
  const auto waited =
      std::chrono::duration_cast<std::chrono::seconds>(loop_.Now() - waitingSince_).count();
  v->SetStatus(statusBase_ + " " + std::to_string(waited) + " s");
}

}  // namespace match::net
