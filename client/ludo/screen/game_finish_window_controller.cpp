// Fills the finish window's rows and prizes from a decided result.
#include "ludo/screen/game_finish_window_controller.h"

#include <cstdint>
#include <utility>

namespace ludo {
namespace {

// A null node is skipped, so a layout that lacks one of the named parts still shows the rest.
void SetText(ui::Node* n, const std::string& text) {
  if (n != nullptr) n->text = text;
}

void Show(ui::Node* n, bool shown) {
  if (n != nullptr) n->visible = shown;
}

}  // namespace

// The tap handlers capture `this`, so the controller must outlive any tap on these nodes. They
// read the callbacks at tap time, which lets the setters run after construction.
GameFinishWindowController::GameFinishWindowController(ui::Node& window) : window_(window) {
  window_.visible = false;
  for (int row = 1; row <= kRows; ++row) Show(Row("FinishRow", row), false);
  if (ui::Node* home = window_.FindNode("HomeButton")) home->on_tap = [this] { ResetGame(); };
  if (ui::Node* again = window_.FindNode("PlayAgainButton")) {
    again->on_tap = [this] {
      if (again_) again_();
    };
    again->visible = false;
  }
}

// Rows count from 1 in node names: "FinishName" with row 2 looks up "FinishName2".
ui::Node* GameFinishWindowController::Row(const char* part, int row) const {
  return window_.FindNode(std::string(part) + std::to_string(row));
}

bool GameFinishWindowController::showWindow(const LudoResult& result,
                                            const std::vector<Seat>& seats, int localSeat,
                                            int secondPlacePrize, bool isLeague,
                                            const std::string& title) {
  // Visibility doubles as the once-per-game flag, so a second call leaves the first result
  // untouched.
  if (Shown()) return false;
  SetText(window_.FindNode("FinishTitle"), title);
  SetText(window_.FindNode("PrizeText1"), isLeague ? "0" : std::to_string(result.firstPlacePrize));
  SetText(window_.FindNode("PrizeText2"), isLeague ? "0" : std::to_string(secondPlacePrize));
  const int placed = static_cast<int>(result.places.size());
  // With 4 places, 3 > 1 holds and rows 2 to 4 hide their place; with 2 places, 1 > 1 fails and
  // row 2 shows it.
  const bool othersUndecided = placed - 1 > 1;  // more than one seat was still playing
  const ui::Node* lastRow = nullptr;
  for (int row = 1; row <= kRows; ++row) {
    const int k = row - 1;
    const bool used = k < placed;
    Show(Row("FinishRow", row), used);
    if (!used) continue;
    // Used rows are filled from the top, so this ends as the lowest one; with no places it stays
    // null and the card keeps its layout.
    lastRow = Row("FinishRow", row);
    const int seat = result.places[k];
    // A seat index outside `seats` still gets a row, with "?" and a grey tint.
    const bool known = seat >= 0 && seat < static_cast<int>(seats.size());
    SetText(Row("FinishName", row), known ? seats[seat].name : "?");
    if (ui::Node* avatar = Row("FinishAvatar", row)) {
      const ui::Color c = known ? seats[seat].colour : ui::Color{200, 200, 200, 255};
      // Each channel moves halfway to white: 200 becomes 227.
      avatar->color = ui::Color{static_cast<std::uint8_t>((c.r + 255) / 2),
                                static_cast<std::uint8_t>((c.g + 255) / 2),
                                static_cast<std::uint8_t>((c.b + 255) / 2), 255};
    }
    // The second test keeps a place of -1 from matching a `localSeat` of -1.
    Show(Row("FinishHighlight", row), seat == localSeat && localSeat >= 0);
    SetText(Row("FinishPlaceText", row), std::to_string(row));
    Show(Row("FinishPlace", row), k == 0 || !othersUndecided);
  }
  // The card fits its rows: the controls sit under the last one, side by side, or
  // "Home" in the middle when it stands alone.
  ui::Node* card = window_.FindNode("FinishCard");
  ui::Node* home = window_.FindNode("HomeButton");
  ui::Node* again = window_.FindNode("PlayAgainButton");
  if (card != nullptr && home != nullptr && lastRow != nullptr) {
    // This comes first because "Play again" copies this height and the card's size is measured
    // from it.
    home->position.y = lastRow->position.y + lastRow->size.y + 44.0f;
    const bool both = again != nullptr && again_ != nullptr;
    if (again != nullptr) {
      again->visible = both;
      again->position.y = home->position.y;
    }
    // Alone on a card 400 wide, a control 120 wide sits at 140.
    home->position.x = both ? 40.0f : (card->size.x - home->size.x) * 0.5f;
    card->size.y = home->position.y + home->size.y + 36.0f;
    card->position.y = (ui::kScreenHeight - card->size.y) * 0.5f;
  }
  window_.visible = true;
  return true;
}

void GameFinishWindowController::SetOutcome(const std::string& headline, ui::Color colour) {
  if (ui::Node* n = window_.FindNode("FinishOutcome")) {
    n->text = headline;
    n->color = colour;
  }
}

void GameFinishWindowController::OnPlayAgain(std::function<void()> again) {
  again_ = std::move(again);
}

void GameFinishWindowController::OnResetGame(std::function<void()> home) {
  home_ = std::move(home);
}

// The window stays visible here; without a callback the tap does nothing.
void GameFinishWindowController::ResetGame() {
  if (home_) home_();
}

}  // namespace ludo
