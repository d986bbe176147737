// The leaderboard: the backend's ranking by winnings, one row each, a photo or a
// stock picture. Rows are built at once; photos follow (at most four at a time).
#pragma once

#include "compete/compete_screen.h"
#include "platform/task.h"

namespace compete {

class LeaderboardData : public CompeteScreen {
 public:
  LeaderboardData(CompeteContext& ctx, ui::Node& panel);

 protected:
  void Opened() override;

 private:
  platform::Task Fetch(int fetch);
};

}  // namespace compete
