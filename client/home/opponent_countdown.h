// The one-minute wait the home and the menu show while a table fills: "botTimer"
// (not for private tables), "botTimerText" each second as the prefix, two digits
// and the suffix, and "botNotice" once it reaches zero.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ui {
class Node;
}

namespace home {

struct CountdownTexts {
  std::string first;  // shown at once, before the first tick
  std::string prefix;
  std::string suffix;
};

// Starts (or starts again) the countdown. `value` holds the seconds left and `tick`
// the running timer; both belong to the caller, whose `owner` bounds the timer.
void StartOpponentCountdown(platform::MainLoop& loop, const platform::OwnerRef& owner,
                            std::function<ui::Node*(std::string_view)> find, bool showTimer,
                            CountdownTexts texts, int& value, platform::TimerId& tick);

}  // namespace home
