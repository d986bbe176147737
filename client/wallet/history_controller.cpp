/*
 * Shows one of three history lists and fills it from the backend. A tab tap goes through Load,
 * which cancels the load that is out, empties the lists, marks the tab and starts a task. The
 * three list tasks differ only in tab and path and share List, which posts the request, and Fill,
 * which builds the rows. The tab travels with the task as an argument and is not read back from
 * tab_ after the wait.
 */
#include "wallet/history_controller.h"

#include "backend/backend_client.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "wallet/history_rows.h"

namespace wallet {

namespace {

// These arrays are indexed by the integer value of Tab, so their order must follow the enum:
// kDeposit is 1 and picks "DepositList" and "DepositTab".
constexpr const char* kLists[] = {"GameList", "DepositList", "WithdrawList"};
constexpr const char* kTabs[] = {"GameTab", "DepositTab", "WithdrawTab"};
constexpr const char* kPaths[] = {"api/player/gamehistory", "api/player/trxhistory",
                                  "api/player/wthhistory"};

ui::Node& AddRow(ui::Node& list, const char* name, float height) {
  ui::Node& row = list.Add(name, ui::NodeType::kPanel);
  row.size = ui::Vec2{list.size.x, height};
  row.color = ui::Color{255, 255, 255, 255};
  row.corner_radius = 12;
  return row;
}

// Text too long for its cell ends in an ellipsis; a cell meant for several lines has to undo that
// after the call.
void AddCell(ui::Node& row, const char* name, const Cell& cell, ui::Vec2 at, ui::Vec2 size,
             float font, bool bold = false, ui::HAlign align = ui::HAlign::kLeft) {
  ui::Node& t = row.Add(name, ui::NodeType::kText);
  t.text = cell.text;
  t.color = cell.color;
  t.position = at;
  t.size = size;
  t.text_style.font_size = font;
  t.text_style.bold = bold;
  t.text_style.align = align;
  t.text_style.ellipsize = true;
}

}  // namespace

HistoryController::HistoryController(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel), loads_(*ctx.loop) {
  Tap("GameTab", [this] { CallGameHistory(); });
  Tap("DepositTab", [this] { CallDepositHistory(); });
  Tap("WithdrawTab", [this] { CallWithdrawHistorY(); });
  Show("NoDataFund", false);
}

void HistoryController::Opened() { CallGameHistory(); }
void HistoryController::CallGameHistory() { Load(Tab::kGame); }
void HistoryController::CallDepositHistory() { Load(Tab::kDeposit); }
void HistoryController::CallWithdrawHistorY() { Load(Tab::kWithdraw); }

// Empties the hidden lists too, and resets the scroll offset so that new rows are seen from the
// top.
void HistoryController::ClearLists() {
  for (const char* name : kLists) {
    if (ui::Node* list = Find(name)) {
      list->DestroyChildren();
      list->scroll_offset = 0;
    }
  }
}

void HistoryController::Load(Tab tab) {
  loads_.CancelAll();  // the answer of an older load is dropped
  tab_ = tab;
  ClearLists();
  // Hidden until Fill knows the result, so a load that is still out or has failed does not claim
  // that there is no data.
  Show("NoDataFund", false);
  const int t = static_cast<int>(tab);
  for (int i = 0; i < 3; ++i) {
    Show(kLists[i], i == t);
    if (ui::Node* b = Find(kTabs[i]))
      b->color = i == t ? ui::Color{46, 125, 50, 255} : ui::Color{31, 58, 104, 255};
  }
  switch (tab) {
    case Tab::kGame:
      loads_.Start(GameHistoryList());
      break;
    case Tab::kDeposit:
      loads_.Start(DepositHistoryList());
      break;
    case Tab::kWithdraw:
      loads_.Start(WithdrawHistoryList());
      break;
  }
}

platform::Task HistoryController::GameHistoryList() { return List(Tab::kGame, kPaths[0]); }
platform::Task HistoryController::DepositHistoryList() { return List(Tab::kDeposit, kPaths[1]); }
platform::Task HistoryController::WithdrawHistoryList() { return List(Tab::kWithdraw, kPaths[2]); }

// path is a view held across the wait, so its text must outlive the task; the string literals in
// kPaths do.
platform::Task HistoryController::List(Tab tab, std::string_view path) {
  backend::BackendClient& b = *Ctx().services.backend;
  std::optional<backend::BackendAnswer> a = co_await b.Post(path, b.PlayerForm(), loads_.Ref());
  if (!a || !a->ok || !a->json) {
    platform::Log::Warning("HistoryController: " + std::string(path) + " could not be loaded");
    co_return;
  }
  answer_ = std::move(a->json);
  // entries points into answer_, so answer_ must not change until Fill returns. An answer without
  // "gamedata" counts as an empty list and brings up NoDataFund.
  const platform::Json* entries = platform::FindArray(*answer_, "gamedata");
  static const platform::Json kNone = platform::Json::array();
  Fill(tab, entries != nullptr ? *entries : kNone);
}

void HistoryController::Fill(Tab tab, const platform::Json& entries) {
  ui::Node* list = Find(kLists[static_cast<int>(tab)]);
  if (list == nullptr) return;
  Show("NoDataFund", entries.empty());
  const float w = list->size.x;
  std::size_t n = 0;
  for (const platform::Json& e : entries) {
    // n is compared before it is raised: 100 entries can get rows and the 101st ends the loop.
    if (n++ == kMaxHistoryRows) break;
    switch (tab) {
      case Tab::kGame: {
        const GameRow r = MakeGameRow(e);
        ui::Node& row = AddRow(*list, "ghitem", 150);
        // The columns follow the list width: at w = 680 the left texts run from 16 to 476 and the
        // right ones from 480 to 664, leaving 16 at both edges.
        AddCell(row, "Title", r.title, {16, 8}, {w - 220, 40}, 28, true);
        AddCell(row, "Type", r.type, {16, 52}, {w - 220, 32}, 22);
        AddCell(row, "Entry", r.entry, {16, 86}, {w - 220, 32}, 22);
        AddCell(row, "Time", r.time, {16, 116}, {w - 220, 30}, 20);
        AddCell(row, "Status", r.status, {w - 200, 12}, {184, 40}, 24, true, ui::HAlign::kRight);
        AddCell(row, "Amount", r.amount, {w - 200, 70}, {184, 50}, 28, true, ui::HAlign::kRight);
        break;
      }
      case Tab::kDeposit: {
        const DepositRow r = MakeDepositRow(e);
        ui::Node& row = AddRow(*list, "thitem", 90);
        AddCell(row, "Order", r.order, {16, 8}, {w - 200, 40}, 24, true);
        AddCell(row, "Status", r.status, {16, 48}, {w - 200, 36}, 22, true);
        AddCell(row, "Amount", r.amount, {w - 180, 0}, {164, 90}, 30, true, ui::HAlign::kRight);
        break;
      }
      case Tab::kWithdraw: {
        const std::optional<WithdrawalRow> r = MakeWithdrawalRow(e);
        if (!r) return;  // a status that is not a number ends the list here
        ui::Node& row = AddRow(*list, "whitem", 170);
        AddCell(row, "Details", r->details, {16, 8}, {w - 200, 156}, 22);
        // MakeWithdrawalRow puts four lines into this text, so wrapping replaces the ellipsis and
        // the text starts at the top of its cell.
        if (ui::Node* d = row.FindNode("Details")) {
          d->text_style.wrap = true;
          d->text_style.ellipsize = false;
          d->text_style.valign = ui::VAlign::kTop;
        }
        AddCell(row, "Amount", r->amount, {w - 180, 20}, {164, 50}, 30, true, ui::HAlign::kRight);
        AddCell(row, "Status", r->status, {w - 180, 90}, {164, 44}, 24, true, ui::HAlign::kRight);
        break;
      }
    }
  }
}

}  // namespace wallet
