// The leave question's two controls.
#include "ludo/screen/ludo_leave_dialog.h"

#include <utility>

namespace ludo {

// Answers the leave question: Ask stores the quit flag for the later confirm tap, which closes the
// dialog before running the callback. The tap handlers keep this object's address, so it must not
// move.
LudoLeaveDialog::LudoLeaveDialog(ui::Node& dialog, std::function<void(bool quit)> leave)
    : dialog_(dialog), leave_(std::move(leave)) {
  dialog_.visible = false;
  if (ui::Node* stay = dialog_.FindNode("LeaveCancel")) stay->on_tap = [this] { Close(); };
  if (ui::Node* go = dialog_.FindNode("LeaveConfirm")) {
    go->on_tap = [this] {
      Close();
      if (leave_) leave_(quit_);
    };
  }
}

void LudoLeaveDialog::Ask(const std::string& question, bool quit) {
  quit_ = quit;
  if (ui::Node* text = dialog_.FindNode("LeaveText")) {
    std::string shown = question;
    // Just the first "? " becomes a line break; text without one is shown unchanged.
    if (const auto q = shown.find("? "); q != std::string::npos) shown.replace(q, 2, "?\n");
    text->text = shown;
  }
  dialog_.visible = true;
}

}  // namespace ludo
