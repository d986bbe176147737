/*
 * Runs the lobby menu, from opening its panels to handing a chosen table to the room controller.
 * Open builds the panels, resets the shared game state, wires the controls, samples the links and
 * starts the details poll, whose answers pass through ApplyDetails into the game state, the labels
 * and DataArray. A stake table passes HoldPaidTable and CheckBalance before
 * startQuickGameTableNumer records it and startQuickGame asks for a room; playOffline skips both
 * checks. Stake, table number and game type travel in the shared GameManager, not as arguments, so
 * they must be set before the room controller is called.
 */
#include "home/init_menu_script.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "backend/backend_client.h"
#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/money.h"
#include "core/play_setup.h"
#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "home/opponent_countdown.h"
#include "match/room_controller.h"
#include "platform/address_opener.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/reachability.h"
#include "platform/ui/audio.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace home {

namespace keys = core::pref_keys;
using platform::Json;
using platform::Log;
using platform::Seconds;

namespace {

// Counted from the end of one poll to the start of the next, so a slow answer delays the following
// request instead of overlapping it.
constexpr platform::Duration kPollEvery = Seconds(4);

// URL escaping with blanks as "%20", never "+".
std::string Escape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned because a negative value would be undefined for isalnum and
  // would give a bad index into kHex. Text beyond ASCII is escaped byte by byte, so a two-byte
  // UTF-8 letter becomes two escapes.
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a blank is 0x20, which gives digits 2 and 0,
      // hence "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

InitMenuScript::InitMenuScript(start::ScreenServices services) : services_(std::move(services)) {}

InitMenuScript::~InitMenuScript() = default;

void InitMenuScript::Register(ui::SceneManager& scenes, const start::ScreenServices& services) {
  // The factory holds its own copy of the services, so it does not depend on the caller's object.
  // Each menu scene gets a fresh copy too, and link addresses replaced while one is open do not
  // carry into the next.
  scenes.Register(kSceneName, [services] { return std::make_unique<InitMenuScript>(services); });
}

core::StaticStrings& InitMenuScript::Strings() {
  // Strings handed in with the services win over the shared instance.
  return services_.strings != nullptr ? *services_.strings : core::StaticStrings::Instance();
}

void InitMenuScript::Show(std::string_view name, bool shown) {
  // A node the scene lacks is passed over, so callers need not check that a control exists.
  if (ui::Node* n = FindNode(name)) n->visible = shown;
}

void InitMenuScript::SetText(std::string_view name, const std::string& text) {
  if (ui::Node* n = FindNode(name)) n->text = text;
}

void InitMenuScript::Open() {
  core::GameManager& gm = *services_.gameState;
  platform::PreferenceStore& prefs = *services_.prefs;
  auto tap = [this](const char* node, std::function<void()> action) {
    if (ui::Node* n = FindNode(node)) n->on_tap = std::move(action);
  };
  // The panels find their nodes: the scene is built by now.
  list_ = std::make_unique<Showlist>(*this);
  // The panels keep a reference to this scene and are reached from the tap handlers below, so they
  // are made before the handlers are wired.
  config_ = std::make_unique<GameConfigrationController>(*this);
  local_ = std::make_unique<LocalMultiplayer>(*this);
  if (ui::Node* w = FindNode("TermsWindow")) {
    terms_ = std::make_unique<legal::TermsConditions>(services_, *w);
  }
  if (ui::Node* w = FindNode("PrivacyWindow")) {
    privacy_ = std::make_unique<legal::PrivacyPolicyWindowController>(services_, *w);
  }
  if (ui::Node* w = FindNode("SettingsWindow")) {
    settings_ = std::make_unique<legal::SettingsWindowController>(
        *w, prefs, [this](float volume) { Ui().Sound().SetMasterVolume(volume); });
  }
  for (const char* name : {"TermsWindow", "PrivacyWindow", "SettingsWindow"}) {
    if (ui::Node* w = FindNode(name)) {
      // OpenWindow and CloseWindow find a transition by its position here, so this list of names
      // and the ones in those two methods must stay in the same order.
      transitions_.push_back(
          std::make_unique<legal::WindowTransitionController>(*w, Ui().Animations()));
    }
  }
  // 1.
  prefs.SetString(keys::kBank2, "0");
  // 2.
  Ui().Sound().SetMasterVolume(prefs.GetInt(keys::kEnableSounds) == 1 ? 0.0f : 1.0f);
  // 3.
  gm.isLocalMultiplayer = false;
  // The game state outlives the scene, so flags left by an earlier offline or local game are
  // cleared here, before a control can start a new one.
  gm.isLocalPLay = false;
  gm.isPlayingWithComputer = false;
  gm.offlineMode = false;
  gm.GameScene = "LudoGame";
  core::ChooseGame(gm, core::Game::kLudo);  // the menu's tables are Ludo's
  gm.type = core::MyGameType::TwoPlayer;
  gm.classicMode = true;  // the classic variant first; the table list may choose another
  gm.isSkillMode = false;
  gm.Name1.clear();
  gm.Name2.clear();
  gm.Name3.clear();
  // playOffline and LoadGameScene refuse to run while this is set; clearing it is what lets a new
  // game start after returning to the menu.
  gm.gameSceneStarted = false;
  core::ClearCompetition(gm);
  if (ui::Node* d = FindNode("dialog")) gm.dialog = core::ScreenObject(d, d->Ref());
  if (ui::Node* d = FindNode("dialogFails")) gm.dialogFails = core::ScreenObject(d, d->Ref());
  if (ui::Node* c = FindNode("MatchPlayersCanvas")) {
    gm.MatchPlayersCanvas = core::ScreenObject(c, c->Ref());
  }
  gm.initMenuScript = core::Ref<InitMenuScript>(this, Ref());
  // Home drops the room connection and reconnects a moment later; a player who left Home
  // sooner must not find the tables without one.
  if (match::IRoomController* room = gm.playfabManager.Get();
      room != nullptr && !room->IsConnected())
    room->Connect();
  // 4.
  Show("FourPlayerMenuButton", Strings().isFourPlayerModeEnabled);
  Show("coinsTab", !Strings().hideCoinsTabInShop);
  // 5.
  if (gm.avatarMy) {
    // A picture already held in the game state shows at once; LoadPro_pic replaces it if a newer
    // load succeeds.
    if (ui::Node* n = FindNode("playerAvatar")) n->picture = gm.avatarMy;
    if (ui::Node* n = FindNode("PanelAvatar")) n->picture = gm.avatarMy;
  }
  SetText("playerName", gm.nameMy);
  SetText("coinsText", core::FormatRupees(gm.TotalCoins));
  // 6.
  const std::int64_t played = prefs.GetInt(keys::kGamesPlayed, 1);
  // Steps the stored count past a multiple of eight while the game is unrated, so a reopened menu
  // does not match the same count again: 8 is stored as 9, and the next match is 16. With nothing
  // stored the default of 1 skips the step.
  if (played % 8 == 0 && prefs.GetInt(keys::kGameRated, 0) == 0) {
    prefs.SetInt(keys::kGamesPlayed, played + 1);
  }
  // 7.
  const std::string picUrl = prefs.GetString(keys::kPicUrl);
  if (picUrl.size() > 12) Tasks().Start(LoadPro_pic(picUrl));

  tap("TwoPlayerButton", [this] { ShowGameConfiguration(0); });
  tap("FourPlayerMenuButton", [this] { ShowGameConfiguration(1); });
  tap("PrivateButton", [this] { ShowGameConfiguration(2); });
  tap("ComputerButton", [this] { playOffline(); });
  tap("ComputerFourButton", [this] {
    // playOffline takes no seat count, so the choice is left in the shared game state before the
    // call.
    services_.gameState->type = core::MyGameType::FourPlayer;
    playOffline();
  });
  tap("LocalButton", [this] {
    Show("LocalPanel", true);
    local_->Shown();
  });
  tap("ConfigureButton", [this] {
    Show("GameConfiguration", true);
    config_->Shown();
  });
  tap("ListClose", [this] { Show("List", false); });
  tap("dialogClose", [this] { Show("dialog", false); });
  tap("dialogFailsClose", [this] { Show("dialogFails", false); });
  tap("heldDialogClose", [this] { Show("heldDialog", false); });
  tap("TableConfirmPlay", [this] {
    Show("TableConfirm", false);
    // The action is moved out before it runs, so one confirmation starts one table. A moved-from
    // std::function has no guaranteed state, which is why the member is set to null afterwards.
    if (auto go = std::move(confirmed_)) go();
    confirmed_ = nullptr;
  });
  tap("TableConfirmCancel", [this] {
    Show("TableConfirm", false);
    confirmed_ = nullptr;
  });
  tap("MatchPlayersBack", [this] {
    Show("MatchPlayersCanvas", false);
    Show("botTimer", false);
    if (startingTick_ != 0) Loop().Cancel(startingTick_);
    // Zero means that no countdown is running. Without the reset, Close or a second press would
    // cancel an id that is already finished.
    startingTick_ = 0;
  });
  // The profile screens are handed switchUser, so signing out from them takes the same steps as
  // the menu's own control.
  profile_ = std::make_unique<profile::ProfileScreens>(services_, CurrentScene().Root(),
                                                       Ui().Scenes(), [this] { switchUser(); });
  tap("ProfileButton", [this] { FillProPanel(); });
  tap("WalletButton", [this] { OpenWalletTT(); });
  tap("ProfileClose", [this] { Show("ProfilePanel", false); });
  tap("WalletClose", [this] { Show("ProfilePanel", false); });
  tap("WhatsappButton", [this] { OpenWP(); });
  // This control opens the Telegram address: facebookLink is the field that carries it, both here
  // and in the link poll below.
  tap("FacebookButton", [this] { OpenTelegram(); });
  tap("YoutubeButton", [this] { OpenYoutube(); });
  tap("MailButton", [this] { OpenMail(); });
  tap("RateButton", [this] { QuitApp(); });
  tap("SwitchUserButton", [this] { switchUser(); });
  tap("HomeButton", [this] { Ui().Scenes().LoadScene("Home"); });
  tap("TermsButton", [this] { OpenWindow("TermsWindow"); });
  tap("PrivacyButton", [this] { OpenWindow("PrivacyWindow"); });
  tap("SettingsButton", [this] { OpenWindow("SettingsWindow"); });
  tap("TermsClose", [this] { CloseWindow("TermsWindow"); });
  tap("PrivacyClose", [this] { CloseWindow("PrivacyWindow"); });
  tap("SettingsClose", [this] { CloseWindow("SettingsWindow"); });
  // A link control with no address to open is hidden.
  Show("WhatsappButton", !services_.whatsappLink.empty());
  Show("FacebookButton", !services_.facebookLink.empty());
  Show("YoutubeButton", !services_.youtubeLink.empty());
  Show("MailButton", !services_.contactEmail.empty());
  Show("RateButton", !services_.downloadUrl.empty());
  if (!services_.linkScriptUrl.empty()) {
    links_ = std::make_unique<wallet::DialogGUIController>(
        Loop(), services_.backend->Http(), services_.linkScriptUrl,
        [this](const std::string& telegram, const std::string& whatsapp) {
          // An empty answer keeps the address already held. Visibility is then worked out again,
          // because a control hidden at opening may now have somewhere to go.
          if (!telegram.empty()) services_.facebookLink = telegram;
          if (!whatsapp.empty()) services_.whatsappLink = whatsapp;
          Show("WhatsappButton", !services_.whatsappLink.empty());
          Show("FacebookButton", !services_.facebookLink.empty());
        });
  }

  // The connection's state, sampled once a second for as long as the scene is open.
  SampleLinks();
  Loop().CallEvery(
      Seconds(1), [this] { SampleLinks(); }, Ref());
  // 8.
  Tasks().Start(Details());
  AttachCompete();
  if (ui::Node* strip = FindNode("BannerStrip")) {
    banner_ = std::make_unique<SlidingBanner>(services_, Tasks(), *strip);
    banner_->Shown();
  }
  // "Play again" from a finished game: the same table, through the same checks as a tap.
  if (gm.playAgain) {
    // Cleared before the attempt, so a table refused by the checks is not tried again each time
    // the menu opens. The direct SampleLinks call above has already filled the link state that
    // those checks read.
    gm.playAgain = false;
    if (gm.type != core::MyGameType::Private)
      startQuickGameTableNumer(gm.tableNumber, gm.payoutCoins);
  }
}

void InitMenuScript::OpenWindow(std::string_view name) {
  ui::Node* w = FindNode(name);
  if (w == nullptr) return;
  // Content is loaded or refreshed before the transition starts, so the window does not slide in
  // first and fill afterwards. A name with no node has already returned.
  if (name == "TermsWindow" && terms_) terms_->Load();
  if (name == "PrivacyWindow" && privacy_) privacy_->Load();
  if (name == "SettingsWindow" && settings_) settings_->Open();
  const std::vector<std::string> order = {"TermsWindow", "PrivacyWindow", "SettingsWindow"};
  for (std::size_t i = 0; i < order.size() && i < transitions_.size(); ++i) {
    if (order[i] == name) transitions_[i]->Show();
  }
}

void InitMenuScript::CloseWindow(std::string_view name) {
  const std::vector<std::string> order = {"TermsWindow", "PrivacyWindow", "SettingsWindow"};
  for (std::size_t i = 0; i < order.size() && i < transitions_.size(); ++i) {
    if (order[i] == name) transitions_[i]->HideScreen();
  }
}

void InitMenuScript::Close() {
  // The countdown was given a node finder that captures this scene, so it is cancelled when the
  // scene closes.
  if (startingTick_ != 0) Loop().Cancel(startingTick_);
}

bool InitMenuScript::OnBackButtonPressed() {
  // One press undoes one layer. The competition panels are asked first, then the first visible
  // panel in list order is hidden: with "dialog" over "List", the first press hides the dialog,
  // the second the list, and a third loads Home. The order therefore decides what counts as being
  // on top.
  if (compete_ && compete_->Back()) return true;
  for (const char* panel :
       {"dialog", "dialogFails", "TermsWindow", "PrivacyWindow", "SettingsWindow",
        "GameConfiguration", "List", "LocalPanel", "ProfilePanel", "MatchPlayersCanvas"}) {
    ui::Node* n = FindNode(panel);
    if (n != nullptr && n->visible) {
      n->visible = false;
      return true;
    }
  }
  Ui().Scenes().LoadScene("Home");
  return true;
}

platform::Task InitMenuScript::Details() {
  // One poll every 4 s for as long as the scene is open, whatever each one met.
  while (true) {
    std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
        "api/player/details", services_.backend->PlayerForm(), Tasks().Ref());
    // Any status from 1 to 499 shows that the backend is up, even if it refused the request: a 404
    // counts as an answer, while a 503, a status of 0 or no answer at all does not. Whether the
    // details are usable is decided separately below.
    link_.BackendAnswered(a && a->status > 0 && a->status < 500);
    link_.Show([this](std::string_view n) { return FindNode(n); });
    if (!a || !a->ok || !a->json) {
      Log::Warning("MenuScene: the details could not be loaded");
    } else {
      ApplyDetails(*a->json);  // another message: nothing is applied
    }
    Show("LoadingScreen", false);  // whatever came, nothing is loading any more
    co_await Tasks().Wait(kPollEvery);
  }
}

