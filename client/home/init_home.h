// The home scene "Home": the player's details and wallet, the referral list,
// copying and sharing the referral code, the Ludo entry panel, and the lobby
// connection kept alive while the screen is open.
//
// Three requests start side by side when it opens: details, bots and the
// referral list (the referral list does not wait for the bots). A details answer
// is stored by StoreDetails, as the menu's is, and the screen shows as much of it
// as was stored; the profile picture is reloaded unless the storing stopped
// part-way. The no-internet window is up while the device is
// unreachable (sampled once a second) or the last details load failed; its
// retry loads the details again.
#pragma once

#include <memory>
#include <string>

#include "home/hand_cricket_window.h"
#include "home/link_state.h"
#include "home/slider.h"
#include "home/store_details.h"
#include "platform/json_reader.h"
#include "platform/main_loop.h"
#include "platform/task.h"
#include "platform/ui/scene_controller.h"
#include "profile/share_window_controller.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class SceneManager;
}  // namespace ui

namespace wallet {
class WalletScreens;
}

namespace home {

// The text the share panel shows and copies for `code`, pointing at `webUrl`; in
// practice without the line about earning.
std::string ReferralShareText(const std::string& code, const std::string& webUrl,
                              bool practice = false);

class InitHome : public ui::SceneController {
 public:
  static constexpr const char* kSceneName = "Home";

  explicit InitHome(start::ScreenServices services);
  ~InitHome() override;
  static void Register(ui::SceneManager& scenes, const start::ScreenServices& services);

  void Open() override;
  bool OnBackButtonPressed() override;

  // Screen actions.
  void GetDetaiils();
  void OpenLudo();
  void OpenHandCricket();
  void Logout();
  void CopyReferrelCode();
  void ShareReferrelCode();
  void ContactUS();
  void startTimer();
  void LeftApp();
  // The share panel with `text` under the chooser title `chooser` (the share sheet's stand-in).
  void ShowSharePanel(std::string_view chooser, std::string_view text);

  int referralicome = 0;  // sum of the referral amounts shown

  // Seconds until the next lobby reconnect (2, doubling to 60; back to 2 on connect).
  int ReconnectDelaySeconds() const { return reconnectDelay_; }
  Slider* BannerSlider() { return slider_.get(); }
  HandCricketWindow* Cricket() { return cricket_.get(); }
  const LinkState& Link() const { return link_; }
  wallet::WalletScreens* Wallet() { return wallet_.get(); }
  // Seconds between details loads while the backend does not answer.
  static constexpr int kRetryDetailsSeconds = 5;

 private:
  platform::Task Details();
  platform::Task GetBots();
  platform::Task GetReferral();
  platform::Task LoadPro_pic(std::string url);
  platform::Task StartLudoGameWithDelay(int delay);
  // How a recorded game the room service would not take back ended, from the backend.
  platform::Task ShowEndedGame(std::string room, core::Rupees stake);
  // Once a second: the device, the room service, a game that could not be resumed.
  void SampleLinks();
  // The no-internet window, saying whether the device or the server is unreachable.
  void ShowNoInternet(bool shown);
  // Shows what a stored details answer brought, as far as the storing got.
  void ShowDetails(const StoredDetails& details);
  void SetText(const char* node, const std::string& text);
  void Show(const char* node, bool shown);
  void WatchConnectivity();
  void ResetLobby();
  void ScheduleReconnect();
  void Reconnect();

  start::ScreenServices services_;
  bool lastLoadFailed_ = false;
  bool noInternetShown_ = false;
  bool unreachable_ = false;
  bool detailsLoading_ = false;
  int retryIn_ = 0;  // seconds until the details are asked again while the backend is down
  LinkState link_;
  int reconnectDelay_ = 2;
  platform::TimerId copiedHide_ = 0;
  platform::TimerId reconnectTimer_ = 0;
  ui::Node* referralRow_ = nullptr;  // the row template, hidden
  std::unique_ptr<Slider> slider_;
  std::unique_ptr<HandCricketWindow> cricket_;
  std::string shareText_;  // the text the share panel copies, byte for byte
  std::unique_ptr<profile::ShareWindowController> invite_;
  std::unique_ptr<wallet::WalletScreens> wallet_;
};

}  // namespace home
