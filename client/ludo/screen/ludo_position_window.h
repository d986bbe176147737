// The position window that opens when a game's result is decided: a title, how
// the game ended, and one row per seat in place order with its name and score.
//
// It only draws a result it is handed; deciding places is the engine's. Rows of
// seats that do not exist stay hidden.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ludo/ludo_result.h"
#include "platform/ui/node.h"

namespace ludo {

class LudoPositionWindow {
 public:
  // `window` is the layout's "PositionWindow" node.
  explicit LudoPositionWindow(ui::Node& window);

  // `names` by seat index. `title` comes from the caller, who knows whose device it is.
  void Show(const LudoResult& result, const std::vector<std::string>& names,
            const std::string& title);
  bool Shown() const { return window_.visible; }
  void OnLeave(std::function<void()> leave);

  static std::string PlaceText(int place);  // "1st", "2nd", ...
  static std::string WhyText(EndWhy why);

 private:
  ui::Node& window_;
};

}  // namespace ludo