// Stores an answer and refreshes what the menu shows from it. False means it was not accepted, and
// nothing on the screen changes, or that storing stopped part-way; in the second case the parts
// that arrived are still shown.
bool InitMenuScript::ApplyDetails(const Json& answer) {
  core::GameManager& gm = *services_.gameState;
  // Taken before StoreDetails, which is given the game state and may change the name. It is the
  // fallback when no registered name is stored.
  const std::string nameBefore = gm.nameMy;
  const StoredDetails d = StoreDetails(answer, gm, *services_.prefs);
  if (!d.Accepted()) return false;
  Show("LoadingScreen", false);
  if (d.balance) {
    SetText("coinsText", core::FormatRupees(*d.balance));
    SetText("NoticeDetails", d.notification);
  }
  if (d.botStatus) botEnebal = static_cast<int>(*d.botStatus);
  // The stake list: every entry a positive whole number, or the old list stays.
  if ((d.stakes && !Strings().ReplaceBidValues(*d.stakes, d.prizes)) || d.stakesMalformed)
    Log::Warning("MenuScene: the stake list was refused");
  // The menu greets the player by the name given at registration.
  gm.nameMy = services_.prefs->GetString(keys::kGName, nameBefore);
  SetText("playerName", gm.nameMy);
  // The order is a contract with FillProPanel, which pairs the first five entries with its labels
  // by position. Moving an entry here would put a figure under the wrong label.
  DataArray = {d.winCoinText, d.gamesPlayed,  d.totalCoinText,   d.twoSeatWins, d.fourSeatWins,
               d.gamesPlayed, d.handGameWins, d.handGamesPlayed, d.email,       d.phone};
  return d.Complete();
}

