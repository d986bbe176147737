// The board as data: cells, each seat's path, safe cells, board positions, and where
// everything sits on a 15 x 15 grid for the screen to draw.
//
// Cells are named the same on every device. Track cells are 0 to 51, counted in the
// direction of play from seat 0's start cell; the home stretch of seat s is
// 100 * (s + 1) + k, k = 0 to 5, the last being its home cell. A seat's path is 51
// track cells from its start cell, then its six home-stretch cells (57 entries).
// The four quarters of the board are rotations of one another by 13 track cells
// (and 90 degrees on screen), so every device agrees on landings and captures
// whatever screen slot it shows a seat in. Only drawing depends on the device:
// screen slot 0, bottom left, always holds the local player.
#pragma once

#include <array>
#include <vector>

namespace ludo {

struct GridPoint {
  double x = 0;  // columns, 0 at the left edge, 15 at the right
  double y = 0;  // rows, 0 at the top edge, 15 at the bottom
};

class LudoBoard {
 public:
  static constexpr int kTrackCells = 52;
  static constexpr int kPathLength = 57;
  static constexpr int kHomeStretch = 6;
  static constexpr int kOffBoardBoardPos = 150;  // `BoardPos` of a cell off the track
  static constexpr int kCellCount = kTrackCells + 4 * kHomeStretch;

  // `seatSlots[s]` is the screen slot (0 to 3) of seat s on this device.
  explicit LudoBoard(std::vector<int> seatSlots);

  // Screen slots as the game screen assigns them. Every seat has a fixed quarter of
  // the board (seat k the k-th; with two seats on the diagonal the second the
  // opposite one) and each device turns the board so that its own seat is in slot 0.
  // With four seats, or two on the diagonal, that is "the k-th seat from the local one
  // gets slot k". Turning rather than renumbering keeps every seat's path the same on
  // every device in the other layouts too.
  static std::vector<int> AssignSlots(int seatCount, int localSeat, bool secondOnDiagonal);

  int SeatCount() const { return static_cast<int>(seatSlots_.size()); }
  int SlotOfSeat(int seat) const { return seatSlots_[seat]; }
  const std::vector<int>& Path(int seat) const { return paths_[seat]; }

  static bool IsTrack(int cell) { return cell >= 0 && cell < kTrackCells; }
  static int HomeStretchCell(int seat, int k) { return 100 * (seat + 1) + k; }
  // Dense index 0 .. kCellCount-1 of a cell id; -1 for an unknown id.
  static int CellIndex(int cell);
  bool IsSafe(int cell) const;
  std::vector<int> SafeCells() const;
  // Real board position: track cells 1 to 52, decreasing in the direction of play,
  // the start cells 41, 28, 15, 2 for seat quarters 0 to 3; 150 off the track.
  static int BoardPos(int cell);

  // Drawing, on this device: the centre of a cell, and of a pawn's base spot.
  GridPoint CellPoint(int cell) const;
  GridPoint BasePoint(int seat, int pawn) const;

 private:
  std::vector<int> seatSlots_;
  std::vector<std::vector<int>> paths_;
};

}  // namespace ludo
