// One screen slot's seat panel: name, picture, score, missed-turn markers, the
// seat's dice (which is also its roll control) and its turn clock bar.
//
// The panel's nodes come from the seat-panel layout file, loaded once per slot
// with the slot number appended to every node name ("Dice0", "ClockFill2"), so
// tests and the window find them by unique names. Timed drawing (the clock's
// warning colour) belongs to the panel and ends with it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_types.h"

namespace ui {
class UiRuntime;
}

namespace ludo {

class LudoSeatPanel {
 public:
  // Loads the template into `panel` (the slot's frame node). nullopt on success,
  // else the layout error.
  static std::optional<std::string> Fill(ui::UiRuntime& ui, ui::Node& panel, int slot,
                                         const std::string& layoutPath);

  // `panel` must have been filled for `slot`.
  LudoSeatPanel(ui::UiRuntime& ui, ui::Node& panel, int slot, ui::Color accent);
  LudoSeatPanel(const LudoSeatPanel&) = delete;
  LudoSeatPanel& operator=(const LudoSeatPanel&) = delete;

  void Show(bool shown);
  void SetName(const std::string& name);
  void SetScore(int score);
  // The seat whose turn it is: its dice is bright, the others greyed.
  void SetCurrent(bool current);
  // The dice takes taps (and pulses) while a person here is to roll with it.
  void EnableRoll(bool enabled);
  bool RollEnabled() const { return dice_->interactable; }
  void RollStart();
  void ShowValue(int value);
  // The clock bar runs from `fill` (0..1) to empty over `left`; it turns to the
  // warning colour at 0.35 and below.
  void RunClock(double fill, platform::Duration left);
  void PauseClock();
  void HideClock();
  void SetMissed(int count);
  // The seat's member lost its connection: "Reconnecting…" and the time its seat is
  // still held, counting down each second on the loop clock until `AwayEnd` or the
  // seat comes back (`ClearAway`) or is gone (`SetLeft`).
  void SetAway(platform::Duration held);
  void ClearAway();
  bool Away() const { return away_->visible; }
  // "Reconnecting… 1:52" for `held` (whole seconds, rounded up).
  static std::string AwayText(platform::Duration held);
  void SetLeft();
  // The small "computer" mark of a computer seat at a paid table.
  void SetComputerMark(bool shown);
  // Place badge (1 = first, with the crown); 0 hides it.
  void SetPlace(int place);

  ui::Node& Dice() const { return *dice_; }

 private:
  ui::Node* Child(const char* name) const;

  ui::UiRuntime& ui_;
  ui::Node& panel_;
  int slot_;
  ui::Node* name_;
  ui::Node* score_;
  ui::Node* avatar_;
  ui::Node* crown_;
  ui::Node* skips_;
  ui::Node* dice_;
  ui::Node* clock_;
  ui::Node* clockFill_;
  ui::Node* place_;
  ui::Node* placeText_;
  ui::Node* left_;
  ui::Node* mark_;
  ui::Node* away_;
  ui::Node dummy_{"Missing", ui::NodeType::kPanel};  // stands in for a node the layout lacks
  std::uint64_t clockTween_ = 0;
  platform::Owner clockLife_;  // the warning colour change of the running clock
  platform::Owner awayLife_;   // the away countdown
  platform::TimePoint awayUntil_{0};
};

}  // namespace ludo
