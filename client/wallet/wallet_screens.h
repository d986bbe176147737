// The wallet's screens on the home scene: the layer of panels (deposit, withdrawal,
// bank details, the UPI/wallet form, histories) loaded over the scene, and the wallet
// card's buttons that open them.
//
// Money screens open only while this run's details say "real"; in practice the card
// shows a note instead of its buttons and any open money screen closes. The home
// screen calls DetailsApplied() after each details answer it stored.
#pragma once

#include <memory>
#include <string>

#include "wallet/wallet_context.h"

namespace ui {
class Node;
class UiRuntime;
}  // namespace ui

namespace wallet {

class Bankwithdraw;
class History;
class HistoryController;
class UpdateBankDetails;
class WebView;
class WithdrawMoneyScript;

class WalletScreens {
 public:
  static constexpr const char* kLayout = "wallet.json";

  // Loads the layer under `sceneRoot` and binds the card's buttons found there; a
  // layer that does not load is logged and leaves the buttons inert.
  WalletScreens(const WalletContext& ctx, ui::UiRuntime& ui, ui::Node& sceneRoot);
  ~WalletScreens();
  WalletScreens(const WalletScreens&) = delete;
  WalletScreens& operator=(const WalletScreens&) = delete;

  void DetailsApplied();
  void OpenDeposit();
  void OpenWithdraw();
  void OpenBankDetails();
  void OpenWithdrawForm();
  void OpenHistory();
  void OpenWalletHistory();
  void CloseAll();

  WebView* Deposit() const { return webView_.get(); }
  Bankwithdraw* Withdraw() const { return bankwithdraw_.get(); }
  UpdateBankDetails* BankDetails() const { return bankDetails_.get(); }
  WithdrawMoneyScript* WithdrawForm() const { return withdrawForm_.get(); }
  HistoryController* Histories() const { return historyController_.get(); }
  History* WalletHistory() const { return history_.get(); }

 private:
  bool MoneyShown() const;
  void Bind(const char* node, void (WalletScreens::*open)());

  WalletContext ctx_;
  ui::Node& sceneRoot_;
  ui::Node* layer_ = nullptr;
  float coinsX_ = -1.0f;  // the balance's place beside the coin icon, from the layout
  float coinsWidth_ = 0.0f;
  int coinsAlign_ = 0;
  std::unique_ptr<WebView> webView_;
  std::unique_ptr<Bankwithdraw> bankwithdraw_;
  std::unique_ptr<UpdateBankDetails> bankDetails_;
  std::unique_ptr<WithdrawMoneyScript> withdrawForm_;
  std::unique_ptr<HistoryController> historyController_;
  std::unique_ptr<History> history_;
};

}  // namespace wallet
