/*
 * Runs a one-second repeating timer that counts down from 60 and writes the seconds left into a
 * text node. The timer keeps references to the caller's value and tick, so both must outlive it.
 */
#include "home/opponent_countdown.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/ui/node.h"

namespace home {

void StartOpponentCountdown(platform::MainLoop& loop, const platform::OwnerRef& owner,
                            std::function<ui::Node*(std::string_view)> find, bool showTimer,
                            CountdownTexts texts, int& value, platform::TimerId& tick) {
  if (showTimer) {
    if (ui::Node* n = find("botTimer")) n->visible = true;
  }
  value = 60;
  if (ui::Node* n = find("botTimerText")) n->text = texts.first;
  // A restart drops the running timer first; with two timers alive the value would fall by two
  // each second.
  if (tick != 0) loop.Cancel(tick);
  tick = loop.CallEvery(
      platform::Seconds(1),
      [&loop, find = std::move(find), texts = std::move(texts), &value, &tick] {
        --value;
        char two[16];
        // Padded to two digits, so 9 shows as 09, and held at 00 should the value drop below zero.
        std::snprintf(two, sizeof two, "%02d", std::max(value, 0));
        if (ui::Node* n = find("botTimerText")) n->text = texts.prefix + two + texts.suffix;
        if (value <= 0) {
          if (ui::Node* n = find("botNotice")) n->visible = true;
          loop.Cancel(tick);
          tick = 0;
        }
      },
      owner);
}

}  // namespace home
