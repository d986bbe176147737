// The game screen's notice: one line (two when long) over the status line for a few
// seconds, in the colour of what it says (a missed turn, a seat that left). A newer
// notice replaces the one showing; the hiding belongs to the notice and ends with it.
#pragma once

#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_types.h"

namespace ludo {

class LudoNotice {
 public:
  // `panel` is the layout's "Notice" node with its "NoticeText".
  LudoNotice(platform::MainLoop& loop, ui::Node& panel);

  void Show(const std::string& text, ui::Color colour, platform::Duration shown);

 private:
  platform::MainLoop& loop_;
  ui::Node& panel_;
  ui::Node* text_;
  platform::Owner life_;  // hides the notice shown last
};

}  // namespace ludo