// The address is taken by value because the coroutine outlives the caller's local string once it
// suspends. Every early exit leaves the current picture in place.
platform::Task InitMenuScript::LoadPro_pic(std::string url) {
  if (!platform::IsWebAddress(url)) co_return;
  std::optional<platform::HttpResponse> r =
      co_await services_.backend->Http().Fetch(platform::HttpRequest::Picture(url), Tasks().Ref());
  if (!r || r->Failed()) co_return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(r->body.data());
  std::shared_ptr<ui::Picture> pic =
      ui::Picture::FromBytes(std::span<const std::uint8_t>(bytes, r->body.size()));
  if (!pic) co_return;
  // Kept in the game state as well as on the nodes, so the next opening of the menu can show it
  // without waiting for a download.
  services_.gameState->avatarMy = pic;
  if (ui::Node* n = FindNode("playerAvatar")) n->picture = pic;
  if (ui::Node* n = FindNode("PanelAvatar")) n->picture = pic;
}

// --- table choice -------------------------------------------------------------

void InitMenuScript::ShowGameConfiguration(int index) {
  // Sets the game type before the list is shown, so the list opens on the new choice. Index 3 is a
  // two-seat game in quick mode; an index outside 0 to 3 keeps the current type and still opens
  // the list.
  core::GameManager& gm = *services_.gameState;
  switch (index) {
    case 0:
      gm.type = core::MyGameType::TwoPlayer;
      gm.quickmodeMode = false;
      break;
    case 1:
      gm.type = core::MyGameType::FourPlayer;
      gm.quickmodeMode = false;
      break;
    case 2:
      gm.type = core::MyGameType::Private;
      gm.quickmodeMode = false;
      break;
    case 3:
      gm.type = core::MyGameType::TwoPlayer;
      gm.quickmodeMode = true;
      break;
    default:
      break;
  }
  Show("List", true);
  list_->Shown();
}

