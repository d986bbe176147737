/*
 * Animates a progress bar, fetches the bots and decides from stored preferences which scene comes
 * next. Open sets off the request in GetBots, the timer for AutoLogin and the frame callback, and
 * none of them waits for another, so the bar does not measure the download. AutoLogin leads to
 * LoadAuthScreen or, through Lobby, to the home scene. GetBots fills lists reached through
 * services_, where one index stands for the same bot throughout.
 */
#include "start/splash_controller.h"

#include <algorithm>
#include <span>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace start {

namespace keys = core::pref_keys;
using platform::Log;
using platform::Seconds;

void SplashController::Register(ui::SceneManager& scenes, const ScreenServices& services) {
  // The factory captures services by value, since it runs later, when the reference passed in may
  // be gone.
  scenes.Register(kSceneName, [services] { return std::make_unique<SplashController>(services); });
}

void SplashController::Open() {
  progressBar_ = FindNode("ProgressBar");
  progressFill_ = FindNode("ProgressFill");
  // The full width has to be read before the first ShowProgress, which overwrites size.x: at a =
  // 25 a fill 400 wide becomes 100.
  if (progressFill_ != nullptr) fullWidth_ = progressFill_->size.x;
  ShowProgress();
  Tasks().Start(GetBots());
  Loop().CallLater(
      Seconds(1), [this] { AutoLogin(); }, Ref());
  Loop().OnFrame(
      [this](platform::Duration) {
        ShowProgress();
        // The clamp and the test below it end the animation after 100 steps, when a reaches
        // kProgressFull and no further frame is requested.
        a = std::min(a + 1.0, kProgressFull);
        if (a < kProgressFull) Loop().RequestFrame();  // the bar fills frame by frame
      },
      Ref());
}

void SplashController::ShowProgress() {
  if (progressFill_ == nullptr) return;
  progressFill_->size.x = fullWidth_ * static_cast<float>(a / kProgressFull);
  progressFill_->visible = a > 0;
}

platform::Task SplashController::GetBots() {
  backend::BackendClient& api = *services_.backend;
  std::optional<backend::BackendAnswer> answer =
      co_await api.Post("api/player/getbots", {}, Tasks().Ref(), backend::Auth::kNone);
  if (!answer || !answer->ok || !answer->json) co_return;
  const platform::Json* bots = platform::FindArray(*answer->json, "bots");
  if (bots == nullptr) co_return;
  const std::size_t n = bots->size();
  core::GameManager& gm = *services_.gameState;
  // Sized for n bots up front, so the loop can write by index and a skipped bot leaves an empty
  // slot instead of shifting the ones after it.
  gm.botsName.assign(n, std::string());
  gm.botsImage.assign(n, std::string());
  gm.botid.assign(n, std::string());
  std::vector<core::Image>* sprites = services_.avatarSprites;
  if (sprites == nullptr) {
    Log::Info("StaticGameVariablesController not found on StaticGameVariablesContainer.");
    co_return;
  }
  sprites->assign(n, core::Image());
  for (std::size_t i = 0; i < n; ++i) {
    const platform::Json& bot = (*bots)[i];
    const std::optional<std::string> name = platform::ReadText(bot, "username");
    const std::optional<std::string> photo = platform::ReadText(bot, "photo");
    Log::Info("Get Bot " + name.value_or(std::string()));
    if (!name || !photo) {
      Log::Warning("Bot at index " + std::to_string(i) + " is missing username or photo.");
      gm.botsName[i].clear();
      gm.botsImage[i].clear();
      continue;
    }
    gm.botsName[i] = *name;
    gm.botid[i] = platform::ReadTextOr(bot, "playerid", "");
    // The download belongs to appOwner, so this callback may run after the splash is gone: it
    // captures the list pointer and the index, but not this. The list may have another length by
    // then, hence the bounds check.
    LoadBotPic(api, *photo, services_.appOwner, [sprites, i](std::shared_ptr<ui::Picture> pic) {
      if (!pic) {
        Log::Warning("Failed to load image for bot at index " + std::to_string(i) + ".");
      } else if (i < sprites->size()) {
        (*sprites)[i] = std::move(pic);
      } else {
        Log::Error("Index " + std::to_string(i) + " is out of bounds for avatars array.");
      }
    });
  }
}

// A response leads to exactly one call of callback, with nullptr both when the transfer failed and
// when the bytes do not decode.
void SplashController::LoadBotPic(backend::BackendClient& backend, const std::string& url,
                                  platform::OwnerRef owner,
                                  std::function<void(std::shared_ptr<ui::Picture>)> callback) {
  backend.Http().Send(platform::HttpRequest::Picture(url), std::move(owner),
                      [callback = std::move(callback)](platform::HttpResponse r) {
                        if (r.Failed()) {
                          Log::Warning("Network error: " + r.error);
                          callback(nullptr);
                          return;
                        }
                        const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.body.data());
                        std::shared_ptr<ui::Picture> pic = ui::Picture::FromBytes(
                            std::span<const std::uint8_t>(bytes, r.body.size()));
                        if (!pic) Log::Warning("Failed to download texture.");
                        callback(std::move(pic));
                      });
}

void SplashController::AutoLogin() {
  platform::PreferenceStore& prefs = *services_.prefs;
  if (prefs.GetInt(keys::kPavixLogin) != 1) {
    Loop().CallLater(
        Seconds(2), [this] { LoadAuthScreen(); }, Ref());
    return;
  }
  prefs.SetString(keys::kN, prefs.GetString(keys::kGName));
  // The matchmaking controller takes "PID" as its player id when it starts.
  Loop().CallLater(
      Seconds(1), [this] { Lobby(); }, Ref());
}

void SplashController::Lobby() {
  // Both values end at "Home", which is kBuildScenes[2]: 1 stores the login mark and loads at
  // once, 0 waits half a second. Any other value schedules nothing.
  if (signalForAppVersion == 1) {
    services_.prefs->SetString(keys::kLogin, "YES");
    Ui().Scenes().LoadScene(kBuildScenes[2]);
  } else if (signalForAppVersion == 0) {
    // Tested before the increment, so calls 1 to 20 schedule a load and call 21 does nothing.
    if (recursionCheck >= 20) return;
    ++recursionCheck;
    Loop().CallLater(
        Seconds(0.5), [this] { LoadHomeScreen(); }, Ref());
  }
}

void SplashController::LoadAuthScreen() { Ui().Scenes().LoadScene("Authentication"); }

void SplashController::LoadHomeScreen() { Ui().Scenes().LoadScene("Home"); }

}  // namespace start
