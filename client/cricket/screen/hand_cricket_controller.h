// The "HandCricket" scene: draws one running game and takes the taps of the person
// at this device.
//
// The controller owns the game (HandCricketGame) and is its view: the game decides,
// the screen shows. Row `r` holds the numbers while this device's player bats, row
// `b` while he bowls; a tap goes to the game, which may refuse it. The game is made
// in Open (it sees the finished node tree) and is the last member, so it is destroyed
// first and no deadline of it reaches a node that is gone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/shared_random.h"
#include "cricket/hand_cricket_game.h"
#include "cricket/hand_cricket_view.h"
#include "cricket/screen/hand_cricket_setup.h"
#include "platform/ui/scene_controller.h"
#include "platform/ui/scene_manager.h"

namespace cricket {

enum class CricketSound { kCount, kTap, kWarning, kWin, kLoss, kTimer, kSkip };

class HandCricketController final : public ui::SceneController, public HandCricketView {
 public:
  static constexpr std::string_view kSceneName = "HandCricket";

  explicit HandCricketController(HandCricketSetup setup);
  ~HandCricketController() override;

  // Registers "HandCricket"; `setup` is asked for the table each time it opens.
  static void Register(ui::SceneManager& scenes, std::function<HandCricketSetup()> setup);
  // The clip each of the game's sounds plays.
  static std::string_view SoundName(CricketSound sound);
  // The picture a ball marker shows: "white_round", "green_round", "Perple_round",
  // "yellow_round" or "red_round".
  std::string_view MarkerPicture(bool mine, int index) const;

  void Open() override;
  void Close() override;
  bool OnBackButtonPressed() override;

  HandCricketGame* Game() const { return game_.get(); }

  // Controls.
  void Selectrun(int n);
  void InactiveALlBtn(int n);
  void PlayTapSound();
  void GoHome();
  // The leaderboard control: the league's rank list in its panel.
  void OpenLeaderBoard();
  void SetPlayer1();  // this device's player bats: row r
  void SetPlayer2();  // the opponent bats: row b
  void PlayBlueHandAnimation(const std::string& name);
  void PlayRedHandAnimation(const std::string& name);

  // HandCricketView.
  void OnToss(int battingSeat) override;
  void OnBallStart(int ball) override;
  void OnChoice(int number) override;
  void OnClockOut() override;
  void OnBallResult(const BallOutcome& outcome) override;
  void OnSwitch() override;
  void OnEnd(const CricketResult& result) override;

 private:
  bool BuildNodes();
  void OnFrame();
  void Play(CricketSound sound);
  void Moment(std::string_view name, platform::Duration after);
  void SetText(std::string_view node, const std::string& text);
  void Show(std::string_view node, bool on);
  void SetRowUsable();
  void HideAnimations();
  void ClearMarkers();
  void SetMarker(bool mine, int index, const std::string& text, std::string_view picture);
  void ShowBanner(bool batting, const std::string& text);
  void ShowRoles();
  void AutoChoose(int ball);
  void PlayAgain();
  bool Bats() const;  // this device's player bats now

  HandCricketSetup setup_;
  std::array<std::array<std::string_view, 6>, 2> markers_{};  // [mine?0:1][index]
  std::set<std::string, std::less<>> momentsSeen_;
  core::SharedRandom autoDraw_{1};
  int frames_ = 0;                         // frames the starting window has shown
  int lastTick_ = -1;                      // the clock's last shown whole second
  bool timerSound_ = false;                // the timer sound runs (paused by a choice)
  std::unique_ptr<HandCricketGame> game_;  // last member: destroyed first
};

}  // namespace cricket
