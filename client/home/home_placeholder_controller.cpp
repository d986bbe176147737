/*
 * Shows the player's stored name at once, then replaces it with the name and balance from the
 * details request. Details updates the preferences and the shared game state along with the
 * labels, and stops at the first piece of the answer it cannot use, keeping what it applied
 * before. Logging out clears the stored kPID value and the backend session, then loads the
 * Authentication scene.
 */
#include "home/home_placeholder_controller.h"

#include <memory>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/money.h"
#include "core/pref_keys.h"
#include "platform/json_reader.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace home {

namespace keys = core::pref_keys;

void HomePlaceholderController::Register(ui::SceneManager& scenes,
                                         const core::ScreenServices& services) {
  // The factory copies `services`, since it runs later, when the caller's reference may be gone.
  scenes.Register(kSceneName,
                  [services] { return std::make_unique<HomePlaceholderController>(services); });
}

void HomePlaceholderController::Open() {
  if (ui::Node* name = FindNode("PlayerName")) {
    name->text = services_.prefs->GetString(keys::kGName, "Player");
  }
  if (ui::Node* logout = FindNode("LogoutButton")) logout->on_tap = [this] { Logout(); };
  Tasks().Start(Details());
}

platform::Task HomePlaceholderController::Details() {
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/player/details", services_.backend->PlayerForm(), Tasks().Ref());
  if (!a || !a->ok || !a->json) co_return;
  const platform::Json& j = *a->json;
  // The text must match exactly; any other message returns with the loading screen left as it was.
  if (platform::ReadTextOr(j, "message", "") != "All Details Fetched Successfully") co_return;
  if (ui::Node* loading = FindNode("LoadingScreen")) loading->visible = false;
  const platform::Json* player = platform::FindMember(j, "playerdata");
  if (player == nullptr) co_return;
  const std::string name = platform::ReadTextOr(*player, "username", "");
  services_.prefs->SetString(keys::kPlayerName, name);
  services_.gameState->nameMy = name;
  if (ui::Node* shown = FindNode("PlayerName")) shown->text = name;
  // The balance is "playcoin", or "totalcoin" when "playcoin" is null.
  std::optional<std::string> coins = platform::ReadText(*player, "playcoin");
  // A null "playcoin" is seen here as the text "null": with "totalcoin" at 120 the balance becomes
  // 120. A "playcoin" that gives no value at all does not fall back.
  if (coins && *coins == "null") coins = platform::ReadText(*player, "totalcoin");
  const std::optional<std::int64_t> balance = coins ? platform::ParseInt(*coins) : std::nullopt;
  if (!balance) co_return;
  services_.gameState->TotalCoins = *balance;
  if (ui::Node* shown = FindNode("Coins")) shown->text = core::FormatRupees(*balance);
}

void HomePlaceholderController::Logout() {
  services_.prefs->SetString(keys::kPID, "");
  services_.backend->ForgetSession();
  Ui().Scenes().LoadScene("Authentication");
}

}  // namespace home
