/*
 * Extends a text field with a hint and a join button, and turns a long enough code into a join.
 * Each edit passes through onValueChanged, which switches both nodes by length, while Shown
 * returns them to the empty state. The handlers placed on the nodes hold this object, so it must
 * stay in place while they can run.
 */
#include "match/screen/enter_private_code_dialog_controller.h"

#include "core/game_manager.h"
#include "match/room_controller.h"
#include "platform/ui/node.h"

namespace match {

EnterPrivateCodeDialogController::EnterPrivateCodeDialogController(ui::Node& field,
                                                                   core::GameManager& gm)
    : field_(&field), gm_(&gm) {
  // Children of the field, so they show and hide with it.
  field.size.x -= 128;
  ui::Node& hint = field.Add(field.name + "Hint", ui::NodeType::kText);
  hint.position = {0, field.size.y + 4};
  hint.size = {field.size.x, 30};
  hint.text = "Enter the 8-digit room code";
  hint.text_style.font_size = 20;
  hint.text_style.color = {176, 42, 55, 255};
  hint.color = hint.text_style.color;
  ui::Node& join = field.Add(field.name + "Join", ui::NodeType::kButton);
  join.size = {120, field.size.y};
  join.position = {field.size.x + 8, 0};
  join.text = "Join";
  join.color = {224, 165, 38, 255};
  join.corner_radius = 12;
  join.text_style.font_size = 26;
  join.text_style.bold = true;
  join.text_style.align = ui::HAlign::kCenter;
  join.text_style.color = {20, 33, 61, 255};
  join.on_tap = [this] { JoinByRoomID(); };
  hint_ = &hint;
  join_ = &join;
  auto before = field.on_text_changed;
  field.on_text_changed = [this, before](const std::string& text) {
    // The handler that was there before still runs, ahead of this one.
    if (before) before(text);
    onValueChanged();
  };
  Shown();
}

void EnterPrivateCodeDialogController::Shown() {
  field_->text.clear();
  // An untouched field shows no hint; it appears with the first edit that leaves fewer than 8
  // characters.
  hint_->visible = false;
  join_->interactable = false;
  join_->opacity = 0.45f;
}

void EnterPrivateCodeDialogController::onValueChanged() {
  const bool full = field_->text.size() >= 8;
  hint_->visible = !full;
  join_->interactable = full;
  join_->opacity = full ? 1.0f : 0.45f;
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
  if (field_->text.size() < 8) return;
  IRoomController* room = gm_->playfabManager.Get();
  // Checked before any state changes, so without a room controller the dialog stays open and the
  // game state keeps its values.
  if (room == nullptr) return;
  // Both values are set before MatchPlayer, because the match screen reads them to tell a joining
  // player from the room's creator.
  gm_->JoinedByID = true;
  gm_->type = core::MyGameType::Private;
  if (ui::Node* config = field_->Parent()) config->visible = false;
  room->MatchPlayer(false);
  // Longer input is cut, so 10 characters send the first 8.
  room->JoinByRoomID(field_->text.substr(0, 8));
}

}  // namespace match
