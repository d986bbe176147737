// Board geometry. Slot 0's quarter is written out once; the other three quarters and
// every seat's path are rotations of it.
#include "ludo/ludo_board.h"

#include <utility>

namespace ludo {
namespace {

// The first 13 track cells of slot 0, from its start cell, in the direction of play
// (clockwise on screen): up the left column of the bottom arm, then left along the
// bottom row of the left arm, one cell up, then the first cell of the row above.
constexpr std::array<std::array<int, 2>, 13> kQuarter = {{{6, 13},
                                                          {6, 12},
                                                          {6, 11},
                                                          {6, 10},
                                                          {6, 9},
                                                          {5, 8},
                                                          {4, 8},
                                                          {3, 8},
                                                          {2, 8},
                                                          {1, 8},
                                                          {0, 8},
                                                          {0, 7},
                                                          {0, 6}}};
// Slot 0's home stretch: up the middle column of the bottom arm to the centre.
constexpr std::array<std::array<double, 2>, 6> kHomeColumn = {
    {{7.5, 13.5}, {7.5, 12.5}, {7.5, 11.5}, {7.5, 10.5}, {7.5, 9.5}, {7.5, 8.3}}};
constexpr std::array<std::array<double, 2>, 4> kBaseSpots = {
    {{2.0, 11.0}, {4.0, 11.0}, {2.0, 13.0}, {4.0, 13.0}}};
// Safe cells of one quarter, as offsets from its start cell.
constexpr std::array<int, 2> kSafeOffsets = {0, 8};

// Turns a point by `quarters` times 90 degrees clockwise about the board centre.
GridPoint Rotate(GridPoint p, int quarters) {
  double x = p.x - 7.5;
  double y = p.y - 7.5;
  for (int i = 0; i < ((quarters % 4) + 4) % 4; ++i) {
    const double nx = -y;
    y = x;
    x = nx;
  }
  return GridPoint{x + 7.5, y + 7.5};
}

int Mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

LudoBoard::LudoBoard(std::vector<int> seatSlots) : seatSlots_(std::move(seatSlots)) {
  const int n = SeatCount();
  paths_.resize(n);
  for (int s = 0; s < n; ++s) {
    // The seat's quarter counted from seat 0's, in 13-cell steps.
    const int quarter = Mod(seatSlots_[s] - seatSlots_[0], 4);
    auto& path = paths_[s];
    path.reserve(kPathLength);
    for (int i = 0; i < kPathLength - kHomeStretch; ++i)
      path.push_back(Mod(13 * quarter + i, kTrackCells));
    for (int k = 0; k < kHomeStretch; ++k) path.push_back(HomeStretchCell(s, k));
  }
}

std::vector<int> LudoBoard::AssignSlots(int seatCount, int localSeat, bool secondOnDiagonal) {
  const auto quarter = [&](int seat) {
    return seatCount == 2 && secondOnDiagonal ? 2 * seat : seat;
  };
  std::vector<int> slots(seatCount, 0);
  for (int seat = 0; seat < seatCount; ++seat)
    slots[seat] = Mod(quarter(seat) - quarter(localSeat), 4);
  return slots;
}

int LudoBoard::CellIndex(int cell) {
  if (IsTrack(cell)) return cell;
  const int s = cell / 100 - 1;
  const int k = cell % 100;
  if (s < 0 || s > 3 || k >= kHomeStretch) return -1;
  return kTrackCells + s * kHomeStretch + k;
}

bool LudoBoard::IsSafe(int cell) const {
  if (!IsTrack(cell)) return false;
  for (int off : kSafeOffsets)
    if (Mod(cell - off, 13) == 0) return true;
  return false;
}

std::vector<int> LudoBoard::SafeCells() const {
  std::vector<int> out;
  for (int c = 0; c < kTrackCells; ++c)
    if (IsSafe(c)) out.push_back(c);
  return out;
}

int LudoBoard::BoardPos(int cell) {
  if (!IsTrack(cell)) return kOffBoardBoardPos;
  return Mod(40 - cell, kTrackCells) + 1;
}

GridPoint LudoBoard::CellPoint(int cell) const {
  if (IsTrack(cell)) {
    // Screen track index: seat 0's start sits at the start of seat 0's slot.
    const int t = Mod(cell + 13 * seatSlots_[0], kTrackCells);
    const auto& q = kQuarter[t % 13];
    return Rotate(GridPoint{q[0] + 0.5, q[1] + 0.5}, t / 13);
  }
  const int s = cell / 100 - 1;
  const int k = cell % 100;
  if (s < 0 || s >= SeatCount() || k >= kHomeStretch) return GridPoint{7.5, 7.5};
  return Rotate(GridPoint{kHomeColumn[k][0], kHomeColumn[k][1]}, seatSlots_[s]);
}

GridPoint LudoBoard::BasePoint(int seat, int pawn) const {
  const auto& b = kBaseSpots[pawn & 3];
  return Rotate(GridPoint{b[0], b[1]}, seatSlots_[seat]);
}

}  // namespace ludo
