// The notice line: shown, coloured, hidden on the loop clock.
#include "ludo/screen/ludo_notice.h"

namespace ludo {

LudoNotice::LudoNotice(platform::MainLoop& loop, ui::Node& panel)
    : loop_(loop), panel_(panel), text_(panel.FindNode("NoticeText")) {
  panel_.visible = false;
}

void LudoNotice::Show(const std::string& text, ui::Color colour, platform::Duration shown) {
  life_.Reset();
  panel_.visible = true;
  if (text_ != nullptr) {
    text_->text = text;
    text_->text_style.color = colour;
    text_->color = colour;
  }
  ui::Node* panel = &panel_;
  loop_.CallLater(
      shown, [panel] { panel->visible = false; }, life_.Ref());
}

}  // namespace ludo
