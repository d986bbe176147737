/*
 * Plays tables without a room service: the offline start seats computer players and loads the game
 * scene, while requests for a random or private room end in a warning and the failure dialog.
 * FillOfflineSeats works on the game state alone, and PlayofflineMode runs it before asking for
 * the scene.
 */
#include "match/offline_room_controller.h"

#include <algorithm>
#include <array>

#include "core/game_manager.h"
#include "platform/log.h"

namespace match {
namespace {

constexpr std::array<const char*, 10> kStockBotNames = {
    "Speedster", "Turbo", "Nitro",  "Velocity", "Racer",
    "Storm",     "Blaze", "Shadow", "Thunder",  "Lightning"};

}  // namespace

void FillOfflineSeats(core::GameManager& gm, std::mt19937_64& rng, int avatarCount) {
  gm.requiredPlayers = gm.type == core::MyGameType::TwoPlayer ? 2 : 4;
  const auto slots = static_cast<std::size_t>(core::GameManager::kOpponentSlots);
  if (gm.opponentsIDs.size() < slots) gm.opponentsIDs.resize(slots);
  if (gm.opponentsNames.size() < slots) gm.opponentsNames.resize(slots);
  if (gm.opponentsAvatarsIndex.size() < slots) gm.opponentsAvatarsIndex.resize(slots, 0);
  if (gm.botsName.empty()) gm.botsName.assign(kStockBotNames.begin(), kStockBotNames.end());
  // With six avatars this is 4, so 0 to 4 can be drawn; with fewer than two it is 0.
  const int lastDrawn = avatarCount >= 2 ? avatarCount - 2 : 0;
  // A two-seat table fills slot 0 only, a four-seat table slots 0 to 2. Slots with an id are
  // skipped, so a repeated call keeps the seats already given.
  for (int i = 0; i <= gm.requiredPlayers - 2; ++i) {
    if (!gm.opponentsIDs[i].empty()) continue;
    gm.opponentsAvatarsIndex[i] = std::uniform_int_distribution<int>(0, lastDrawn)(rng);
    gm.opponentsIDs[i] = "_BOT" + std::to_string(i);
    // A name no other seat of the table has (the backend's list may repeat names, or be
    // shorter than the table).
    std::vector<std::string> free;
    // Names given on earlier passes are in opponentsNames by now and count as taken. If botsName
    // holds only "Turbo", slot 0 gets it and slot 1 becomes "Computer 2".
    for (const std::string& n : gm.botsName) {
      if (n.empty() || n == gm.nameMy) continue;
      if (std::find(gm.opponentsNames.begin(), gm.opponentsNames.end(), n) !=
              gm.opponentsNames.end() ||
          std::find(free.begin(), free.end(), n) != free.end())
        continue;
      free.push_back(n);
    }
    gm.opponentsNames[i] =
        free.empty() ? "Computer " + std::to_string(i + 1)
                     : free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng)];
  }
}

OfflineRoomController::OfflineRoomController(platform::MainLoop& loop, core::GameManager& gm,
                                             Options options)
    : loop_(loop), gm_(gm), options_(std::move(options)), rng_(options_.seed) {}

void OfflineRoomController::MatchPlayer(bool showBack) {
  calls_.push_back(showBack ? "MatchPlayer(back)" : "MatchPlayer");
}

void OfflineRoomController::JoinRoomAndStartGame() {
  calls_.push_back("JoinRoomAndStartGame");
  ShowFailure();
}

void OfflineRoomController::CreatePrivateRoom() {
  calls_.push_back("CreatePrivateRoom");
  ShowFailure();
}

void OfflineRoomController::PlayofflineMode() {
  calls_.push_back("PlayofflineMode");
  gm_.FailedtoCreateRoom = true;
  FillOfflineSeats(gm_, rng_, options_.avatarCount);
  // The game scene loads once per start, whatever taps arrive meanwhile.
  if (gm_.gameSceneStarted) return;
  // Set before the callback runs, so a start asked for from inside it stops at the check above.
  gm_.gameSceneStarted = true;
  if (options_.loadScene) options_.loadScene(gm_.GameScene);
}

void OfflineRoomController::Connect() {
  calls_.push_back("Connect");
  // Posted, so Connect returns before the lobby hears the answer. The callbacks are read when the
  // post runs, and both this controller and the screen that set them must still be alive.
  loop_.Post(
      [this] {
        if (lobby_.disconnected && lobby_.owner.Alive()) lobby_.disconnected("no room service");
      },
      owner_.Ref());
}

void OfflineRoomController::ShowFailure() {
  platform::Log::Warning("room: no room service on this device; online play is not available");
  if (options_.showFailsDialog) options_.showFailsDialog();
}

}  // namespace match
