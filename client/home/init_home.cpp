/*
 * Runs the home screen: Open wires the buttons, builds the cricket, wallet and invite helpers,
 * restarts the lobby connection, shows the values this device already holds, and then starts the
 * details, bots and referral requests side by side. Each request is a coroutine that writes its
 * result into the shared game state or the scene's nodes. A one-second tick samples the device's
 * network and the two services, repeats the details request while the backend is silent, and
 * reports a game that ended. The lobby has its own reconnect timer, driven by the callbacks
 * ResetLobby installs, with a wait that grows after each attempt.
 */
#include "home/init_home.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>

#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/money.h"
#include "core/play_setup.h"
#include "core/pref_keys.h"
#include "home/ended_game_notice.h"
#include "home/init_menu_script.h"
#include "match/room_controller.h"
#include "platform/address_opener.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/reachability.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"
#include "wallet/wallet_screens.h"

namespace home {

namespace keys = core::pref_keys;
using platform::Json;
using platform::Log;
using platform::Seconds;

namespace {

constexpr int kMaxReconnectSeconds = 60;
// Bounds the nodes and picture requests one referral answer can create.
constexpr std::size_t kMaxReferralRows = 200;

// The span only views `body`, so the string must stay alive through the call. The result can be
// null, and both callers test it before replacing a picture.
std::shared_ptr<ui::Picture> DecodePicture(const std::string& body) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
  return ui::Picture::FromBytes(std::span<const std::uint8_t>(bytes, body.size()));
}

}  // namespace

// Practice mode leaves out the line about daily winnings. The breaks are mostly CR LF, which
// ShareReferrelCode thins out for display while the copied text keeps them.
std::string ReferralShareText(const std::string& code, const std::string& webUrl, bool practice) {
  return std::string(
             "Hi, Dost!\r\n\r\nPavix par khelo aur jeeto!\r\n\r\n"
             "Abhi download karo Pavix aur pao sign-up bonus!\r\n\r\n") +
         (practice ? "" : "Ludo khelo aur roz kamao 1 lakh tak!\r\n\r\n") + "Refer Code: " + code +
         "\n\nDownload Pavix now:\r\n: " + webUrl;
}

InitHome::InitHome(start::ScreenServices services) : services_(std::move(services)) {}
InitHome::~InitHome() = default;

// The factory holds its own copy of `services`, so it does not depend on the caller's object when
// the scene is loaded later.
void InitHome::Register(ui::SceneManager& scenes, const start::ScreenServices& services) {
  scenes.Register(kSceneName, [services] { return std::make_unique<InitHome>(services); });
}

// A node the scene does not have is skipped silently, here and in Show, so callers need no check
// of their own.
void InitHome::SetText(const char* node, const std::string& text) {
  if (ui::Node* n = FindNode(node)) n->text = text;
}

void InitHome::Show(const char* node, bool shown) {
  if (ui::Node* n = FindNode(node)) n->visible = shown;
}

