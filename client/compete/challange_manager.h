// The challenge screen: a one-against-one challenge at a fee of the player's own,
// everyone's open challenges, and the news that the player's own was accepted.
//
// The list is fetched every 10 seconds while the screen is shown (one loop, however
// often it opens or a challenge is created). "Accept" makes the challenge's room,
// tells the backend its name, and waits in it; the creator, told once per challenge
// (the ids told are stored), joins that room by name from the window's play control.
// One acceptance is shown at a time; the next waits for the window to close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compete/compete_rules.h"
#include "compete/compete_screen.h"
#include "platform/task.h"

namespace compete {

class ChallangeManager : public CompeteScreen {
 public:
  static constexpr const char* kModes[] = {"Classic", "Quick", "Master"};
  static constexpr platform::Duration kPollEvery = platform::Seconds(10);
  static constexpr platform::Duration kRoomWait = platform::Seconds(20);

  ChallangeManager(CompeteContext& ctx, ui::Node& panel);

  void CalculateWinAmount();
  void DropChallange();
  // The list once, now (after a creation; the loop goes on as it was).
  void GetLudoContestList();
  void Accept(const ChallengeRow& row);
  // The acceptance window's play control: the accepted challenge's room.
  void JoinAccepted();
  // The game-mode choice (the drop-down's option text; empty: none chosen).
  void SelectMode(const std::string& mode);

  int count = 0;  // acceptances announced while this screen lived

 protected:
  void Opened() override;
  void Closed() override;

 private:
  platform::Task Poll(int run);
  platform::Task Fetch(int fetch);
  platform::Task CreateChallange(std::string mode, std::string fee, std::string prize);
  platform::Task AcceptTask(ChallengeRow row);
  void Fill(const std::vector<ChallengeRow>& rows);
  void Announce(const ChallengeRow& row);
  void Say(const std::string& text);
  std::vector<std::int64_t> Announced() const;

  int pollRun_ = 0;
  bool accepting_ = false;
  std::string mode_;
  ChallengeRow accepted_;  // the own challenge the window shows
};

}  // namespace compete
