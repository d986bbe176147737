// The base of a wallet screen: one panel of the scene, its nodes found below it, and
// the timed work it starts (tasks and loop calls end with the controller).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/owner.h"
#include "platform/task.h"
#include "wallet/wallet_context.h"

namespace ui {
class Node;
}

namespace wallet {

class PanelController {
 public:
  PanelController(const WalletContext& ctx, ui::Node& panel);
  virtual ~PanelController() = default;
  PanelController(const PanelController&) = delete;
  PanelController& operator=(const PanelController&) = delete;

  ui::Node& Panel() const { return panel_; }
  // Shows or hides the whole panel.
  void ShowPanel(bool shown);
  bool PanelShown() const;

 protected:
  // A node below the panel by unique name (nullptr, logged, when missing).
  ui::Node* Find(std::string_view name) const;
  void SetText(std::string_view name, const std::string& text) const;
  std::string TextOf(std::string_view name) const;  // empty when missing
  void Show(std::string_view name, bool shown) const;
  void Tap(std::string_view name, std::function<void()> action) const;

  const WalletContext& Ctx() const { return ctx_; }
  core::GameManager& Game() const { return *ctx_.services.gameState; }
  platform::MainLoop& Loop() const { return *ctx_.loop; }
  platform::OwnerRef Ref() const { return owner_.Ref(); }

 private:
  WalletContext ctx_;
  ui::Node& panel_;
  platform::Owner owner_;
};

}  // namespace wallet