void InitMenuScript::SetNoOfPlayers(int index) {
  ui::Node* t2 = FindNode("T2");
  ui::Node* t4 = FindNode("T4");
  if (t2 == nullptr || t4 == nullptr) return;
  // Acts only once the two toggles have settled on opposite states. While both are on or both are
  // off, as can happen midway through a switch, the type stays as it was.
  if (index == 1 && !t2->on && t4->on) services_.gameState->type = core::MyGameType::FourPlayer;
  if (index == 0 && !t4->on && t2->on) services_.gameState->type = core::MyGameType::TwoPlayer;
}

void InitMenuScript::SampleLinks() {
  // Without a reachability service the device counts as reachable, so its absence alone does not
  // hold a table.
  link_.DeviceReachable(services_.reachability == nullptr || services_.reachability->IsReachable());
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  // A missing controller is passed as no value rather than false, which keeps "not known" apart
  // from "disconnected".
  link_.SampleRooms(room != nullptr ? room->RoomServiceConnected() : std::nullopt);
  link_.Show([this](std::string_view n) { return FindNode(n); });
}

bool InitMenuScript::HoldPaidTable(core::Rupees fee) {
  // An empty reason from the link state means the table may go ahead. Free tables return before
  // the state is even read, so they open while the backend is down.
  if (fee <= 0) return false;
  const std::string why = link_.HeldReason();
  if (why.empty()) return false;
  SetText("heldDialogText", why);
  Show("heldDialog", true);
  return true;
}

