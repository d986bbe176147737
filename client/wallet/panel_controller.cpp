/*
 * Gives a wallet screen access to the nodes of its panel by name. The text, visibility and tap
 * helpers all go through Find, so a name missing from the layout costs one error line and the
 * helper then does nothing.
 */
#include "wallet/panel_controller.h"

#include "platform/log.h"
#include "platform/ui/node.h"

namespace wallet {

PanelController::PanelController(const WalletContext& ctx, ui::Node& panel)
    : ctx_(ctx), panel_(panel) {}

void PanelController::ShowPanel(bool shown) { panel_.visible = shown; }

bool PanelController::PanelShown() const { return panel_.IsShown(); }

ui::Node* PanelController::Find(std::string_view name) const {
  ui::Node* n = panel_.FindNode(name);
  if (n == nullptr) platform::Log::Error(panel_.name + ": no node " + std::string(name));
  return n;
}

void PanelController::SetText(std::string_view name, const std::string& text) const {
  if (ui::Node* n = Find(name)) n->text = text;
}

// An empty result can mean an empty field or a missing node; only the error line tells them apart.
std::string PanelController::TextOf(std::string_view name) const {
  ui::Node* n = Find(name);
  return n != nullptr ? n->text : std::string();
}

void PanelController::Show(std::string_view name, bool shown) const {
  if (ui::Node* n = Find(name)) n->visible = shown;
}

void PanelController::Tap(std::string_view name, std::function<void()> action) const {
  if (ui::Node* n = Find(name)) n->on_tap = std::move(action);
}

}  // namespace wallet