// The order matters: the helpers exist before any request starts, because Details calls into
// `wallet_`, and `referralRow_` is found before GetReferral copies its look. The stored name and
// balance go up before the network is asked, so the screen is filled even when no answer comes.
void InitHome::Open() {
  core::GameManager& gm = *services_.gameState;
  core::ClearCompetition(gm);  // a competition's ids never outlive its table
  auto tap = [this](const char* node, std::function<void()> action) {
    if (ui::Node* n = FindNode(node)) n->on_tap = std::move(action);
  };
  tap("LudoButton", [this] { OpenLudo(); });
  tap("HandCricketButton", [this] { OpenHandCricket(); });
  tap("LudoPlayButton", [this] { Ui().Scenes().LoadScene("MenuScene"); });
  tap("LudoCloseButton", [this] { Show("LudoWindoww", false); });
  tap("LogoutButton", [this] { Logout(); });
  tap("CopyButton", [this] { CopyReferrelCode(); });
  tap("ShareButton", [this] { ShareReferrelCode(); });
  // Copies `shareText_`, not the text on the panel, since the two can differ in their line breaks.
  // ShareReferrelCode and ShowSharePanel both set it before they open the panel.
  tap("ShareCopyButton", [this] {
    if (services_.clipboard != nullptr) services_.clipboard->SetText(shareText_);
    Show("SharePanel", false);
  });
  tap("ShareCloseButton", [this] { Show("SharePanel", false); });
  // The invite button gets its action only inside this branch, so the handler cannot run without
  // `invite_`.
  if (ui::Node* panel = FindNode("SharePanel")) {
    invite_ = std::make_unique<profile::ShareWindowController>(
        Loop(), *services_.prefs, *panel,
        [this](std::string_view chooser, std::string_view, std::string_view text) {
          ShowSharePanel(chooser, text);
        },
        services_.downloadUrl);
    tap("InviteButton", [this] { invite_->OnAndroidTextSharingClick(); });
  }
  if (ui::Node* label = FindNode("InviteButton"))
    profile::InviteRewardTextScript::Show(*label, *services_.prefs);
  tap("ContactButton", [this] { ContactUS(); });
  tap("RetryButton", [this] { GetDetaiils(); });
  tap("ExitYes", [this] { LeftApp(); });
  tap("ExitNo", [this] { Show("ExitDialog", false); });
  tap("NoticeClose", [this] { Show("noticewindow", false); });
  tap("GameEndedClose", [this] { Show("GameEndedWindow", false); });
  // The last callback reads `link_` each time it is called, so the panel gets the reason as it
  // stands then, not as it was when the screen opened.
  cricket_ = std::make_unique<HandCricketWindow>(
      services_, Loop(), Tasks(), Ref(), [this](std::string_view n) { return FindNode(n); },
      [this] { return link_.HeldReason(); });
  // The link runs both ways: the wallet can ask for fresh details through GetDetaiils, and Details
  // calls DetailsApplied once an accepted answer has been stored and shown.
  wallet_ = std::make_unique<wallet::WalletScreens>(
      wallet::WalletContext{services_, &Loop(), [this] { GetDetaiils(); }}, Ui(),
      CurrentScene().Root());
  // This row is a pattern, not an entry: it stays hidden, GetReferral copies its size, colour and
  // corner radius, and the clearing there passes over it.
  referralRow_ = FindNode("ReferralRow");
  if (referralRow_ != nullptr) referralRow_->visible = false;

  // 1. The lobby starts over with this screen; so does the game choice.
  core::ChooseGame(gm, core::Game::kLudo);
  ResetLobby();
  // 2. The notice once per run.
  Show("noticewindow", gm.notice == 0);
  gm.notice = 1;
  // 3. The picture we have, and the loading screen.
  if (gm.avatarMy) {
    if (ui::Node* pic = FindNode("PlayerMatchAvtar")) pic->picture = gm.avatarMy;
  }
  if (ui::Node* name = FindNode("PlayerName")) {
    name->text = services_.prefs->GetString(keys::kPlayerName, gm.nameMy);
  }
  Show("LoadingScreen", true);
  Show("NointernetWindow", false);
  Show("GameEndedWindow", false);
  // The last balance this device knows, marked as not current until the details answer.
  SetText("Coins", core::FormatRupees(services_.prefs->GetInt(keys::kCoins, gm.TotalCoins)));
  Show("CoinsStale", true);
  Show("ContactButton", !services_.contactEmail.empty() || !services_.appWebUrl.empty());
  // 4. Game settlements still pending go again first, so the balance the details show
  // has them; then, side by side: details, bots and the referral list.
  if (services_.settlementOutbox != nullptr) services_.settlementOutbox->Reconcile();
  Tasks().Start(Details());
  Tasks().Start(GetBots());
  Tasks().Start(GetReferral());
  WatchConnectivity();
  if (ui::Node* area = FindNode("BannerArea")) {
    slider_ = std::make_unique<Slider>(services_, Tasks(), *area);
    slider_->Shown();
  }
}

