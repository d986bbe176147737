// The league list and a league's details: upcoming, ongoing and finished leagues of a
// game ("game" 1 Ludo, 2 hand cricket), the join, the prize table, the rank list and
// the play controls.
//
// The join pays the league's own fee, checked by the backend (never the stake of the
// last table); a balance below it shows the insufficient-balance dialog. A play control
// makes the next table the league's and starts it; the controls follow the own row's
// chances and the league's status. The own row, when it is past the first hundred,
// comes last with its rank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compete/compete_rules.h"
#include "compete/compete_screen.h"
#include "platform/task.h"

namespace compete {

class MatchDetails;

class CricketLeague : public CompeteScreen {
 public:
  CricketLeague(CompeteContext& ctx, ui::Node& panel, MatchDetails& details);

  void UpComing(int game) { type = game, LeagueList(0, game); }
  void Onging(int game) { type = game, LeagueList(1, game); }
  void Finished(int game) { type = game, LeagueList(3, game); }
  void LeagueList(int status, int game);
  void JoinNow();

  int type = 2;  // the game of the last tab
  int status = 0;

 protected:
  void Opened() override { UpComing(type); }

 private:
  platform::Task Fetch(int fetch, int status, int game);
  platform::Task JoinLeague(std::string id);

  MatchDetails& details_;
  core::Rupees joinFee_ = 0;
  bool joining_ = false;
};

class MatchDetails : public CompeteScreen {
 public:
  MatchDetails(CompeteContext& ctx, ui::Node& panel);

  void getLeagueDetails(const std::string& leagueid, int game);
  void Pool();
  void Rank();
  // The play controls: the league's next game.
  void PlayLeague();

  int status_league = 0;
  core::Rupees league_entry = 0;
  std::string lid;
  int game = 2;

 private:
  platform::Task LeagueDetails(int fetch, std::string id);
  platform::Task LeagueprizePool(int fetch, std::string id);
  platform::Task LeagueprizeRank(int fetch, std::string id);
};

}  // namespace compete
