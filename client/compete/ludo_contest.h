// The contest screens of the menu: fixed-price Ludo contests by filter, and the same
// list for the timer variant.
//
// A row's own "game_type" decides its seats (a "1 VS 3 Players" row listed under
// "ALL" is a four-seat table), and its "id" names the contest to the room ("tk"
// "contest", "tr" the id) so that the service pays the contest's prizes.
#pragma once

#include <string>
#include <vector>

#include "compete/compete_rules.h"
#include "compete/compete_screen.h"
#include "platform/task.h"

namespace compete {

class LudoContest : public CompeteScreen {
 public:
  LudoContest(CompeteContext& ctx, ui::Node& panel, bool timerScreen = false);

  void ALLContest();
  void V1Conterst();
  void V3Conterst();
  void GetLudoContestList();
  // Joins the contest of one row.
  void StartGame(const ContestRow& row);

  std::string type = "ALL";
  const std::vector<ContestRow>& Rows() const { return rows_; }

 protected:
  void Opened() override;

 private:
  platform::Task Fetch(int fetch, std::string filter);
  void Fill();

  bool timer_;
  std::vector<ContestRow> rows_;
};

class TimerLudoContest : public LudoContest {
 public:
  TimerLudoContest(CompeteContext& ctx, ui::Node& panel) : LudoContest(ctx, panel, true) {}
};

}  // namespace compete
