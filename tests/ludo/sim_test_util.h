// Helpers for the tests of simulated tables: a table whose devices each write a game
// log into memory, and the first line where two logs part.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"

namespace ludo::test {

// A table whose devices each write a game log into memory.
class LoggedTable {
 public:
  LoggedTable(const SimSetup& setup, int game) : table(setup, game) {
    for (int d = 0; d < table.DeviceCount(); ++d) {
      streams.push_back(std::make_unique<std::ostringstream>());
      logs.push_back(std::make_unique<LudoGameLog>(*streams.back(), game));
      table.SetRecorder(d, logs.back().get());
    }
  }
  std::string Log(int device) const { return streams[device]->str(); }

  SimTable table;
  std::vector<std::unique_ptr<std::ostringstream>> streams;
  std::vector<std::unique_ptr<LudoGameLog>> logs;
};

// Empty when the logs are the same, else the first line where they part.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(ia, la));
    const bool gb = static_cast<bool>(std::getline(ib, lb));
    if (!ga && !gb) return "same lines, different ends";
    if (!ga || !gb || la != lb)
      return "line " + std::to_string(line) + ": " + (ga ? la : "<none>") + " | " +
             (gb ? lb : "<none>");
  }
}

}  // namespace ludo::test