// The cricket panel gets the key first, so one press closes its topmost part before the exit
// question can appear. The key is reported as handled in both cases; leaving goes through the
// dialog's ExitYes button.
bool InitHome::OnBackButtonPressed() {
  if (cricket_ && cricket_->BackPressed()) return true;
  Show("ExitDialog", true);
  return true;
}

// The visible reload, used by the retry button and the wallet. The automatic retry in SampleLinks
// starts Details directly, so the loading screen does not flash up every few seconds.
void InitHome::GetDetaiils() {
  Show("LoadingScreen", true);
  Tasks().Start(Details());
}

platform::Task InitHome::Details() {
  // Set before the wait so that SampleLinks does not start another request while this one is under
  // way.
  detailsLoading_ = true;
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/player/details", services_.backend->PlayerForm(), Tasks().Ref());
  // For the link state below, a 404 counts as a backend that is there, while a 503 or no answer at
  // all counts as down. The retry countdown restarts here whatever the outcome, so the pause is
  // measured from the end of a request, not from its start.
  detailsLoading_ = false;
  // Any answer at all means the backend is there (another message is its own fault).
  link_.BackendAnswered(a && a->status > 0 && a->status < 500);
  retryIn_ = kRetryDetailsSeconds;
  link_.Show([this](std::string_view n) { return FindNode(n); });
  bool applied = false;
  if (!a || !a->ok) {
    Log::Warning("Home: the details could not be loaded");
    lastLoadFailed_ = true;
  } else {
    lastLoadFailed_ = false;
    const StoredDetails d =
        a->json ? StoreDetails(*a->json, *services_.gameState, *services_.prefs) : StoredDetails{};
    // Accepted and Complete are separate tests: an accepted answer is shown even when it is
    // incomplete, but only a complete one sets `applied`, which decides about the picture further
    // down.
    if (d.Accepted()) {
      ShowDetails(d);
      wallet_->DetailsApplied();
      applied = d.Complete();
    } else {
      // Nothing to apply: say so instead of loading for ever.
      Log::Warning("Home: the details answer was not the expected one");
      lastLoadFailed_ = true;
    }
  }
  Show("LoadingScreen", false);
  // The window has two causes, a failed load and a device that is offline. It closes only when
  // both are gone, and WatchConnectivity applies the same rule.
  const bool show = lastLoadFailed_ || unreachable_;
  ShowNoInternet(show);
  noInternetShown_ = show;
  // 4. The stored picture, unless the applying stopped part-way.
  if (!applied && a && a->ok && !lastLoadFailed_) co_return;
  // Reached after a complete answer and also after a failed load, when the address already in the
  // preferences still serves.
  const std::string picUrl = services_.prefs->GetString(keys::kPicUrl);
  if (picUrl.size() > 12) Tasks().Start(LoadPro_pic(picUrl));
}

void InitHome::ShowDetails(const StoredDetails& d) {
  if (ui::Node* label = FindNode("InviteButton"))
    profile::InviteRewardTextScript::Show(*label, *services_.prefs);
  SetText("PlayerName", d.username);
  if (d.balance) {
    SetText("Coins", core::FormatRupees(*d.balance));
    SetText("WalletBalance", core::FormatRupees(*d.balance));
  }
  if (d.winCoin && d.referralCoin) {
    SetText("DepositBalance", core::FormatRupees(*d.balance - *d.winCoin - *d.referralCoin));
    SetText("BonusBalance", core::FormatRupees(*d.referralCoin));
    SetText("WinBalance", core::FormatRupees(*d.winCoin));
    SetText("ReferrelCode", d.referCode);
  }
}

