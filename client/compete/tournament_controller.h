// The tournament screen: upcoming, live and completed tournaments, the join, and a
// details window with the prizes, a countdown to the start, the rounds and the players.
//
// Countdowns run on the loop clock from the backend's "seconds_left" (never the
// device's clock or zone): one per text, ending with its text. A start the answer
// does not give as a number shows no countdown and never offers "Play Now". The
// details' play control reads "Be Ready" until the start and "Play Now" from then;
// "Play Now" asks the backend for the player's table and sits down at it, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compete/compete_screen.h"
#include "platform/main_loop.h"
#include "platform/task.h"

namespace compete {

struct TournamentRow {
  std::string id;
  std::string title;
  std::string prize1, prize2, prize3;
  core::Rupees entry = 0;
  std::string totalRounds;
  std::string round;                         // the round being played ("0" before the start)
  std::optional<platform::TimePoint> start;  // on the loop clock; none: no countdown
  std::int64_t joined = 0;
  std::int64_t places = 0;
  bool isJoined = false;
};

class TournamentController : public CompeteScreen {
 public:
  TournamentController(CompeteContext& ctx, ui::Node& panel);

  void Upcoming() { GetTournamentList(0); }
  void Live() { GetTournamentList(1); }
  void Completed() { GetTournamentList(2); }
  void GetTournamentList(int status);
  void ShowConfirmDialog(const TournamentRow& row);
  void JoinTournamentNow();
  void ViewDetails(const TournamentRow& row);
  void PlayNow();

 protected:
  void Opened() override { Upcoming(); }

 private:
  platform::Task Fetch(int fetch, int status);
  platform::Task JoinTournament(std::string id, std::string fee);
  platform::Task GetTournamentPlayers(int fetch, std::string id);
  platform::Task PlayTask(TournamentRow row);
  // Keeps `text` showing the time left until `start`; the earlier countdown on that text
  // ends. `started` runs once when the start is reached.
  void UpdateCountdown(ui::Node& text, platform::TimePoint start, std::function<void()> started);
  void Alert(const std::string& text);

  TournamentRow confirm_;
  TournamentRow details_;
  bool joining_ = false;
  bool playing_ = false;
  bool playReady_ = false;  // the details' tournament has started
  platform::TimerId detailsTick_ = 0;
};

}  // namespace compete
