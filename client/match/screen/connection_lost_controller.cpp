/*
 * Builds two full-screen overlay windows, both hidden at first, and switches between them as the
 * connection's state is reported. Reconnecting shows the waiting window and arms a single timer;
 * when that fires, or when the caller reports the loss directly, Lost swaps in the window with the
 * retry and close buttons. Up cancels the timer and hides both windows. A lostTimer_ of 0 means
 * that no timer is pending.
 */
#include "match/screen/connection_lost_controller.h"

#include "platform/log.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_runtime.h"

namespace match {
namespace {

constexpr ui::Color kInk{20, 33, 61, 255};
constexpr ui::Color kMuted{69, 82, 107, 255};

ui::Node& Text(ui::Node& parent, const std::string& name, const std::string& text, float y, float h,
               float font, ui::Color colour, bool bold) {
  ui::Node& n = parent.Add(name, ui::NodeType::kText);
  n.position = {20, y};
  n.size = {560, h};
  n.text = text;
  n.color = colour;
  n.text_style.font_size = font;
  n.text_style.color = colour;
  n.text_style.bold = bold;
  n.text_style.align = ui::HAlign::kCenter;
  n.text_style.wrap = true;
  return n;
}

ui::Node& Button(ui::Node& parent, const std::string& name, const std::string& text, float x,
                 float y, ui::Color fill) {
  ui::Node& n = parent.Add(name, ui::NodeType::kButton);
  n.position = {x, y};
  n.size = {250, 76};
  n.text = text;
  n.color = fill;
  n.corner_radius = 38;
  n.text_style.font_size = 28;
  n.text_style.bold = true;
  n.text_style.align = ui::HAlign::kCenter;
  n.text_style.color = kInk;
  return n;
}

}  // namespace

ConnectionLostController::ConnectionLostController(ui::UiRuntime& ui, Options options)
    : ui_(ui), options_(std::move(options)) {
  reconnect_ = &Window("ReconnectWindow", "Reconnecting...",
                       "The connection to the game server dropped. Getting you back to your "
                       "table; this takes a moment.");
  lost_ = &Window("ConnectionLost", "Connection lost",
                  "No connection to the game server. Check your internet connection and try "
                  "again.");
  // Window names each card after its window plus "Card", so this name has to change together with
  // the one given there.
  ui::Node& card = *lost_->FindNode("ConnectionLostCard");
  Button(card, "ConnectionLostRetry", "Try again", 35, 250, {224, 165, 38, 255}).on_tap = [this] {
    // Hidden before retry runs, because Reconnecting returns early while this window is visible
    // and would then arm no timer.
    if (lost_ != nullptr) lost_->visible = false;
    if (reconnect_ != nullptr) reconnect_->visible = true;
    if (options_.retry) options_.retry();
  };
  Button(card, "ConnectionLostClose", "Close app", 315, 250, {201, 214, 234, 255}).on_tap = [this] {
    if (options_.closeApp) options_.closeApp();
  };
}

ui::Node& ConnectionLostController::Window(const std::string& name, const std::string& title,
                                           const std::string& text) {
  ui::Node& w = ui_.Overlay().Add(name, ui::NodeType::kPanel);
  w.size = {720, 1280};
  w.color = {0, 0, 0, 170};
  w.order = 50;
  w.visible = false;
  ui::Node& card = w.Add(name + "Card", ui::NodeType::kPanel);
  card.position = {60, 440};
  // The buttons span y 250 to 326 and need the taller card; without them the text ends at 230,
  // inside 250.
  card.size = {600, name == "ConnectionLost" ? 360.0f : 250.0f};
  card.color = {255, 255, 255, 255};
  card.corner_radius = 28;
  Text(card, name + "Title", title, 30, 60, 36, kInk, true);
  Text(card, name + "Text", text, 100, 130, 28, kMuted, false);
  return w;
}

void ConnectionLostController::Reconnecting(const std::string& why) {
  platform::Log::Info("match: reconnecting (" + why + ")");
  if (lost_->visible) return;
  reconnect_->visible = true;
  // Repeated reports do not push the deadline back: with the default 10 seconds, reports at 0, 4
  // and 8 seconds still bring the lost window at 10.
  if (lostTimer_ != 0) return;
  lostTimer_ = ui_.Loop().CallLater(
      options_.lostAfter,
      [this] {
        // Cleared first, so that a later Reconnecting can arm a new timer.
        lostTimer_ = 0;
        Lost("still no connection");
      },
      life_.Ref());
}

void ConnectionLostController::Lost(const std::string& why) {
  platform::Log::Info("match: connection lost (" + why + ")");
  reconnect_->visible = false;
  showDialog();
}

void ConnectionLostController::Up() {
  // Left running, the timer would call Lost and cover a connection that is back.
  if (lostTimer_ != 0) ui_.Loop().Cancel(lostTimer_);
  lostTimer_ = 0;
  reconnect_->visible = false;
  lost_->visible = false;
}

void ConnectionLostController::showDialog() { lost_->visible = true; }
bool ConnectionLostController::Shown() const { return lost_->visible; }
bool ConnectionLostController::ReconnectShown() const { return reconnect_->visible; }

}  // namespace match