std::string InitMenuScript::TableText(core::Rupees fee, core::Rupees firstPrize) {
  std::string text = "Entry " + core::FormatRupees(fee);
  // The two escaped bytes are the middle dot in UTF-8. The blank after them ends the hex escape,
  // which would otherwise take in any hex digits that followed.
  if (firstPrize > 0) text += " \xC2\xB7 Win " + core::FormatRupees(firstPrize);
  return text;
}

void InitMenuScript::AskToJoinTable(int tableNumer, core::Rupees fee, core::Rupees firstPrize) {
  // The hold comes first, since a balance that is not current should not be judged. Only one of
  // the two messages can appear, because the second check is skipped when the first stops the
  // table.
  if (HoldPaidTable(fee) || !CheckBalance(fee)) return;
  SetText("TableConfirmText", TableText(fee, firstPrize));
  // Keeps the table and fee by value for the confirm control. The checks run again when it is
  // pressed, as polls go on meanwhile: with a fee of 10 and a balance that has dropped from 10 to
  // 5, confirming shows the balance dialog instead of joining.
  confirmed_ = [this, tableNumer, fee] { startQuickGameTableNumer(tableNumer, fee); };
  Show("TableConfirm", true);
}

bool InitMenuScript::CheckBalance(core::Rupees fee) {
  // A balance equal to the fee is enough, and a fee of 0 passes with an empty wallet.
  if (services_.gameState->TotalCoins >= fee) return true;
  Show("dialog", true);
  return false;
}

