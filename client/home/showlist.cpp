/*
 * Fills the menu's table panel from the game type in the shared game state and writes the player's
 * choices back there. Shown picks the title and seat count, settles the variant and builds the
 * rows, while the two private-room buttons switch the seats and rebuild. `head` has to be set
 * before a rebuild because it selects which prize a row states. A tap on a row hands its table,
 * fee and prize to the menu.
 */
#include "home/showlist.h"

#include "core/game_manager.h"
#include "core/money.h"
#include "core/static_strings.h"
#include "home/init_menu_script.h"
#include "platform/ui/node.h"

namespace home {

Showlist::Showlist(InitMenuScript& menu) : menu_(menu) {
  if (ui::Node* n = menu_.Find("Private2Button")) n->on_tap = [this] { Private2Player(); };
  if (ui::Node* n = menu_.Find("Private4Button")) n->on_tap = [this] { Private4Player(); };
  for (int i = 0; i < static_cast<int>(kVariants.size()); ++i) {
    if (ui::Node* n = menu_.Find("Variant" + std::to_string(i))) {
      n->on_change = [this, i](bool on) {
        // Switching a toggle off is ignored; the choice changes only through the one switched on.
        if (on) SelectVariant(i);
      };
    }
  }
}

void Showlist::Shown() {
  core::GameManager& gm = *menu_.Services().gameState;
  switch (gm.type) {
    case core::MyGameType::TwoPlayer:
      menu_.SetText("Title", "Two Players");
      head = 1;
      menu_.Show("JoinOption", false);
      break;
    case core::MyGameType::FourPlayer:
      menu_.SetText("Title", "Four Players");
      head = 2;
      menu_.Show("JoinOption", false);
      break;
    case core::MyGameType::Private:
      menu_.SetText("Title", "Private Room");
      menu_.Show("JoinOption", true);
      // This sets the seats and builds the rows itself, hence the return; the join entry is shown
      // first because the row layout reads its visibility.
      Private2Player();
      return;
  }
  // The variant: classic first, then what was chosen on this visit.
  int chosen = 0;
  // With classic off, the skill flag gives 2 and its absence gives 1. Until SelectVariant has run
  // once, flags left in the game state are passed over.
  if (variantChosen_ && !gm.classicMode) chosen = gm.isSkillMode ? 2 : 1;
  SelectVariant(chosen);
  RebuildRows();
}

void Showlist::SelectVariant(int index) {
  core::GameManager& gm = *menu_.Services().gameState;
  variantChosen_ = true;
  gm.classicMode = index == 0;
  gm.isSkillMode = index == 2;
  for (int i = 0; i < static_cast<int>(kVariants.size()); ++i) {
    if (ui::Node* n = menu_.Find("Variant" + std::to_string(i))) n->on = i == index;
  }
}

void Showlist::Private2Player() {
  menu_.Services().gameState->Subtype = core::MyGameSubType::PrivateTwoPlayer;
  head = 1;
  menu_.Show("PLayer2", true);
  menu_.Show("PLayer4", false);
  RebuildRows();
}

void Showlist::Private4Player() {
  menu_.Services().gameState->Subtype = core::MyGameSubType::PrivateFourPlayer;
  head = 2;
  menu_.Show("PLayer4", true);
  menu_.Show("PLayer2", false);
  RebuildRows();
}

void Showlist::RebuildRows() {
  ui::Node* holder = menu_.Find("Holder");
  ui::Node* tmpl = menu_.Find("Table");
  if (holder == nullptr || tmpl == nullptr) return;
  // The rows take the join entry's room when it is hidden.
  ui::Node* join = menu_.Find("JoinOption");
  const bool joinShown = join != nullptr && join->visible;
  // Both layouts end at 914 (354 + 560 and 184 + 730), so only the top edge moves.
  holder->position.y = joinShown ? 354.0f : 184.0f;
  holder->size.y = joinShown ? 560.0f : 730.0f;
  tmpl->visible = false;
  // Collected first, since destroying children while walking the list would disturb the walk; the
  // template is spared because the new rows copy its look.
  std::vector<ui::Node*> old;
  for (const auto& c : holder->Children()) {
    if (c.get() != tmpl) old.push_back(c.get());
  }
  for (ui::Node* n : old) holder->DestroyChild(n);
  const std::vector<core::Rupees>& stakes = menu_.Strings().bidValues;
  for (std::size_t i = 0; i < stakes.size(); ++i) {
    const core::Rupees fee = stakes[i];
    ui::Node& row = holder->Add("TableRow" + std::to_string(i), ui::NodeType::kButton);
    row.size = tmpl->size;
    row.color = tmpl->color;
    row.corner_radius = tmpl->corner_radius;
    const core::Rupees prize = menu_.Strings().FirstPrize(i, head == 2);
    row.text = InitMenuScript::TableText(fee, prize);
    row.text_style = tmpl->text_style;
    const int table = static_cast<int>(i);
    row.on_tap = [this, table, fee, prize] { menu_.AskToJoinTable(table, fee, prize); };
  }
  holder->scroll_offset = 0;
  holder->ArrangeList();
}

}  // namespace home
