// Seat panel drawing: texts, badges, the dice pictures and the clock bar.
#include "ludo/screen/ludo_seat_panel.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ludo/ludo_types.h"
#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/ui_runtime.h"

namespace ludo {
namespace {

// Draws one seat's state onto nodes loaded from a layout. Fill must run before the constructor,
// which looks the renamed nodes up once and keeps the pointers; the setters then change those
// nodes and start or stop animations, tweens and timers. The clock and the away countdown each
// have an Owner that is reset before new timed work starts, so a stale callback cannot touch newer
// state. SetCurrent, EnableRoll and the roll animation share the dice, so their order decides its
// look.
constexpr float kGreyDice = 0.45f;
constexpr ui::Color kClockColour{87, 209, 99, 255};
constexpr ui::Color kWarningColour{235, 87, 70, 255};
constexpr ui::Color kMissedColour{230, 60, 60, 255};
constexpr ui::Color kNotMissedColour{61, 190, 90, 255};
constexpr ui::Color kPanelColour{34, 68, 77, 255};
constexpr ui::Color kCurrentPanelColour{52, 104, 116, 255};

// Renames the whole subtree, root included: for slot 2, "Dice" becomes "Dice2", the name Child
// later asks for.
void Suffix(ui::Node& node, const std::string& suffix) {
  node.name += suffix;
  for (const auto& child : node.Children()) Suffix(*child, suffix);
}

}  // namespace

std::optional<std::string> LudoSeatPanel::Fill(ui::UiRuntime& ui, ui::Node& panel, int slot,
                                               const std::string& layoutPath) {
  ui::LayoutLoader loader(ui.Pictures());
  ui::LayoutResult r = loader.LoadFile(layoutPath, "Seat");
  if (!r.root) return r.error;
  Suffix(*r.root, std::to_string(slot));
  r.root->size = panel.size;
  r.root->touchable = false;
  panel.AddChild(std::move(r.root));
  return std::nullopt;
}

LudoSeatPanel::LudoSeatPanel(ui::UiRuntime& ui, ui::Node& panel, int slot, ui::Color accent)
    : ui_(ui), panel_(panel), slot_(slot) {
  name_ = Child("Name");
  score_ = Child("Score");
  avatar_ = Child("Avatar");
  crown_ = Child("Crown");
  skips_ = Child("Skips");
  dice_ = Child("Dice");
  clock_ = Child("Clock");
  clockFill_ = Child("ClockFill");
  place_ = Child("Place");
  placeText_ = Child("PlaceText");
  left_ = Child("Left");
  mark_ = Child("Mark");
  away_ = Child("Away");
  away_->visible = false;
  // The avatar takes the slot's colour so a seat is matched to its pawns at a glance.
  avatar_->color = ui::Color{static_cast<std::uint8_t>((accent.r + 255) / 2),
                             static_cast<std::uint8_t>((accent.g + 255) / 2),
                             static_cast<std::uint8_t>((accent.b + 255) / 2), 255};
  dice_->interactable = false;
  dice_->opacity = kGreyDice;
}

// A missing node is logged and replaced by dummy_, so the setters need no null checks and their
// writes go unseen. Missing nodes share that one dummy.
ui::Node* LudoSeatPanel::Child(const char* name) const {
  ui::Node* n = panel_.FindNode(std::string(name) + std::to_string(slot_));
  if (n == nullptr) {
    platform::Log::Error(std::string("seat panel ") + std::to_string(slot_) + ": no node " + name);
    return const_cast<ui::Node*>(&dummy_);
  }
  return n;
}

void LudoSeatPanel::Show(bool shown) { panel_.visible = shown; }

void LudoSeatPanel::SetName(const std::string& name) { name_->text = name; }

void LudoSeatPanel::SetScore(int score) { score_->text = "Score " + std::to_string(score); }

void LudoSeatPanel::SetCurrent(bool current) {
  panel_.color = current ? kCurrentPanelColour : kPanelColour;
  dice_->opacity = current ? 1.0f : kGreyDice;
}

void LudoSeatPanel::EnableRoll(bool enabled) {
  dice_->interactable = enabled;
  if (enabled) {
    dice_->opacity = 1.0f;
    ui_.Animations().Play(*dice_, "hint");
  } else if (ui_.Animations().IsPlaying(*dice_, "hint")) {
    // Stop takes the node and no animation name, so the check above keeps this from cutting short
    // a running roll.
    ui_.Animations().Stop(*dice_);
  }
}

void LudoSeatPanel::RollStart() {
  EnableRoll(false);
  ui_.Animations().Play(*dice_, "roll");
}

void LudoSeatPanel::ShowValue(int value) {
  if (ui_.Animations().IsPlaying(*dice_, "roll")) ui_.Animations().Stop(*dice_);
  // The roll animation has already been stopped by now; a value outside 1 to 6 leaves the previous
  // picture in place.
  if (value < 1 || value > 6) return;
  if (auto p = ui_.Pictures().Find("dice_" + std::to_string(value))) dice_->picture = p;
}

void LudoSeatPanel::RunClock(double fill, platform::Duration left) {
  fill = std::clamp(fill, 0.0, 1.0);
  // The previous clock's pending warning and tween must go first, or they would recolour or shrink
  // the new bar.
  clockLife_.Reset();
  ui_.Tweens().CancelAll(*clockFill_);
  clock_->visible = true;
  clockFill_->scale = ui::Vec2{static_cast<float>(fill), 1.0f};
  clockFill_->color = fill <= kClockWarningFill ? kWarningColour : kClockColour;
  if (left <= platform::Duration(0) || fill <= 0.0) return;
  if (fill <= kClockWarningFill) ui_.Sound().Play("warning");
  ui::TweenOptions o;
  o.duration = left;
  o.ease = ui::Ease::kLinear;
  clockTween_ = ui_.Tweens().Scale(*clockFill_, ui::Vec2{0.0f, 1.0f}, o);
  // The bar shrinks linearly, so the warning is due after the share of time spent above the
  // threshold: with fill 0.7, 10 s left and a threshold of 0.35, 10 * 0.35 / 0.7 = 5 s. Fill is
  // above zero here, so the division holds.
  if (fill > kClockWarningFill) {
    const auto warnAfter = platform::Duration(static_cast<std::int64_t>(
        static_cast<double>(left.count()) * (fill - kClockWarningFill) / fill));
    ui::Node* bar = clockFill_;
    ui::UiRuntime* ui = &ui_;
    ui_.Loop().CallLater(
        warnAfter,
        [bar, ui] {
          bar->color = kWarningColour;
          ui->Sound().Play("warning");
        },
        clockLife_.Ref());
  }
}

void LudoSeatPanel::PauseClock() {
  clockLife_.Reset();
  // Cancelling the tween leaves the bar at the length it had reached.
  ui_.Tweens().Cancel(clockTween_);
}

void LudoSeatPanel::HideClock() {
  PauseClock();
  ui_.Tweens().CancelAll(*clockFill_);
  clock_->visible = false;
  clockFill_->scale = ui::Vec2{1.0f, 1.0f};
  clockFill_->color = kClockColour;
}

void LudoSeatPanel::SetMissed(int count) {
  skips_->visible = true;
  int i = 0;
  // With count 2 and three markers, the first two turn red and the third green; a count above the
  // number of markers turns them all red.
  for (const auto& marker : skips_->Children()) {
    marker->color = i < count ? kMissedColour : kNotMissedColour;
    ++i;
  }
}

std::string LudoSeatPanel::AwayText(platform::Duration held) {
  // Time past the deadline counts as zero. Rounding up turns 111.5 s into 112, shown as "1:52", so
  // "0:00" appears once nothing is left.
  const std::int64_t us = std::max<std::int64_t>(0, held.count());
  const std::int64_t secs = (us + 999'999) / 1'000'000;
  char clock[24];
  std::snprintf(clock, sizeof clock, "%lld:%02lld", static_cast<long long>(secs / 60),
                static_cast<long long>(secs % 60));
  return std::string("Reconnecting\xE2\x80\xA6 ") + clock;
}

void LudoSeatPanel::SetAway(platform::Duration held) {
  awayLife_.Reset();
  awayUntil_ = ui_.Loop().Now() + held;
  away_->visible = true;
  away_->text = AwayText(held);
  panel_.opacity = 0.75f;
  ui::Node* text = away_;
  ui::UiRuntime* ui = &ui_;
  // Each tick works from this fixed deadline instead of subtracting a second, so late ticks add no
  // drift.
  const platform::TimePoint until = awayUntil_;
  ui_.Loop().CallEvery(
      platform::Seconds(1.0),
      [text, ui, until] { text->text = AwayText(until - ui->Loop().Now()); }, awayLife_.Ref());
}

void LudoSeatPanel::ClearAway() {
  awayLife_.Reset();
  away_->visible = false;
  panel_.opacity = 1.0f;
}

void LudoSeatPanel::SetLeft() {
  // Comes first because ClearAway sets full opacity, which would undo the dimming below.
  ClearAway();
  left_->visible = true;
  panel_.scale = ui::Vec2{0.8f, 0.8f};
  panel_.opacity = 0.7f;
  EnableRoll(false);
}

void LudoSeatPanel::SetComputerMark(bool shown) { mark_->visible = shown; }

void LudoSeatPanel::SetPlace(int place) {
  place_->visible = place > 0;
  placeText_->text = std::to_string(place);
  crown_->visible = place == 1;
}

}  // namespace ludo
