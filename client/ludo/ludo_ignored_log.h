// What a game ignored from the table, said in the debug log as warnings.
//
// By default every ignored message gets its line. Throttled (the referee, which a
// seatless member can flood), a member and reason get one line per window: the first
// at once, then the next one after the window has passed, with how many there were.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "match/table_channel.h"
#include "platform/main_loop.h"

namespace ludo {

class LudoIgnoredLog {
 public:
  explicit LudoIgnoredLog(const platform::MainLoop& loop) : loop_(&loop) {}

  // At most one line per member and reason per `window` from now on (0: every message).
  void Throttle(platform::Duration window) { window_ = window; }
  void Note(const match::TableMessage& msg, std::string_view why);

 private:
  struct Seen {
    platform::TimePoint lastLine{};
    int since = 0;  // ignored since the last line, this one included
  };
  const platform::MainLoop* loop_;
  platform::Duration window_{0};
  std::map<std::pair<int, std::string>, Seen> seen_;  // by member and reason
};

}  // namespace ludo