void InitMenuScript::startQuickGame() {
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  // The stake is read from the game state, so payoutCoins must be set before this method is
  // called.
  SetText("MatchStake", "Entry " + core::FormatRupees(services_.gameState->payoutCoins));
  Show("MatchPlayersCanvas", true);
  Show("MatchPlayersBack", true);
  if (room == nullptr) {
    Log::Warning("MenuScene: no room controller");
    return;
  }
  room->MatchPlayer(true);
  room->JoinRoomAndStartGame();
}

void InitMenuScript::startQuickGameTableNumer(int tableNumer, core::Rupees fee) {
  // A paid table is checked here as well as on the configuration panel; while the balance
  // is not current it waits before any balance check.
  if (HoldPaidTable(fee) || !CheckBalance(fee)) return;
  // The game state is changed only after both checks pass, so a refused table leaves the earlier
  // choice untouched. The stake and table number must be in place before startQuickGame shows the
  // one and asks for a room.
  core::ClearCompetition(*services_.gameState);
  services_.gameState->payoutCoins = fee;
  services_.gameState->tableNumber = tableNumer;
  startQuickGame();
}

void InitMenuScript::playOffline() {
  core::GameManager& gm = *services_.gameState;
  if (gm.gameSceneStarted) return;  // a second tap while the game loads
  // The general reset goes first, so that it cannot undo the offline flags and the zero stake set
  // after it.
  gm.resetAllData();
  core::ClearCompetition(gm);
  core::SetPlayOfflineFlags(gm);
  gm.payoutCoins = 0;
  if (match::IRoomController* room = gm.playfabManager.Get()) {
    room->PlayofflineMode();
  } else {
    Log::Warning("MenuScene: no room controller");
  }
}

void InitMenuScript::LoadGameScene(const std::string& scene) {
  core::GameManager& gm = *services_.gameState;
  // The first caller wins; later calls do nothing until Open clears the flag.
  if (gm.gameSceneStarted) return;
  gm.gameSceneStarted = true;
  Ui().Scenes().LoadScene(scene);
}

void InitMenuScript::StopMenuMusic() { Ui().Sound().StopMusic(); }

void InitMenuScript::startTimer() {
  // The flag passed is false for a private table. startingTick_ goes along so that Close and
  // MatchPlayersBack can cancel the countdown.
  StartOpponentCountdown(
      Loop(), Ref(), [this](std::string_view n) { return FindNode(n); },
      services_.gameState->type != core::MyGameType::Private,
      {"GAME STRING IN 60 SEC", "GAME STARTING IN ", " SEC."}, value, startingTick_);
}

// --- profile and links ----------------------------------------------------------

void InitMenuScript::FillProPanel() {
  Show("ProfilePanel", true);
  ui::Node* panel = FindNode("ProfilePanel");
  if (panel == nullptr) return;
  // Every part but the wallet card (the fourth), which OpenWalletTT shows alone.
  for (std::size_t i = 0; i < panel->Children().size(); ++i) {
    // Cards are told apart by position alone, here and in OpenWalletTT. A child inserted before
    // the fourth would shift the wallet card and break both views.
    panel->Children()[i]->visible = i != 3;
  }
  SetText("ProfileName", services_.gameState->nameMy);
  // Figures as the details answer gave them; money with the rupee sign.
  struct Figure {
    const char* label;
    bool money;
  };
  static constexpr Figure kFigures[] = {{"Winnings", true},
                                        {"Games played", false},
                                        {"Balance", true},
                                        {"Two-seat wins", false},
                                        {"Four-seat wins", false}};
  std::string lines;
  for (std::size_t i = 0; i < std::size(kFigures); ++i) {
    const std::string& raw = DataArray[i];
    // Before the first accepted answer the entries are empty and show as "-". A money figure that
    // does not parse as a whole number is shown as it came, without the rupee format.
    std::string shown = raw.empty() ? "-" : raw;
    if (kFigures[i].money && !raw.empty()) {
      if (const std::optional<std::int64_t> v = platform::ParseInt(raw))
        shown = core::FormatRupees(*v);
    }
    lines += std::string(kFigures[i].label) + ": " + shown + "\n";
  }
  if (link_.BackendDown()) lines += std::string("(") + kBalanceNotCurrent + ")\n";
  SetText("ProfileFigures", lines);
}

