#include "app/online_rooms.h"

#include <cstdlib>
#include <random>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "home/init_menu_script.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"
#include "profile/opponent_card.h"

namespace app {
namespace {

using Photo = std::function<void(std::optional<std::string>)>;
using Picture = std::function<void(core::Image)>;

}  // namespace

OnlineRooms::OnlineRooms(ui::UiRuntime& ui, core::GameManager& gm, platform::PreferenceStore& prefs,
                         backend::BackendClient& backend, platform::Clipboard* clipboard,
                         const std::string& roomsUrl, const std::string& shareLink)
    : ui_(ui), gm_(gm), backend_(backend), pump_(ui.Loop()), tasks_(ui.Loop()) {
  match::ControlAvatars::Options v;
  v.gm = &gm;
  v.clipboard = clipboard;
  v.gameName = prefs.GetString(core::pref_keys::kGameName, "Ludo Brisk");
  v.shareLink = shareLink;
  v.myName = [&prefs] { return prefs.GetString(core::pref_keys::kN); };
  v.playersOnline = [this]() -> std::optional<std::uint32_t> {
    if (!manager_) return std::nullopt;
    return manager_->PlayersOnline();
  };
  view_ = std::make_unique<match::ControlAvatars>(ui, v);

  match::ConnectionLostController::Options w;
  w.retry = [this] {
    manager_->Disconnect();
    manager_->Connect();
  };
  w.closeApp = [&ui] { ui.RequestQuit(); };
  windows_ = std::make_unique<match::ConnectionLostController>(ui, w);

  match::net::PlayFabManager::Options o;
  o.url = roomsUrl;
  o.identity = [&prefs] { return match::net::IdentityFromPrefs(prefs); };
  o.loadScene = [&ui](const std::string& scene) { ui.Scenes().LoadScene(scene); };
  o.showFailsDialog = [&gm] {
    if (ui::Node* dialog = gm.dialogFails.Get()) dialog->visible = true;
  };
  // An opponent's picture: the one on the backend's card of its player id, else stock.
  o.fetchDetails = [this](const std::string& id, Photo done) {
    tasks_.Start(profile::FetchOpponentPhoto(backend_, tasks_.Ref(), id, std::move(done)));
  };
  o.download = [this](const std::string& url, Picture done) {
    tasks_.Start(profile::DownloadOpponentPicture(backend_, tasks_.Ref(), url, std::move(done)));
  };
  o.stockAvatarBase = backend.Url("");
  o.botsEnabled = [&gm] {
    home::InitMenuScript* menu = gm.initMenuScript.Get();
    return menu == nullptr || menu->botEnebal == 1;
  };
  o.onLink = [this](match::net::PlayFabManager::Link link, const std::string& why) {
    switch (link) {
      case match::net::PlayFabManager::Link::kUp:
        windows_->Up();
        break;
      case match::net::PlayFabManager::Link::kReconnecting:
        windows_->Reconnecting(why);
        break;
      case match::net::PlayFabManager::Link::kLost:
        windows_->Lost(why);
        break;
    }
  };
  o.seed = std::random_device{}();
  o.prefs = &prefs;  // an unfinished game is gone back into after a restart
  // Shorter seat-filling waits for looking at the screens (LB_SEAT_FILL_SECONDS).
  if (const char* fill = std::getenv("LB_SEAT_FILL_SECONDS"); fill != nullptr) {
    const double s = std::strtod(fill, nullptr);
    if (s > 0 && s < 60) o.seatFillMin = o.seatFillMax = s;
  }
  if (ui.Pictures().Find("avatar")) o.avatarSprites = {ui.Pictures().Find("avatar")};
  manager_ = std::make_unique<match::net::PlayFabManager>(pump_, gm, std::move(o));
  manager_->SetView(platform::Registered<match::MatchPlayersView>(view_.get(), view_->Ref()));
  gm.playfabManager = core::Ref<match::IRoomController>(manager_.get(), manager_->Ref());
  ui.Loop().OnFrame([this](platform::Duration) { OnScene(); }, life_.Ref());
  // Between frames the window waits on its display and the room socket at once, so
  // a message shows at once and an open socket costs no timed wake-ups.
  if (ui.CanWaitWithIo()) {
    pump_.SetWaitedOn(true);
    ui.WaitWith(
        [this](int fd, platform::Duration timeout) { pump_.WaitForActivityOr(fd, timeout); });
  }
  manager_->Connect();
}

OnlineRooms::~OnlineRooms() { ui_.WaitWith({}); }

void OnlineRooms::OnScene() {
  // A new scene (known by its root's token: a new scene may reuse the old one's
  // memory): the menu's code field gets its hint and join control.
  const ui::Scene* now = ui_.Scenes().Current();
  if (sceneLife_.Bound() && sceneLife_.Alive()) return;
  codeEntry_.reset();
  sceneLife_ = platform::OwnerRef();
  if (now == nullptr) return;
  sceneLife_ = now->Root().Ref();
  // Closing the game scene (its end, or giving up) ends the game for this device; at
  // home, a game left unfinished by a process that died is gone back into.
  const bool inGame = now->Name() == "LudoGame" || now->Name() == "HandCricket";
  if (inGameScene_ && !inGame) manager_->GameLeft();
  inGameScene_ = inGame;
  if (now->Name() == "Home") manager_->ResumeIfRecorded();
  if (ui::Node* field = now->FindNode("privateRoomJoin"))
    codeEntry_ = std::make_unique<match::EnterPrivateCodeDialogController>(*field, gm_);
}

}  // namespace app
