// The menu scene "MenuScene": the lobby from which a Ludo table is chosen.
//
// While it is open the details are polled every 4 seconds, after every end of
// a poll (an answer that stopped part-way, another message or a failure alike),
// so the balance never freezes; the poll installs the backend's stake list when
// every entry is a positive whole number (50 at most). The table list and the
// configuration panel both check the balance before a paid table; the offline
// and pass-and-play choices start the game screen through the room controller
// and the shared set-up, once per tap burst.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compete/compete_panels.h"
#include "core/money.h"
#include "home/game_configration_controller.h"
#include "home/link_state.h"
#include "home/local_multiplayer.h"
#include "home/showlist.h"
#include "home/sliding_banner.h"
#include "home/store_details.h"
#include "legal/legal_page.h"
#include "legal/settings_window_controller.h"
#include "legal/window_transition_controller.h"
#include "platform/json_reader.h"
#include "platform/main_loop.h"
#include "platform/task.h"
#include "platform/ui/scene_controller.h"
#include "profile/profile_screens.h"
#include "start/screen_services.h"
#include "wallet/dialog_gui_controller.h"

namespace core {
class StaticStrings;
}
namespace ui {
class Node;
class SceneManager;
}  // namespace ui

namespace home {

class InitMenuScript : public ui::SceneController {
 public:
  static constexpr const char* kSceneName = "MenuScene";
  static constexpr const char* kMailSubject = "Contect Us";

  explicit InitMenuScript(start::ScreenServices services);
  ~InitMenuScript() override;
  static void Register(ui::SceneManager& scenes, const start::ScreenServices& services);

  void Open() override;
  void Close() override;
  bool OnBackButtonPressed() override;

  // Table choice.
  void ShowGameConfiguration(int index);
  void SetNoOfPlayers(int index);
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumer, core::Rupees fee);
  void playOffline();
  void startTimer();
  // True when the balance covers `fee`; otherwise the insufficient-balance
  // dialog is shown.
  bool CheckBalance(core::Rupees fee);
  // True (with the held message shown) when a table at `fee` must wait for the backend or
  // the room service; a free table never waits.
  bool HoldPaidTable(core::Rupees fee);
  // A row of the stake list: the balance and the connection checked, then the confirm
  // window ("Entry ₹ 10 · Win ₹ 18"); only its play control joins the table.
  void AskToJoinTable(int tableNumer, core::Rupees fee, core::Rupees firstPrize);
  // "Entry ₹ 10 · Win ₹ 18", or "Entry ₹ 10" while the prize is not known.
  static std::string TableText(core::Rupees fee, core::Rupees firstPrize);
  const LinkState& Link() const { return link_; }

  // Profile and links.
  void FillProPanel();
  void OpenWalletTT();
  void OpenWP();
  void OpenTelegram();
  void OpenYoutube();
  void PrivacyPolicyURL();
  void TermsConditionURL();
  void OpenMail();
  void QuitApp();
  void switchUser();
  void TakeScreenshot();
  void PlayBackgroundMusic();
  // The legal and settings windows (with their transitions).
  void OpenWindow(std::string_view name);
  void CloseWindow(std::string_view name);

  // "mailto:" + address + "?subject=" + escaped subject + "&body=".
  static std::string MailAddress(const std::string& address, const std::string& subject);

  std::vector<std::string> DataArray = std::vector<std::string>(10);
  int botEnebal = 0;
  int value = 0;  // seconds left on the game-starting timer

  start::ScreenServices& Services() { return services_; }
  core::StaticStrings& Strings();
  ui::Node* Find(std::string_view name) const { return FindNode(name); }
  compete::CompetePanels* Compete() { return compete_.get(); }
  void Show(std::string_view name, bool shown);
  void SetText(std::string_view name, const std::string& text);
  void LoadGameScene(const std::string& scene);
  void StopMenuMusic();

 private:
  platform::Task Details();
  platform::Task LoadPro_pic(std::string url);
  // The competition panels over the menu (menu_compete.cpp).
  void AttachCompete();
  bool ApplyDetails(const platform::Json& answer);
  void SampleLinks();

  start::ScreenServices services_;
  std::unique_ptr<Showlist> list_;
  std::unique_ptr<GameConfigrationController> config_;
  std::unique_ptr<wallet::DialogGUIController> links_;  // the contact links' poll, when set
  std::unique_ptr<LocalMultiplayer> local_;
  std::unique_ptr<SlidingBanner> banner_;
  std::unique_ptr<legal::TermsConditions> terms_;
  std::unique_ptr<legal::PrivacyPolicyWindowController> privacy_;
  std::unique_ptr<legal::SettingsWindowController> settings_;
  std::unique_ptr<profile::ProfileScreens> profile_;
  std::vector<std::unique_ptr<legal::WindowTransitionController>> transitions_;
  platform::TimerId startingTick_ = 0;
  platform::TimerId timerWatch_ = 0;  // ends the wait with the match-players screen
  std::unique_ptr<compete::CompetePanels> compete_;
  LinkState link_;
  std::function<void()> confirmed_;  // the table the confirm window offers
};

}  // namespace home
