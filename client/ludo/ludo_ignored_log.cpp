// The ignored messages' lines.
#include "ludo/ludo_ignored_log.h"

#include "platform/log.h"

namespace ludo {

void LudoIgnoredLog::Note(const match::TableMessage& msg, std::string_view why) {
  std::string line = "ludo: ignored " +
                     (msg.code != 0 ? "event " + std::to_string(msg.code) : "call " + msg.call) +
                     " from member " + std::to_string(msg.sender) + ": " + std::string(why);
  if (window_ <= platform::Duration(0)) {
    platform::Log::Warning(line);
    return;
  }
  const auto now = loop_->Now();
  auto [it, first] = seen_.try_emplace({msg.sender, std::string(why)});
  Seen& seen = it->second;
  ++seen.since;
  // The window runs from the last printed line, so repeats do not push it back. With a 10 s window
  // and messages at 0, 3 and 12 s, the second is only counted and the third prints "(2 since the
  // last such line)".
  if (!first && now - seen.lastLine < window_) return;
  if (!first) line += " (" + std::to_string(seen.since) + " since the last such line)";
  platform::Log::Warning(line);
  seen.lastLine = now;
  seen.since = 0;
}

}  // namespace ludo
