// Which moves a pawn may make and how a computer seat rates them, on a small fixture
// table: seat 0 starts on track cell 0, seat 1 (the diagonal slot) on track cell 26.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine_test_util.h"
#include "ludo/ludo_board.h"
#include "ludo/ludo_table_state.h"

namespace ludo {
namespace {

// Positions count steps along a seat's own path: -1 is the base, 0 the start cell, 50 the last
// track cell and 56 home. Seat 0 starts on cell 0, so up to 50 its position and its cell number
// are the same.
struct Table {
  explicit Table(MyGameMode mode = MyGameMode::Classic)
      : t({PlayerObject("a", "A"), PlayerObject("b", "B")}, {0, 2}, mode) {}
  void Put(int seat, int pawn, int pos) { test::Put(t, seat, pawn, pos); }
  // Links pawns that already stand together; the cases put both on one position first.
  void Joint(int seat, int a, int b) { test::Joint(t, seat, a, b); }
  LudoTableState t;
};

struct MoveCase {
  const char* name;
  std::function<void(Table&)> setup;
  int steps;
  bool allowed;  // for seat 0, pawn 0
};

TEST(PawnRules, CheckIfCanMove) {
  const MoveCase cases[] = {
      {"BaseNeedsSix", [](Table& f) { f.Put(0, 0, -1); }, 6, true},
      {"BaseRefusesFive", [](Table& f) { f.Put(0, 0, -1); }, 5, false},
      {"PlainStep", [](Table& f) { f.Put(0, 0, 3); }, 5, true},
      {"JointOddValue",
       [](Table& f) {
         // A joint moves half the dice value, and 5 has no whole half, so the move is refused
         // although a lone pawn here may take it.
         f.Put(0, 0, 3);
         f.Put(0, 1, 3);
         f.Joint(0, 0, 1);
       },
       5, false},
      {"JointEvenValue",
       [](Table& f) {
         // Half of 4 is 2, so the pair goes from 3 to 5.
         f.Put(0, 0, 3);
         f.Put(0, 1, 3);
         f.Joint(0, 0, 1);
       },
       4, true},
      {"ExactHome", [](Table& f) { f.Put(0, 0, 53); }, 3, true},
      {"OvershootHome", [](Table& f) { f.Put(0, 0, 53); }, 4, false},
      {"OnHomeNeverMoves", [](Table& f) { f.Put(0, 0, 56); }, 1, false},
      {"CannotPassAJoint",
       [](Table& f) {
         // Cell 5 is step 31 of seat 1's path, since 26 + 31 = 57 wraps to 5. A roll of 3 from 3
         // would end on 6 and has to cross that cell.
         f.Put(0, 0, 3);
         f.Put(1, 0, test::Seat1At(5));
         f.Put(1, 1, test::Seat1At(5));
         f.Joint(1, 0, 1);
       },
       3, false},
      {"CannotLandOnAJoint",
       [](Table& f) {
         f.Put(0, 0, 3);
         f.Put(1, 0, test::Seat1At(5));
         f.Put(1, 1, test::Seat1At(5));
         f.Joint(1, 0, 1);
       },
       2, false},
      {"StopsBeforeAJoint",
       [](Table& f) {
         // One step ends on 4, just short of the pair on 5, so a joint ahead blocks nothing until
         // the move reaches it.
         f.Put(0, 0, 3);
         f.Put(1, 0, test::Seat1At(5));
         f.Put(1, 1, test::Seat1At(5));
         f.Joint(1, 0, 1);
       },
       1, true},
      {"JointLandsOnOtherSeatsJoint",
       [](Table& f) {
         // The value 4 halves to 2 and brings the pair exactly onto cell 5. A lone pawn is refused
         // there, but a joint may land on another seat's joint.
         f.Put(0, 0, 3);
         f.Put(0, 1, 3);
         f.Joint(0, 0, 1);
         f.Put(1, 0, test::Seat1At(5));
         f.Put(1, 1, test::Seat1At(5));
         f.Joint(1, 0, 1);
       },
       4, true},
      {"JointCannotLandOnOwnJoint",
       [](Table& f) {
         // The same two steps as in the case above, but the pair on 5 belongs to the mover's own
         // seat, which turns the answer to no.
         f.Put(0, 0, 3);
         f.Put(0, 1, 3);
         f.Joint(0, 0, 1);
         f.Put(0, 2, 5);
         f.Put(0, 3, 5);
         f.Joint(0, 2, 3);
       },
       4, false},
      {"TwoLoosePawnsDoNotBlock",
       [](Table& f) {
         // The same positions as in CannotPassAJoint, without the Joint call. The link makes the
         // block, not two pawns sharing a cell.
         f.Put(0, 0, 3);
         f.Put(1, 0, test::Seat1At(5));
         f.Put(1, 1, test::Seat1At(5));
       },
       3, true},
  };
  for (const auto& c : cases) {
    // A new table for every case keeps pawns and links of one case out of the next.
    Table f;
    c.setup(f);
    EXPECT_EQ(f.t.Pawn(0, 0).CheckIfCanMove(c.steps, f.t), c.allowed) << c.name;
  }
}

TEST(PawnRules, HomeStretchNeedsACaptureWhenTheModeSaysSo) {
  struct Case {
    MyGameMode mode;
    bool captured;
    bool allowed;
  };
  const Case cases[] = {{MyGameMode::Classic, false, true},
                        {MyGameMode::Quick, false, false},
                        {MyGameMode::Quick, true, true},
                        {MyGameMode::Master, false, false},
                        {MyGameMode::Master, true, true}};
  for (const auto& c : cases) {
    Table f(c.mode);
    // The rule takes two values, the table's flag and the seat's canEnterHome. Both are set by
    // hand, so no capture has to be played. The Classic case shows that canEnterHome does not
    // matter while the flag is off.
    f.t.needToKillOpponentToEnterHome = c.mode != MyGameMode::Classic;
    f.t.seats[0].canEnterHome = c.captured;
    // From 48 the values 2 and 3 fall on either side of the border between step 50 and step 51.
    f.Put(0, 0, 48);
    EXPECT_TRUE(f.t.Pawn(0, 0).CheckIfCanMove(2, f.t));  // 50: still on the track
    EXPECT_EQ(f.t.Pawn(0, 0).CheckIfCanMove(3, f.t), c.allowed)
        << static_cast<int>(c.mode);  // 51: home stretch
  }
}

TEST(PawnRules, GetMoveScore) {
  struct Case {
    const char* name;
    std::function<void(Table&)> setup;
    int steps;
    int score;
  };
  const Case cases[] = {
      {"BaseSix", [](Table& f) { f.Put(0, 0, -1); }, 6, 300},
      {"BaseOther", [](Table& f) { f.Put(0, 0, -1); }, 3, 0},
      {"ReachesHome", [](Table& f) { f.Put(0, 0, 53); }, 3, 1000},
      {"ToSafeCell", [](Table& f) { f.Put(0, 0, 1); }, 7, 400},  // cell 8 is safe
      {"OntoOwnPawn",
       [](Table& f) {
         // 1 + 3 = 4 is where the seat's other pawn stands. Joining it rates 700, above the 500
         // for landing on an opponent.
         f.Put(0, 0, 1);
         f.Put(0, 1, 4);
       },
       3, 700},
      {"OntoOpponent",
       [](Table& f) {
         f.Put(0, 0, 1);
         f.Put(1, 0, test::Seat1At(4));
       },
       3, 500},
      {"PlainStep", [](Table& f) { f.Put(0, 0, 1); }, 3, 0},
      {"LeavesSafeCell", [](Table& f) { f.Put(0, 0, 0); }, 2, -100},
      {"JointMovesHalfTheValue",
       [](Table& f) {
         // A value of 6 moves the joint 3 steps, 53 + 3 = 56, so it rates as reaching home.
         // Counted in full it would overshoot.
         f.Put(0, 0, 53);
         f.Put(0, 1, 53);
         f.Joint(0, 0, 1);
       },
       6, 1000},
  };
  for (const auto& c : cases) {
    Table f;
    c.setup(f);
    EXPECT_EQ(f.t.Pawn(0, 0).GetMoveScore(c.steps, f.t), c.score) << c.name;
  }
  Table quick(MyGameMode::Quick);
  // With canEnterHome set, a step from 1 to 4 in Quick rates 500, where the same step in Classic
  // rates 0 (PlainStep).
  quick.t.seats[0].canEnterHome = true;
  quick.Put(0, 0, 1);
  EXPECT_EQ(quick.t.Pawn(0, 0).GetMoveScore(3, quick.t), 500);
}

TEST(Board, PathsAreRotationsAndNumberingRunsAgainstPlay) {
  // The device belongs to seat 2 here, so seats and slots differ, yet seat s must still start on
  // cell 13 * s.
  const LudoBoard four(LudoBoard::AssignSlots(4, 2, true));
  for (int s = 0; s < 4; ++s) {
    const auto& path = four.Path(s);
    ASSERT_EQ(static_cast<int>(path.size()), LudoBoard::kPathLength);
    EXPECT_EQ(path[0], 13 * s);
    EXPECT_EQ(path.back(), LudoBoard::HomeStretchCell(s, 5));
    // Indices 0 to 50 are track cells and 51 begins the home stretch. Seat 1 starts on 13, wraps
    // to cell 0 at index 39 and leaves the track after cell 11, so it never walks cell 12, just
    // before its start.
    for (int i = 1; i < 51; ++i) EXPECT_EQ(path[i], (path[i - 1] + 1) % 52);
    // Numbers fall by one per step in the direction of play (wrapping 1 -> 52).
    for (int i = 1; i < 51; ++i)
      EXPECT_EQ((LudoBoard::BoardPos(path[i - 1]) - LudoBoard::BoardPos(path[i]) + 52) % 52, 1);
  }
  // The number is 41 less the cell, so cell 40 has number 1 and cell 41 wraps to 52.
  EXPECT_EQ(LudoBoard::BoardPos(0), 41);
  EXPECT_EQ(LudoBoard::BoardPos(13), 28);
  EXPECT_EQ(LudoBoard::BoardPos(26), 15);
  EXPECT_EQ(LudoBoard::BoardPos(39), 2);
  EXPECT_EQ(LudoBoard::BoardPos(LudoBoard::HomeStretchCell(1, 2)), 150);
  // Safe cells are the same in every quarter.
  const auto safe = four.SafeCells();
  // Eight cells that map onto themselves when turned by 13 make two per quarter. Cells 0 and 8
  // give the rest: 13, 21, 26, 34, 39 and 47.
  ASSERT_EQ(safe.size(), 8u);
  for (int c : safe) EXPECT_TRUE(four.IsSafe((c + 13) % 52));
  // Each device has its own seat in slot 0; two seats sit on the diagonal by default.
  EXPECT_EQ(LudoBoard::AssignSlots(2, 0, true), (std::vector<int>{0, 2}));
  // The result is indexed by seat: seat 1 owns the device and gets slot 0, and seat 0 goes to slot
  // 2 opposite.
  EXPECT_EQ(LudoBoard::AssignSlots(2, 1, true), (std::vector<int>{2, 0}));
  EXPECT_EQ(LudoBoard::AssignSlots(2, 0, false), (std::vector<int>{0, 1}));
  EXPECT_EQ(LudoBoard::AssignSlots(3, 0, true), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(LudoBoard::AssignSlots(4, 1, true), (std::vector<int>{3, 0, 1, 2}));
}

TEST(Board, EverySeatsPathIsTheSameOnEveryDevice) {
  const std::pair<int, bool> layouts[] = {{2, true}, {2, false}, {3, true}, {4, true}};
  for (auto [seats, diagonal] : layouts) {
    // The device of seat 0 is the reference. Paths must not depend on whose device draws the
    // board, or online devices would disagree about cells.
    const LudoBoard first(LudoBoard::AssignSlots(seats, 0, diagonal));
    for (int local = 0; local < seats; ++local) {
      const LudoBoard other(LudoBoard::AssignSlots(seats, local, diagonal));
      EXPECT_EQ(other.SlotOfSeat(local), 0);
      for (int s = 0; s < seats; ++s)
        EXPECT_EQ(other.Path(s), first.Path(s))
            << seats << " seats, diagonal " << diagonal << ", device of seat " << local;
    }
  }
}

TEST(Board, CellBookkeeping) {
  Table f;
  auto& cell = f.t.CellObject(5);
  cell.RemovePawn(&f.t.Pawn(0, 0));  // not there: nothing happens
  EXPECT_TRUE(cell.pawns.empty());
  f.Put(0, 0, 5);
  EXPECT_EQ(cell.pawns.size(), 1u);
  EXPECT_EQ(f.t.Pawn(0, 0).BoardPos, LudoBoard::BoardPos(5));
  // Put must also take the pawn off its old cell, or cell 5 would go on listing it.
  f.Put(0, 0, 52);  // home stretch: off the numbered track
  EXPECT_TRUE(cell.pawns.empty());
  EXPECT_EQ(f.t.Pawn(0, 0).BoardPos, 150);
}

}  // namespace
}  // namespace ludo
