// The league's rank list as the hand-cricket game shows it from its leaderboard
// control: "api/player/getleagueusers" for the game's league, read into rows (best
// first, at most kMaxRows) and the names of the computer-played entrants, which
// replace GameManager.leaguebotsName. An answer that is not a list of well-formed
// entries changes nothing (logged).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_reader.h"
#include "platform/task.h"

namespace backend {
class BackendClient;
}
namespace core {
class GameManager;
}

namespace cricket {

struct LeagueRankRow {
  int position = 0;    // 1-based
  std::string name;    // "player_name"
  std::string picUrl;  // "pic_url" when it is an http(s) address, else empty (no picture)
  long long points = 0;
  bool mine = false;  // "player_id" is the own "PID": keeps its highlight, others white
  bool top3 = false;
};

struct LeagueRanks {
  std::vector<LeagueRankRow> rows;
  std::vector<std::string> botNames;  // "is_bot" 1, in rank order
};

// nullopt (logged) when the answer has no "leagueleaderboard" list or an entry's
// "points" is not a whole number; entries past kMaxRows are not read.
std::optional<LeagueRanks> ReadLeagueRanks(const platform::Json& answer, const std::string& myId);

class LeagueRankList {
 public:
  static constexpr std::size_t kMaxRows = 100;

  // `backend` and `gm` outlive the list (the screen owns it).
  LeagueRankList(backend::BackendClient& backend, core::GameManager& gm);

  // LeagueprizeRank with GameManager.league_id: `shown` gets the rows of a good answer,
  // after leaguebotsName is replaced. A request in flight is replaced by the new one.
  void OpenLeaderBoard(std::function<void(const LeagueRanks&)> shown);

 private:
  platform::Task LeagueprizeRank(std::string leagueId,
                                 std::function<void(const LeagueRanks&)> shown);

  backend::BackendClient& backend_;
  core::GameManager& gm_;
  platform::TaskScope tasks_;
};

}  // namespace cricket