// Needs no signed-in player: the form is empty and the request carries no authentication. If it
// fails, the bot lists already in the game state stay as they were.
platform::Task InitHome::GetBots() {
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/player/getbots", {}, Tasks().Ref(), backend::Auth::kNone);
  if (!a || !a->ok || !a->json) {
    Log::Warning("Home: the bots could not be loaded");
    co_return;
  }
  const Json* bots = platform::FindArray(*a->json, "bots");
  if (bots == nullptr) co_return;
  core::GameManager& gm = *services_.gameState;
  // Both lists take the full size first, so index i means the same bot in each. A skipped entry
  // leaves empty strings at its index instead of shifting the later ones: with the second of three
  // bots incomplete, the third is still at index 2.
  gm.botsName.assign(bots->size(), std::string());
  gm.botsImage.assign(bots->size(), std::string());
  for (std::size_t i = 0; i < bots->size(); ++i) {
    const std::optional<std::string> name = platform::ReadText((*bots)[i], "username");
    const std::optional<std::string> photo = platform::ReadText((*bots)[i], "photo");
    if (!name || !photo) {
      Log::Warning("Bot at index " + std::to_string(i) + " is missing username or photo.");
      continue;
    }
    gm.botsName[i] = *name;
    gm.botsImage[i] = *photo;
  }
}

platform::Task InitHome::GetReferral() {
  ui::Node* holder = FindNode("referraltlistitemHolder");
  // Collects the rows first and destroys them afterwards, because destroying a child changes the
  // list being walked.
  auto clear = [this, holder] {
    if (holder == nullptr) return;
    std::vector<ui::Node*> rows;
    for (const auto& c : holder->Children()) {
      if (c.get() != referralRow_) rows.push_back(c.get());
    }
    for (ui::Node* r : rows) holder->DestroyChild(r);
  };
  clear();
  std::optional<backend::BackendAnswer> a = co_await services_.backend->Post(
      "api/player/referhistory", services_.backend->PlayerForm(), Tasks().Ref());
  if (!a || !a->ok || !a->json) {
    Log::Warning("Home: the referral list could not be loaded");
    co_return;
  }
  const Json* rows = platform::FindArray(*a->json, "referraldata");
  referralicome = 0;
  // Cleared a second time because the wait lies between: rows put there in the meantime would
  // otherwise stand beside the new ones. The total restarts at zero for the same reason.
  clear();
  if (rows != nullptr && holder != nullptr && referralRow_ != nullptr) {
    const std::size_t n = std::min(rows->size(), kMaxReferralRows);
    for (std::size_t i = 0; i < n; ++i) {
      const Json& entry = (*rows)[i];
      const std::optional<std::int64_t> amount = platform::ReadInt(entry, "amount");
      // The rows built so far stay and count towards the total. With three entries of which the
      // second has no amount, one row is shown and only its amount is summed.
      if (!amount) break;  // a member that must be a number ends the list here
      ui::Node& row = holder->Add("ritem", ui::NodeType::kPanel);
      row.size = referralRow_->size;
      row.color = referralRow_->color;
      row.corner_radius = referralRow_->corner_radius;
      ui::Node& frame = row.Add("Frame", ui::NodeType::kPanel);
      frame.size = ui::Vec2{64, 64};
      frame.position = ui::Vec2{12, 8};
      frame.color = ui::Color{200, 210, 230, 255};
      frame.corner_radius = 32;
      ui::Node& pic = frame.Add("Picture", ui::NodeType::kPicture);
      pic.size = ui::Vec2{64, 64};
      pic.visible = false;
      ui::Node& name = row.Add("Name", ui::NodeType::kText);
      // The columns are laid out from the row's width. At 700 the name covers 92 to 532 and the
      // amount 535 to 685, so a long name is cut with an ellipsis before it reaches the amount.
      name.size = ui::Vec2{row.size.x - 260, row.size.y};
      name.position = ui::Vec2{92, 0};
      name.text = platform::ReadTextOr(entry, "username", "");
      name.color = ui::Color{20, 33, 61, 255};  // a text node draws in its colour
      name.text_style.font_size = 26;
      name.text_style.ellipsize = true;
      ui::Node& gain = row.Add("Amount", ui::NodeType::kText);
      gain.size = ui::Vec2{150, row.size.y};
      gain.position = ui::Vec2{row.size.x - 165, 0};
      gain.text = core::FormatGain(*amount);
      gain.color = ui::Color{46, 125, 50, 255};
      gain.text_style.font_size = 26;
      gain.text_style.bold = true;
      gain.text_style.align = ui::HAlign::kRight;
      referralicome += static_cast<int>(*amount);
      const std::string photo = platform::ReadTextOr(entry, "photo", "");
      if (platform::IsWebAddress(photo)) {
        // The callback holds `pic` by reference, so it must not run after the row is destroyed;
        // that is why the picture node itself is passed as owner, not the screen. Until a picture
        // decodes, the node stays hidden and the plain frame shows.
        services_.backend->Http().Send(platform::HttpRequest::Picture(photo), pic.Ref(),
                                       [&pic](platform::HttpResponse r) {
                                         if (r.Failed()) return;
                                         if (auto p = DecodePicture(r.body)) {
                                           pic.picture = std::move(p);
                                           pic.visible = true;
                                         }
                                       });
      }
    }
  }
  SetText("ReferrelBalance", core::FormatRupeesTight(referralicome));
}

