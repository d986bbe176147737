/*
 * Puts the wallet layer over the home scene and opens its panels from buttons. The constructor
 * loads the layout, builds a controller for each panel, binds the buttons and ends by applying the
 * current mode. An opener asks MoneyShown first, then shows its panel and calls the controller's
 * starting method. The mode in the game state steers all of it, so DetailsApplied has to run after
 * a change for the buttons, the balance and the open panels to follow.
 */
#include "wallet/wallet_screens.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_runtime.h"
#include "wallet/bankwithdraw.h"
#include "wallet/history.h"
#include "wallet/history_controller.h"
#include "wallet/update_bank_details.h"
#include "wallet/web_view.h"
#include "wallet/withdraw_money_script.h"

namespace wallet {

WalletScreens::WalletScreens(const WalletContext& ctx, ui::UiRuntime& ui, ui::Node& sceneRoot)
    : ctx_(ctx), sceneRoot_(sceneRoot) {
  ui::LayoutLoader loader(ui.Pictures());
  ui::LayoutResult r =
      loader.LoadFile(ui.Options().asset_dir + "/layouts/" + kLayout, "WalletLayer");
  if (!r.root) {
    platform::Log::Error("Wallet: " + r.error);
    return;
  }
  // The loaded tree moves into the scene and layer_ only points at it. A null layer_ marks a
  // failed load, which MoneyShown, CloseAll and DetailsApplied test before they go on.
  layer_ = &sceneRoot_.AddChild(std::move(r.root));
  auto panel = [this](const char* name) -> ui::Node& { return *layer_->FindNode(name); };
  webView_ = std::make_unique<WebView>(ctx_, panel("WebView"));
  bankwithdraw_ = std::make_unique<Bankwithdraw>(ctx_, panel("Bankwithdraw"));
  bankDetails_ = std::make_unique<UpdateBankDetails>(ctx_, panel("UpdateBankDetails"));
  withdrawForm_ = std::make_unique<WithdrawMoneyScript>(ctx_, panel("WithdrawMoneyScript"));
  historyController_ = std::make_unique<HistoryController>(ctx_, panel("HistoryController"));
  history_ = std::make_unique<History>(ctx_, panel("History"));
  // Bound after the controllers exist, because the openers use them without a null test. The
  // lookup starts at the scene root with the layer already attached, so a button may sit in
  // either.
  Bind("AddCashButton", &WalletScreens::OpenDeposit);
  Bind("WithdrawButton", &WalletScreens::OpenWithdraw);
  Bind("HistoryButton", &WalletScreens::OpenHistory);
  Bind("BankVerifyBtn", &WalletScreens::OpenBankDetails);
  Bind("ChangeBankLink", &WalletScreens::OpenBankDetails);
  Bind("OtherMethodsButton", &WalletScreens::OpenWithdrawForm);
  Bind("WalletHistoryButton", &WalletScreens::OpenWalletHistory);
  for (const char* name : {"WebView", "Bankwithdraw", "UpdateBankDetails", "WithdrawMoneyScript",
                           "HistoryController", "History"}) {
    ui::Node& p = panel(name);
    if (ui::Node* close = p.FindNode(std::string(name) + "Close")) {
      // Capturing p refers to the panel node itself, so the handler still finds it after this pass
      // of the loop has ended.
      close->on_tap = [this, &p] {
        // Hidden before the test below, so that closing the withdrawal itself does not refresh it.
        p.visible = false;
        // Leaving the bank details or a form shows the withdrawal with what is on file.
        if (bankwithdraw_ && bankwithdraw_->PanelShown()) bankwithdraw_->Refresh();
      };
    }
  }
  DetailsApplied();
}

// Defined here because unique_ptr needs the complete controller types to destroy them, and the
// header only declares them.
WalletScreens::~WalletScreens() = default;

void WalletScreens::Bind(const char* node, void (WalletScreens::*open)()) {
  ui::Node* n = sceneRoot_.FindNode(node);
  if (n != nullptr) n->on_tap = [this, open] { (this->*open)(); };
}

// In an unknown mode the card's buttons stay visible, since DetailsApplied hides them in practice
// only, but their taps open nothing.
bool WalletScreens::MoneyShown() const {
  return layer_ != nullptr && ctx_.services.gameState->appMode == core::AppMode::kReal;
}

void WalletScreens::DetailsApplied() {
  const bool practice = ctx_.services.gameState->appMode == core::AppMode::kPractice;
  // The coin icon bears a rupee sign: not for play money.
  for (const char* name :
       {"AddCashButton", "WithdrawButton", "HistoryButton", "CoinIcon", "DepositLabel",
        "DepositBalance", "WinLabel", "WinBalance", "BonusLabel", "BonusBalance"}) {
    if (ui::Node* n = sceneRoot_.FindNode(name)) n->visible = !practice;
  }
  if (ui::Node* note = sceneRoot_.FindNode("PracticeNote")) note->visible = practice;
  // Without the icon the balance takes its whole pill, centred, instead of leaving a gap.
  ui::Node* icon = sceneRoot_.FindNode("CoinIcon");
  ui::Node* coins = sceneRoot_.FindNode("Coins");
  if (icon != nullptr && coins != nullptr && coins->Parent() != nullptr &&
      coins->Parent() == icon->Parent()) {
    // A negative coinsX_ means the layout's values are not stored yet. They are taken before the
    // first change below, so leaving practice restores them: with x 40 and width 120 in a parent
    // 180 wide, practice sets 0 and 180, and real mode sets 40 and 120 again.
    if (coinsX_ < 0.0f) {
      coinsX_ = coins->position.x;
      coinsWidth_ = coins->size.x;
      coinsAlign_ = static_cast<int>(coins->text_style.align);
    }
    coins->position.x = practice ? 0.0f : coinsX_;
    coins->size.x = practice ? coins->Parent()->size.x : coinsWidth_;
    coins->text_style.align = practice ? ui::HAlign::kCenter : static_cast<ui::HAlign>(coinsAlign_);
  }
  // The scene's own nodes are adjusted even without a layer; the rest needs the controllers.
  if (layer_ == nullptr) return;
  if (practice) {
    CloseAll();
    return;
  }
  if (bankwithdraw_->PanelShown()) bankwithdraw_->Refresh();
}

void WalletScreens::CloseAll() {
  if (layer_ == nullptr) return;
  // Changes visibility only: no controller is told, so a task one of them has started runs on.
  for (const auto& child : layer_->Children()) child->visible = false;
}

void WalletScreens::OpenDeposit() {
  if (!MoneyShown()) return;
  webView_->ShowPanel(true);
  webView_->Opened();
}

void WalletScreens::OpenWithdraw() {
  if (!MoneyShown()) return;
  bankwithdraw_->ShowPanel(true);
  bankwithdraw_->Initialize();
}

void WalletScreens::OpenBankDetails() {
  if (!MoneyShown()) return;
  bankDetails_->ShowPanel(true);
  bankDetails_->Opened();
}

void WalletScreens::OpenWithdrawForm() {
  if (!MoneyShown()) return;
  withdrawForm_->ShowPanel(true);
  withdrawForm_->Start();
}

void WalletScreens::OpenHistory() {
  if (!MoneyShown()) return;
  historyController_->ShowPanel(true);
  historyController_->Opened();
}

void WalletScreens::OpenWalletHistory() {
  if (!MoneyShown()) return;
  history_->ShowPanel(true);
  history_->Opened();
}

}  // namespace wallet
