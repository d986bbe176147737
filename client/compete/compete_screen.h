// What every competition panel shares: the menu's services and hooks, its nodes
// found inside the panel, and the rows it builds.
//
// A panel's lists belong to it: each fetch is numbered, and only the newest answer
// fills the list (an older one that arrives later is dropped), so two taps never
// double the rows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compete/picture_queue.h"
#include "core/money.h"
#include "platform/main_loop.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class PictureStore;
}  // namespace ui

namespace compete {

// What the menu lends the panels.
struct MenuHooks {
  // The 60-second wait of a table being filled; it ends with the match-players screen.
  std::function<void()> startTimer;
  // The match-players screen, with its back control, for a table at `fee`.
  std::function<void(core::Rupees fee)> showMatchPlayers;
  // The insufficient-balance dialog.
  std::function<void()> showLowBalance;
  // True (with the reason shown) when a paid table must wait for the backend or the room
  // service; empty: never held.
  std::function<bool(core::Rupees fee)> holdTable;
  // The balance shown on the menu changed (a join's answer).
  std::function<void(core::Rupees balance)> balanceChanged;
};

struct CompeteContext {
  start::ScreenServices services;
  platform::TaskScope* tasks = nullptr;  // the menu's: its tasks end with the scene
  platform::OwnerRef owner;
  ui::PictureStore* pictures = nullptr;  // null: downloads decoded as they are
  MenuHooks hooks;
};

class CompeteScreen {
 public:
  CompeteScreen(CompeteContext& ctx, ui::Node& panel);
  virtual ~CompeteScreen() = default;
  CompeteScreen(const CompeteScreen&) = delete;
  CompeteScreen& operator=(const CompeteScreen&) = delete;

  // The panel is opened or closed by the menu.
  void Open();
  void Close();
  bool IsShown() const;
  ui::Node& Panel() const { return panel_; }
  ui::Node* Find(std::string_view name) const;

 protected:
  virtual void Opened() {}
  virtual void Closed() {}
  void Show(std::string_view name, bool shown);
  void SetText(std::string_view name, const std::string& text);
  void OnTap(std::string_view name, std::function<void()> action);
  // Removes every row of `holder` (its hidden template, if any, stays).
  void ClearRows(ui::Node& holder);
  // A new fetch of list `list`: its number; `IsNewest` tells an answer apart.
  int NewFetch(int list = 0);
  bool IsNewest(int fetch, int list = 0) const;

  platform::MainLoop& Loop() const { return ctx_.tasks->Loop(); }
  platform::TaskScope& Tasks() const { return *ctx_.tasks; }
  const start::ScreenServices& Services() const { return ctx_.services; }
  std::string PlayerId() const;
  // The menu holds a paid table while its links are down (and says so).
  bool Held(core::Rupees fee) const { return ctx_.hooks.holdTable && ctx_.hooks.holdTable(fee); }

  CompeteContext& ctx_;
  ui::Node& panel_;
  PictureQueue pictures_;

 private:
  int fetches_[4] = {0, 0, 0, 0};
};

// A row of a list: a panel of `height` with texts and buttons placed by hand.
ui::Node& AddRow(ui::Node& holder, const std::string& name, float height);
ui::Node& AddCell(ui::Node& row, const std::string& name, const std::string& text, float x,
                  float width, float fontSize = 24.0f, bool bold = false);
ui::Node& AddRowButton(ui::Node& row, const std::string& name, const std::string& text, float x,
                       float width);

}  // namespace compete