// Takes the address by value because the coroutine goes on after the caller's string is gone. Any
// failure leaves the current picture in place. A success is also kept in the game state, where the
// next Open finds it without a request.
platform::Task InitHome::LoadPro_pic(std::string url) {
  if (!platform::IsWebAddress(url)) co_return;
  std::optional<platform::HttpResponse> r =
      co_await services_.backend->Http().Fetch(platform::HttpRequest::Picture(url), Tasks().Ref());
  if (!r || r->Failed()) co_return;
  std::shared_ptr<ui::Picture> pic = DecodePicture(r->body);
  if (!pic) co_return;
  services_.gameState->avatarMy = pic;
  if (ui::Node* n = FindNode("PlayerMatchAvtar")) n->picture = pic;
}

void InitHome::OpenLudo() {
  Show("HandCricketWindow", false);
  // A delay of 0 skips the countdown, so the Ludo window opens without a wait.
  Tasks().Start(StartLudoGameWithDelay(0));
}

void InitHome::OpenHandCricket() {
  Show("LudoWindoww", false);
  cricket_->Shown();
}

// With a delay of 3 the timer shows 3, 2 and 1 for a second each, and then the Ludo window opens.
// The window is shown before the countdown is hidden, so there is no gap between them.
platform::Task InitHome::StartLudoGameWithDelay(int delay) {
  int left = delay;
  while (left > 0) {
    Show("StartingWindow", true);
    SetText("StartingTimer", std::to_string(left));
    co_await Tasks().Wait(Seconds(1));
    --left;
  }
  Show("LudoWindoww", true);
  Show("StartingWindow", false);
}

void InitHome::startTimer() { cricket_->startTimer(); }

void InitHome::CopyReferrelCode() {
  const std::string code =
      FindNode("ReferrelCode") != nullptr ? FindNode("ReferrelCode")->text : "";
  if (services_.clipboard != nullptr) {
    services_.clipboard->SetText(code);
  } else {
    Log::Info("Home: no clipboard here");
  }
  Show("CopiedBtn", true);
  // A second tap replaces the pending hide, so the mark stays for two full seconds after the
  // latest copy: with taps at 0 and 1.5 seconds it goes at 3.5, not at 2.
  if (copiedHide_ != 0) Loop().Cancel(copiedHide_);
  copiedHide_ = Loop().CallLater(
      Seconds(2),
      [this] {
        Show("CopiedBtn", false);
        // Zero means no hide is pending, so the next copy does not cancel a timer that has already
        // run.
        copiedHide_ = 0;
      },
      Ref());
}

void InitHome::ShareReferrelCode() {
  const std::string code =
      FindNode("ReferrelCode") != nullptr ? FindNode("ReferrelCode")->text : "";
  SetText("ShareTitle", "Share via");
  shareText_ = ReferralShareText(code, services_.appWebUrl,
                                 services_.gameState->appMode == core::AppMode::kPractice);
  // Shown with plain line breaks (the kit breaks at CR and at LF alike); copied as it is.
  std::string shown;
  // Drops a CR only when an LF follows, so each CR LF pair gives one break instead of two; a CR on
  // its own is kept. The length test comes first, so the look ahead stays inside the string.
  for (std::size_t i = 0; i < shareText_.size(); ++i) {
    if (shareText_[i] == '\r' && i + 1 < shareText_.size() && shareText_[i + 1] == '\n') continue;
    shown += shareText_[i];
  }
  SetText("ShareText", shown);
  Show("SharePanel", true);
}

