/*
 * Gives the competition panels their common workings: showing and hiding, finding nodes by name,
 * numbering fetches and building rows. Open and Close switch the panel's visibility and then call
 * the derived screen's hook. A list load takes a number from NewFetch, and after its answer
 * arrives asks IsNewest before touching the rows. The free functions at the end build rows from
 * plain nodes, with cells and buttons sized from the row they go into.
 */
#include "compete/compete_screen.h"

#include <vector>

#include "core/pref_keys.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace compete {

CompeteScreen::CompeteScreen(CompeteContext& ctx, ui::Node& panel)
    : ctx_(ctx), panel_(panel), pictures_(*ctx.services.backend, *ctx.tasks, ctx.pictures) {}

void CompeteScreen::Open() {
  // Visible before the hook runs, so Opened works on a panel that is already switched on.
  panel_.visible = true;
  Opened();
}

void CompeteScreen::Close() {
  panel_.visible = false;
  Closed();
}

bool CompeteScreen::IsShown() const { return panel_.IsShown(); }

ui::Node* CompeteScreen::Find(std::string_view name) const { return panel_.FindNode(name); }

void CompeteScreen::Show(std::string_view name, bool shown) {
  if (ui::Node* n = Find(name)) n->visible = shown;
}

void CompeteScreen::SetText(std::string_view name, const std::string& text) {
  if (ui::Node* n = Find(name)) n->text = text;
}

void CompeteScreen::OnTap(std::string_view name, std::function<void()> action) {
  if (ui::Node* n = Find(name)) n->on_tap = std::move(action);
}

void CompeteScreen::ClearRows(ui::Node& holder) {
  // Collected first and destroyed afterwards, because destroying a child while walking Children()
  // would change the list under the loop.
  std::vector<ui::Node*> rows;
  for (const auto& c : holder.Children()) {
    if (c->visible) rows.push_back(c.get());
  }
  for (ui::Node* r : rows) holder.DestroyChild(r);
  holder.scroll_offset = 0;
}

// `list` indexes a four-element array, so it must be 0 to 3. Numbers start at 1.
int CompeteScreen::NewFetch(int list) { return ++fetches_[list]; }

bool CompeteScreen::IsNewest(int fetch, int list) const { return fetches_[list] == fetch; }

std::string CompeteScreen::PlayerId() const {
  return ctx_.services.prefs->GetString(core::pref_keys::kPID);
}

ui::Node& AddRow(ui::Node& holder, const std::string& name, float height) {
  ui::Node& row = holder.Add(name, ui::NodeType::kPanel);
  // The width is taken from the holder now; a later resize of the holder is not followed here.
  row.size = {holder.size.x, height};
  row.color = {255, 255, 255, 255};
  row.corner_radius = 14.0f;
  return row;
}

ui::Node& AddCell(ui::Node& row, const std::string& name, const std::string& text, float x,
                  float width, float fontSize, bool bold) {
  ui::Node& cell = row.Add(name, ui::NodeType::kText);
  cell.text = text;
  cell.position = {x, 0.0f};
  cell.size = {width, row.size.y};
  cell.text_style.font_size = fontSize;
  cell.text_style.bold = bold;
  cell.text_style.fit = true;
  cell.color = {20, 33, 61, 255};  // a text is drawn in its colour
  cell.touchable = false;
  return cell;
}

ui::Node& AddRowButton(ui::Node& row, const std::string& name, const std::string& text, float x,
                       float width) {
  ui::Node& b = row.Add(name, ui::NodeType::kButton);
  b.text = text;
  // Centres the 64-high button: in a row 190 high it starts at 63.
  b.position = {x, (row.size.y - 64.0f) / 2.0f};
  b.size = {width, 64.0f};
  b.color = {46, 125, 50, 255};
  b.corner_radius = 32.0f;
  b.text_style.font_size = 22.0f;
  b.text_style.bold = true;
  b.text_style.align = ui::HAlign::kCenter;
  b.text_style.fit = true;
  b.text_style.color = {255, 255, 255, 255};
  return b;
}

}  // namespace compete
