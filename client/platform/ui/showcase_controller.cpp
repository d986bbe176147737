// Wiring of the showcase: taps, a dice roll by named animation, a tweened
// pawn step, a switch that mutes sound, inputs that echo what they hold.
#include "platform/ui/showcase_controller.h"

#include <iterator>
#include <memory>
#include <string>

#include "platform/ui/node.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_manager.h"
#include "platform/ui/ui_runtime.h"

namespace ui {
namespace {

// Looks up the scene's nodes by name on opening and hangs callbacks on the widgets, which then
// bring in taps, switch changes and typed text. Four nodes are kept as pointers for use across
// methods, and Open must find them all before it wires anything. A roll or pawn step starts its
// motion and returns; the completion callback writes the result text later.
constexpr int kFaces[] = {4, 6, 2, 5, 1, 3};  // the fixed roll sequence
constexpr int kTrackCells = 6;
constexpr float kCellWidth = 80.0f;
constexpr float kTrackStartX = 20.0f;

}  // namespace

void ShowcaseController::Register(SceneManager& scenes) {
  scenes.RegisterWithLayout(kSceneName, "ui/showcase.json",
                            [] { return std::make_unique<ShowcaseController>(); });
}

void ShowcaseController::Open() {
  dice_ = FindNode("Dice");
  roll_result_ = FindNode("RollResult");
  pawn_ = FindNode("Pawn");
  status_ = FindNode("Status");
  // With one of these missing no callback is set, so Roll, Step and SetStatus use the pointers
  // without a check.
  if (dice_ == nullptr || roll_result_ == nullptr || pawn_ == nullptr || status_ == nullptr) return;

  if (Node* roll = FindNode("RollButton")) {
    roll->on_tap = [this] { Roll(); };
    Ui().Animations().Play(*roll, "pulse");
  }
  if (Node* move = FindNode("MoveButton")) move->on_tap = [this] { Step(); };
  if (Node* chat = FindNode("BubbleButton")) {
    chat->on_tap = [this] {
      if (Node* bubble = FindNode("Bubble")) Ui().Animations().Play(*bubble, "bubble");
      Ui().Sound().Play("tap");
    };
  }
  if (Node* sw = FindNode("SoundSwitch")) {
    // The mute state is taken from the switch here too, so both agree before the first change.
    Ui().Sound().SetMuted(!sw->on);
    sw->on_change = [this](bool on) {
      Ui().Sound().SetMuted(!on);
      if (Node* label = FindNode("SoundLabel")) label->text = on ? "Sound on" : "Sound off";
    };
  }
  if (Node* locked = FindNode("Disabled"))
    locked->on_tap = [this] { SetStatus("Locked was tapped"); };
  if (Node* mobile = FindNode("MobileInput")) {
    mobile->on_text_changed = [this](const std::string& text) {
      if (Node* echo = FindNode("MobileEcho")) {
        echo->text = std::to_string(text.size()) + " of 10 digits";
      }
    };
  }
  if (Node* name = FindNode("NameInput")) {
    name->on_submit = [this](const std::string& text) { SetStatus("Hello, " + text); };
  }
  if (Node* list = FindNode("List")) {
    for (const auto& row : list->Children()) {
      // Copied into the callback, since the loop's row reference is gone when a tap comes.
      const std::string row_name = row->name;
      row->on_tap = [this, row_name] { SetStatus(row_name + " tapped"); };
    }
  }
}

void ShowcaseController::Roll() {
  // Taps during a roll are dropped, so one animation uses up one face.
  if (rolling_) return;
  rolling_ = true;
  roll_result_->text = "Rolling...";
  Ui().Sound().Play("dice");
  Ui().Animations().Play(*dice_, "roll", [this] {
    const int face = kFaces[next_face_];
    // Index 5 wraps to 0, so the seventh roll shows 4 again.
    next_face_ = (next_face_ + 1) % static_cast<int>(std::size(kFaces));
    // Without a picture for the face the old one stays, but the text still names the new face.
    if (auto pic = Ui().Pictures().Find("dice_" + std::to_string(face))) dice_->picture = pic;
    roll_result_->text = "You rolled " + std::to_string(face);
    rolling_ = false;
  });
}

void ShowcaseController::Step() {
  // From cell 0 the pawn goes to x = 20 + 80 * 1 = 100; from cell 5 it wraps to x = 20.
  pawn_cell_ = (pawn_cell_ + 1) % kTrackCells;
  const Vec2 to{kTrackStartX + kCellWidth * static_cast<float>(pawn_cell_), pawn_->position.y};
  TweenOptions move;
  move.duration = platform::Seconds(0.35);
  move.ease = Ease::kEaseOutExpo;
  move.on_done = [this] { SetStatus("Pawn on cell " + std::to_string(pawn_cell_ + 1)); };
  Ui().Tweens().Move(*pawn_, to, std::move(move));
  Ui().Sound().Play("step");
}

void ShowcaseController::SetStatus(const std::string& text) { status_->text = text; }

}  // namespace ui