// The invite helper's way into the same panel. Unlike ShareReferrelCode, it shows exactly the text
// that will be copied.
void InitHome::ShowSharePanel(std::string_view chooser, std::string_view text) {
  SetText("ShareTitle", std::string(chooser));
  shareText_ = std::string(text);
  SetText("ShareText", shareText_);
  Show("SharePanel", true);
}

void InitHome::ContactUS() {
  // Mail to support where the app has its address; else the site's contact page.
  if (!services_.contactEmail.empty()) {
    services_.opener->Open(
        InitMenuScript::MailAddress(services_.contactEmail, InitMenuScript::kMailSubject));
    return;
  }
  if (services_.appWebUrl.empty()) return;
  // The path is appended without a separator, so `appWebUrl` has to end in a slash.
  services_.opener->Open(services_.appWebUrl + "contact-us");
}

void InitHome::Logout() {
  // The room connection is the player's: it ends with the session.
  if (match::IRoomController* room = services_.gameState->playfabManager.Get()) room->Disconnect();
  // The backend ends the token too (a copy of it is worth nothing then); it goes under the
  // app's owner, since this screen closes now.
  services_.backend->EndSession(services_.appOwner);
  // Cleared only after EndSession has been called, and before the scene changes, so the sign-in
  // scene already finds the signed-out state.
  services_.prefs->SetString(keys::kPID, "");
  // Without this the next start would open Home with nobody signed in.
  services_.prefs->SetInt(keys::kPavixLogin, 0);
  Ui().Scenes().LoadScene("Authentication");
}

void InitHome::LeftApp() { Ui().RequestQuit(); }

void InitHome::WatchConnectivity() {
  // Acts only on a change: while the state equals the last sample it returns early and neither
  // logs nor touches the window. Without a reachability service the device counts as online.
  auto sample = [this] {
    const bool reachable =
        services_.reachability == nullptr || services_.reachability->IsReachable();
    if (reachable == !unreachable_) return;
    unreachable_ = !reachable;
    Log::Info(reachable ? "Internet connection is back." : "No internet connection.");
    const bool show = unreachable_ || lastLoadFailed_;
    ShowNoInternet(show);
    noInternetShown_ = show;
  };
  // Sampled once right away, so a device that is offline when the screen opens is noticed without
  // waiting for the first tick.
  sample();
  Loop().CallEvery(
      Seconds(1),
      [this, sample] {
        // Has to run before SampleLinks, which reads the `unreachable_` value set here.
        sample();
        SampleLinks();
      },
      Ref());
}

// Being offline takes precedence when both causes hold. If the network returns while the last load
// is still a failed one, the window stays open and its text changes to the server message.
void InitHome::ShowNoInternet(bool shown) {
  Show("NointernetWindow", shown);
  if (!shown) return;
  // The device online but the server silent is another fault than no network at all.
  SetText("NoInternetTitle", unreachable_ ? "No internet connection" : "Server not reachable");
  SetText("NoInternetText", unreachable_
                                ? "Check your connection and try again."
                                : "Reconnecting\xE2\x80\xA6 The balance shown is not current.");
}

