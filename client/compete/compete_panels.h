// The competition panels of the menu scene: contests, timer contests, challenges,
// tournaments, leagues with their details, and the leaderboard, from their own layout
// file laid over the menu, opened from the menu's "Contests & Tournaments" control.
//
// The menu makes one when it opens and lends it what its tables need (the wait timer,
// the match-players screen, the balance dialog); everything it starts ends with the menu.
#pragma once

#include <memory>
#include <string>

#include "compete/challange_manager.h"
#include "compete/compete_screen.h"
#include "compete/cricket_league.h"
#include "compete/leaderboard_data.h"
#include "compete/ludo_contest.h"
#include "compete/tournament_controller.h"

namespace ui {
class Node;
class PictureStore;
}  // namespace ui

namespace compete {

class CompetePanels {
 public:
  static constexpr const char* kLayout = "layouts/compete_panels.json";

  // Lays the panels over `sceneRoot`; null (logged) when the layout cannot be read.
  static std::unique_ptr<CompetePanels> Attach(ui::Node& sceneRoot, const std::string& assetDir,
                                               ui::PictureStore& pictures, CompeteContext ctx);

  LudoContest& Contests() { return *contest_; }
  TimerLudoContest& TimerContests() { return *timer_; }
  ChallangeManager& Challenges() { return *challenges_; }
  TournamentController& Tournaments() { return *tournaments_; }
  CricketLeague& Leagues() { return *leagues_; }
  MatchDetails& Details() { return *details_; }
  LeaderboardData& Leaderboard() { return *leaderboard_; }
  // The back key: closes the topmost open panel; false when none is open.
  bool Back();

 private:
  CompetePanels(ui::Node& root, CompeteContext ctx);

  ui::Node& root_;
  CompeteContext ctx_;
  std::unique_ptr<LudoContest> contest_;
  std::unique_ptr<TimerLudoContest> timer_;
  std::unique_ptr<ChallangeManager> challenges_;
  std::unique_ptr<TournamentController> tournaments_;
  std::unique_ptr<CricketLeague> leagues_;
  std::unique_ptr<MatchDetails> details_;
  std::unique_ptr<LeaderboardData> leaderboard_;
};

}  // namespace compete
