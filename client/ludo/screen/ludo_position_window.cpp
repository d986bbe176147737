// Fills the position window's rows from a decided result.
#include "ludo/screen/ludo_position_window.h"

#include <algorithm>
#include <utility>

namespace ludo {
namespace {

// Copies one decided result into nodes that already exist in the window's layout, finding each by
// name. Show writes the heading texts, fills or hides up to four rows, fits the card around the
// last row in use and only then makes the window visible. A label that the layout lacks is
// skipped, so the rest of the window is still filled. OnLeave does not depend on Show and can be
// called before or after it.
void SetText(ui::Node& root, const std::string& name, const std::string& text) {
  if (ui::Node* n = root.FindNode(name)) n->text = text;
}

}  // namespace

LudoPositionWindow::LudoPositionWindow(ui::Node& window) : window_(window) {}

std::string LudoPositionWindow::PlaceText(int place) {
  switch (place) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    default:
      return std::to_string(place) + "th";
  }
}

std::string LudoPositionWindow::WhyText(EndWhy why) {
  switch (why) {
    case EndWhy::kPawns:
      return "Pawns brought home";
    case EndWhy::kClock:
      return "Time is up: ranked by score";
    case EndWhy::kTurns:
      return "Turn limit reached: ranked by score";
    case EndWhy::kSkips:
      return "Three missed turns";
    case EndWhy::kStalled:
      return "No moves left: ranked by score";
    case EndWhy::kLeft:
      return "Players left the table";
  }
  // Reached only by a value outside the listed reasons; the reason line is then blank.
  return "";
}

void LudoPositionWindow::Show(const LudoResult& result, const std::vector<std::string>& names,
                              const std::string& title) {
  SetText(window_, "PositionTitle", title);
  SetText(window_, "PositionWhy", WhyText(result.why));
  const ui::Node* lastRow = nullptr;
  for (int row = 1; row <= 4; ++row) {
    ui::Node* r = window_.FindNode("Row" + std::to_string(row));
    if (r == nullptr) continue;
    const int k = row - 1;
    const bool used = k < static_cast<int>(result.places.size());
    // Written in both directions, so a window reused after a four-seat game hides rows 3 and 4
    // when the next result has two places.
    r->visible = used;
    if (!used) continue;
    lastRow = r;
    // Places lists seat indices in finishing order: with places {2, 0}, row 1 shows the name and
    // score of seat 2.
    const int seat = result.places[k];
    const std::string suffix = std::to_string(row);
    SetText(*r, "RowPlace" + suffix, PlaceText(row));
    SetText(*r, "RowName" + suffix,
            seat >= 0 && seat < static_cast<int>(names.size()) ? names[seat] : "?");
    SetText(*r, "RowScore" + suffix,
            seat >= 0 && seat < 4 ? std::to_string(result.scores[seat]) : "");
    // The crown follows the result's winner, not row 1.
    if (ui::Node* crown = r->FindNode("RowCrown" + suffix)) crown->visible = seat == result.winner;
  }
  // The card fits its rows: the leave button sits under the last one.
  ui::Node* card = window_.FindNode("PositionCard");
  ui::Node* leave = window_.FindNode("LeaveButton");
  if (card != nullptr && leave != nullptr && lastRow != nullptr) {
    // Each step uses the one before. A last row at y 300 with height 80 puts the button at 416; a
    // button 60 high then makes the card 508 high.
    leave->position.y = lastRow->position.y + lastRow->size.y + 36.0f;
    card->size.y = leave->position.y + leave->size.y + 32.0f;
    // Centring needs the new height, so it comes last.
    card->position.y = (ui::kScreenHeight - card->size.y) * 0.5f;
  }
  window_.visible = true;
}

void LudoPositionWindow::OnLeave(std::function<void()> leave) {
  if (ui::Node* b = window_.FindNode("LeaveButton")) b->on_tap = std::move(leave);
}

}  // namespace ludo
