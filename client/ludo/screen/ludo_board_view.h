// The board picture and the sixteen pawns on it: where each pawn is drawn, its
// walk from cell to cell, several pawns sharing a cell, highlights and joints.
//
// The view keeps its own note of the cell each pawn rests on or is walking to,
// because the engine updates its cells only when a move has finished, while the
// drawing must already lay out the cell a pawn has just left. A pawn that is
// walking is never re-laid out; it joins its cell's layout when its last step
// ends. Geometry comes from a copy of the engine's board, so the drawing agrees
// with the rules on every device whatever slot a seat sits in.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "ludo/ludo_board.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/ui/node.h"

namespace ui {
class UiRuntime;
}

namespace ludo {

class GameGUIController;

class LudoBoardView {
 public:
  static constexpr float kCellSize = 48.0f;  // 720 logical units across 15 cells
  using TapFn = std::function<void(int seat, int pawn)>;

  LudoBoardView(ui::UiRuntime& ui, ui::Node& board);
  LudoBoardView(const LudoBoardView&) = delete;
  LudoBoardView& operator=(const LudoBoardView&) = delete;

  // Makes the pawn nodes ("Pawn<slot><n>") of every seat where the engine has them.
  void Build(const GameGUIController& game, std::vector<ui::Color> slotColours, TapFn onTap);

  void Move(int seat, int pawn, const std::vector<int>& cells, platform::Duration perStep,
            bool fromBase);
  void Place(int seat, int pawn, int cell);
  void Highlight(int seat, int pawn, bool on);
  // `pawnA` leads the joint.
  void Joint(int seat, int pawnA, int pawnB, bool formed);
  void Pop(int seat, int pawn);
  // Home locks stand at the mouth of each seat's home column while it may not
  // enter (modes that ask for a capture first).
  void SetLock(int seat, bool shown);
  bool LockShown(int seat) const;
  // Stops highlights and any motion (the game ended).
  void Freeze();

  ui::Node* PawnNode(int seat, int pawn) const;
  // The node a finger taps to choose the pawn: a joint's partner is chosen
  // through the drawn main pawn.
  ui::Node* TapNodeOf(int seat, int pawn) const;
  // The cell a pawn rests on or walks to (-1 the base).
  int CellOf(int seat, int pawn) const;
  bool Moving(int seat, int pawn) const;

 private:
  struct Pawn {
    ui::Node* node = nullptr;
    ui::Node* ring = nullptr;
    int cell = -1;
    bool moving = false;
    bool highlighted = false;
    int partner = -1;        // the other pawn of its joint, -1 none
    bool main = false;       // drawn for the pair; the partner is hidden while the joint stands
    std::uint64_t walk = 0;  // number of the latest walk; an older walk's end is ignored
  };

  ui::Vec2 PointOf(int seat, int pawn, int cell) const;
  void Relayout(int cell);
  void Rest(int seat, int pawn);
  Pawn& At(int seat, int pawn) { return pawns_[seat][pawn & 3]; }

  ui::UiRuntime& ui_;
  ui::Node& board_;
  std::optional<LudoBoard> geometry_;
  int localSeat_ = 0;
  std::vector<std::array<Pawn, 4>> pawns_;
  std::vector<ui::Node*> locks_;  // by seat
  std::uint64_t nextWalk_ = 1;
  platform::Owner life_;
};

}  // namespace ludo