void InitMenuScript::OpenWalletTT() {
  Show("ProfilePanel", true);
  ui::Node* panel = FindNode("ProfilePanel");
  if (panel == nullptr) return;
  for (std::size_t i = 0; i < panel->Children().size(); ++i) {
    panel->Children()[i]->visible = i == 3;
  }
  // The amount comes from the game state's number, not from the text in DataArray, so it is the
  // same value that CheckBalance compares.
  SetText("WalletFigures",
          "Balance: " + core::FormatRupees(services_.gameState->TotalCoins) +
              (link_.BackendDown() ? std::string(" (") + kBalanceNotCurrent + ")" : std::string()));
}

void InitMenuScript::OpenWP() { services_.opener->Open(services_.whatsappLink); }
void InitMenuScript::OpenTelegram() { services_.opener->Open(services_.facebookLink); }
void InitMenuScript::OpenYoutube() { services_.opener->Open(services_.youtubeLink); }
void InitMenuScript::PrivacyPolicyURL() {
  // The page name is joined on directly, so appWebUrl has to end with a slash.
  services_.opener->Open(services_.appWebUrl + "privacy-policy");
}
void InitMenuScript::TermsConditionURL() {
  services_.opener->Open(services_.appWebUrl + "terms-condition");
}

std::string InitMenuScript::MailAddress(const std::string& address, const std::string& subject) {
  // Only the subject is escaped; the address goes in as given. "Contect Us" becomes
  // "Contect%20Us", and the body is left empty for the player to write.
  return "mailto:" + address + "?subject=" + Escape(subject) + "&body=";
}

void InitMenuScript::OpenMail() {
  if (services_.contactEmail.empty()) return;
  services_.opener->Open(MailAddress(services_.contactEmail, kMailSubject));
}

void InitMenuScript::QuitApp() {
  // Despite its name this does not close the program. Storing 1 also ends the stepping of the
  // games-played count in Open, which runs only while the value is 0.
  services_.prefs->SetInt(keys::kGameRated, 1);
  // The desktop has no store app: its download page stands in for the store page.
  services_.opener->Open(services_.downloadUrl);
}

void InitMenuScript::switchUser() {
  if (match::IRoomController* room = services_.gameState->playfabManager.Get()) room->Disconnect();
  // Ended at the backend while the token and the id are still stored.
  services_.backend->EndSession(services_.appOwner);
  // Game settlements still unanswered belong to their players, not to this sign-in:
  // they stay on the device and go when their player signs in again.
  const bool pending = services_.prefs->HasKey(keys::kSettlementOutbox);
  const std::string outbox = services_.prefs->GetString(keys::kSettlementOutbox);
  services_.prefs->DeleteAll();
  if (pending) services_.prefs->SetString(keys::kSettlementOutbox, outbox);
  // Comes after EndSession, which still needs the session, and before the login scene loads, so
  // that scene starts without the old sign-in.
  services_.backend->ForgetSession();
  Ui().Scenes().LoadScene("LoginSplash");
}

void InitMenuScript::TakeScreenshot() {
  if (!Ui().Screenshot("TestScreenshot.png")) Log::Warning("MenuScene: the screenshot failed");
}

void InitMenuScript::PlayBackgroundMusic() {
  // A stored 1 means silence here, matching Open, where the same value sets the master volume to
  // 0. Any other value plays the menu music.
  if (services_.prefs->GetInt(keys::kEnableSounds) == 1) {
    Ui().Sound().StopMusic();
  } else {
    Ui().Sound().PlayMusic("menu");
  }
}

}  // namespace home
