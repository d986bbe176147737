// The question before leaving a game that is still on: the question on its own line,
// what leaving costs under it, "Stay" and "Leave". "Stay" only closes it, so the game
// goes on exactly as it was; "Leave" runs the screen's leave, telling it whether the
// question came from closing the window (then the app ends after leaving).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/node.h"

namespace ludo {

class LudoLeaveDialog {
 public:
  // `dialog` is the layout's "LeaveDialog" node; `leave(quit)` runs on "Leave".
  LudoLeaveDialog(ui::Node& dialog, std::function<void(bool quit)> leave);

  // `question`: one sentence, "Leave the table? Your entry of ₹ 10 is lost."
  void Ask(const std::string& question, bool quit);
  void Close() { dialog_.visible = false; }
  bool Open() const { return dialog_.visible; }

 private:
  ui::Node& dialog_;
  std::function<void(bool)> leave_;
  bool quit_ = false;  // the open question came from closing the window
};

}  // namespace ludo
