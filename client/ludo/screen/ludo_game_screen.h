// The "LudoGame" scene: draws one running game and takes the taps of the
// people at this device.
//
// The controller owns the engine (GameGUIController) and is its LudoView: the
// engine decides everything and tells the screen what to show; the screen never
// applies a rule. A person's roll is a tap on their seat's dice, a move a tap on
// a highlighted pawn; both go to the engine, which says whether it takes them.
// The engine is made in Open (so it sees the finished node tree) and destroyed
// first when the scene goes, so no engine deadline reaches a drawn node that is
// gone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ludo/game_gui_controller.h"
#include "ludo/ludo_view.h"
#include "ludo/screen/game_finish_window_controller.h"
#include "ludo/screen/ludo_auto_player.h"
#include "ludo/screen/ludo_board_view.h"
#include "ludo/screen/ludo_celebration.h"
#include "ludo/screen/ludo_leave_dialog.h"
#include "ludo/screen/ludo_notice.h"
#include "ludo/screen/ludo_position_window.h"
#include "ludo/screen/ludo_screen_setup.h"
#include "ludo/screen/ludo_seat_panel.h"
#include "platform/ui/scene_controller.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_types.h"

namespace ludo {

class LudoGameScreen final : public ui::SceneController, public LudoView {
 public:
  static constexpr std::string_view kSceneName = "LudoGame";
  // Colours of screen slots 0 to 3, as the board art paints them.
  static const std::array<ui::Color, 4>& SlotColours();

  explicit LudoGameScreen(LudoScreenSetup setup);
  ~LudoGameScreen() override;

  // Registers "LudoGame" (built in code from its layout files); `setup` is
  // asked for the table each time the scene opens.
  static void Register(ui::SceneManager& scenes, std::function<LudoScreenSetup()> setup);

  void Open() override;
  void Close() override;
  // The back key: closes the leave question if it is open, else asks it (leaves at once
  // once the result is decided).
  bool OnBackButtonPressed() override;
  // Closing the window asks the same question first while the game is on.
  bool OnCloseRequested() override;

  // The running engine; null when the layout failed to load.
  GameGUIController* Game() const { return game_.get(); }
  const LudoBoardView* BoardView() const { return board_.get(); }

  // LudoView.
  void OnSeatsBuilt(const GameGUIController& game) override;
  void OnPawnMove(int seat, int pawn, const std::vector<int>& cells, platform::Duration perStep,
                  bool fromBase) override;
  void OnPawnPlaced(int seat, int pawn, int cell) override;
  void OnPawnHighlight(int seat, int pawn, bool on) override;
  void OnJoint(int seat, int pawnA, int pawnB, bool formed) override;
  void OnCapture(int bySeat, int seat, int pawn) override;
  void OnHome(int seat, int pawn) override;
  void OnScore(int seat, int score) override;
  void OnDiceRollStart(int seat, platform::Duration rollTime) override;
  void OnDiceValue(int seat, int value) override;
  void OnRollEnabled(int seat, bool enabled) override;
  void OnChoosePawn(int seat, const std::vector<int>& pawns) override;
  void OnTurnChange(int seat) override;
  void OnTurnClock(int seat, bool running, platform::Duration left) override;
  void OnMissedTurn(int seat, int count) override;
  void OnSeatLeft(int seat) override;
  void OnSeatAway(int seat, platform::Duration left) override;
  void OnSeatBack(int seat) override;
  void OnGameClock(int secondsLeft) override;
  void OnTurnCount(int mine, int limit) override;
  void OnSound(LudoSound sound) override;
  void OnResult(const LudoResult& result) override;

  // "MM : SS" of the game clock.
  static std::string ClockText(int seconds);
  static std::string_view SoundName(LudoSound sound);
  // The position window's title. A won two-seat table still reads "Game Over".
  // In pass-and-play the winner is named.
  static std::string ResultTitle(const LudoResult& result, const LudoConfig& config,
                                 const std::string& winnerName);
  // The question before leaving a game that is still on: a paid table names the entry lost.
  static std::string LeaveText(const LudoConfig& config);
  // The finish window's headline for this device: what was won or lost at a paid table,
  // "You won" / "You lost" at a free one, the winner in pass-and-play.
  static std::string OutcomeText(const LudoResult& result, const LudoConfig& config,
                                 const std::string& winnerName);
  // A missed turn of this device's player (`mine`) or of `name`; count of kSkipsToLose.
  static std::string MissedTurnText(int count, bool mine, const std::string& name);

 private:
  // Copies the seats, the current seat and this device's seat into the game state.
  void MirrorSeats(const GameGUIController& game);
  bool BuildNodes();
  LudoSeatPanel* PanelOfSeat(int seat) const;
  bool PersonAt(int seat) const;
  std::string SeatName(int seat) const;
  void SetStatus(const std::string& text);
  void TapDice(int slot);
  void TapPawn(int seat, int pawn);
  void Leave();
  // Shows the leave question; `quit`: the app ends after leaving (the window was closed).
  void AskLeave(bool quit);
  void LeaveNow(bool quit);
  // An online game leaves its room (through the room controller in the game state).
  void LeaveRoom();
  void PlayAgain();
  bool CanPlayAgain() const;
  // A line over the status for `shown`; a newer notice replaces it.
  void ShowNotice(const std::string& text, ui::Color colour, platform::Duration shown);
  void Announce(LudoScreenMoment moment, platform::Duration after);
  void OpenFinishWindow(const LudoResult& result);

  LudoScreenSetup setup_;
  std::array<std::unique_ptr<LudoSeatPanel>, 4> panels_;  // by screen slot
  std::unique_ptr<LudoBoardView> board_;
  std::unique_ptr<LudoPositionWindow> window_;
  std::unique_ptr<GameFinishWindowController> finish_;
  std::unique_ptr<LudoAutoPlayer> auto_;
  std::unique_ptr<LudoCelebration> celebration_;
  std::unique_ptr<LudoLeaveDialog> leaveDialog_;
  std::unique_ptr<LudoNotice> notice_;
  std::vector<std::string> leftNames_;  // seats gone from the table, in order
  ui::Node* status_ = nullptr;
  ui::Node* gameClock_ = nullptr;
  ui::Node* turnCount_ = nullptr;
  std::vector<int> slotOfSeat_;
  std::array<int, 4> shownValue_{};         // last dice value shown, by seat
  platform::TimePoint stepSoundsUntil_{0};  // step sounds of the running walk are scheduled
  bool jointSeen_ = false;
  bool resultShown_ = false;
  bool finishScheduled_ = false;  // the finish window opens once, after the position window
  std::unique_ptr<GameGUIController> game_;  // last member: destroyed first
};

}  // namespace ludo