void InitHome::SampleLinks() {
  const bool reachable = !unreachable_;  // as the connectivity watch sampled it just now
  link_.DeviceReachable(reachable);
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  // Without a room controller the state of the room service is passed on as unknown, not as down.
  link_.SampleRooms(room != nullptr ? room->RoomServiceConnected() : std::nullopt);
  link_.Show([this](std::string_view n) { return FindNode(n); });
  // The backend is asked again every few seconds until it answers.
  if (link_.BackendDown() && reachable && !detailsLoading_ && --retryIn_ <= 0)
    Tasks().Start(Details());
  core::GameManager& gm = *services_.gameState;
  // The room and stake are passed by value, so they can be cleared as soon as the task starts.
  // Clearing them makes this a single report; otherwise every tick would ask again.
  if (!gm.endedGameRoom.empty()) {
    Tasks().Start(ShowEndedGame(gm.endedGameRoom, gm.endedGameStake));
    gm.endedGameRoom.clear();
    gm.endedGameStake = 0;
  }
}

platform::Task InitHome::ShowEndedGame(std::string room, core::Rupees stake) {
  platform::FormFields form = services_.backend->PlayerForm();
  form.emplace_back("room", room);
  std::optional<backend::BackendAnswer> a =
      co_await services_.backend->Post("api/player/gameoutcome", form, Tasks().Ref());
  // Null stands for every kind of failure, and the dialog opens even then, with a text made from
  // the stake alone. The pointer looks into `a`, which must outlive its use.
  const platform::Json* answer = a && a->ok && a->json ? &*a->json : nullptr;
  SetText("GameEndedText", EndedGameText(stake, answer));
  Show("GameEndedWindow", true);
}

// --- lobby ------------------------------------------------------------------

void InitHome::ResetLobby() {
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  if (room == nullptr) return;
  match::LobbyCallbacks callbacks;
  callbacks.owner = Ref();
  // A connection alone is not enough, since tables are asked for from the lobby, so the join
  // follows here. The wait drops back to 2 seconds, and a later disconnect starts the doubling
  // afresh.
  callbacks.connectedToMaster = [this] {
    reconnectDelay_ = 2;
    if (match::IRoomController* r = services_.gameState->playfabManager.Get()) {
      if (!r->IsInLobby()) r->JoinLobby();
    }
  };
  callbacks.joinedLobby = [] { Log::Info("Successfully rejoined the lobby!"); };
  callbacks.leftLobby = [] { Log::Info("Left the lobby. Disconnecting..."); };
  callbacks.disconnected = [this](const std::string& cause) {
    Log::Info("lobby: disconnected (" + cause + ")");
    ScheduleReconnect();
  };
  // Installed before the old connection is closed, so this screen's callbacks, not those of an
  // earlier one, hear of the disconnect.
  room->SetLobbyCallbacks(std::move(callbacks));
  if (room->IsConnected()) {
    room->LeaveLobby();
    room->Disconnect();
  }
  // Closing the connection may itself have scheduled a reconnect and doubled the wait. Setting 2
  // again and scheduling anew replaces that timer, so the first attempt comes after 2 seconds
  // either way.
  reconnectDelay_ = 2;
  ScheduleReconnect();
}

// Keeps at most one reconnect timer by cancelling the earlier one. Repeated failures wait 2, 4, 8,
// 16, 32 and then 60 seconds, because 64 is capped. The timer belongs to this screen, so a
// disconnect during logout does not reconnect once the screen is gone.
void InitHome::ScheduleReconnect() {
  if (reconnectTimer_ != 0) Loop().Cancel(reconnectTimer_);
  const int delay = reconnectDelay_;
  // Each failure doubles the wait, up to a minute; a connect resets it.
  reconnectDelay_ = std::min(reconnectDelay_ * 2, kMaxReconnectSeconds);
  reconnectTimer_ = Loop().CallLater(
      Seconds(delay), [this] { Reconnect(); }, Ref());
}

// Takes one step per call. When disconnected it only connects, and the connectedToMaster callback
// joins the lobby afterwards; when connected outside the lobby it joins directly; when already in
// the lobby it does nothing.
void InitHome::Reconnect() {
  reconnectTimer_ = 0;
  match::IRoomController* room = services_.gameState->playfabManager.Get();
  if (room == nullptr) return;
  if (!room->IsConnected()) {
    room->Connect();
  } else if (!room->IsInLobby()) {
    room->JoinLobby();
  }
}

}  // namespace home
