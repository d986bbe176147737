// Whole simulated games of every kind, mode and variant, checked from the inside after
// every move: the table state stays consistent (cells, joint links, scores, finished
// pawns, captures), and a person's dice keep the forced-six schedule. A fault in the
// move rules that leaves a game playable but wrong shows up here at the move it
// happens, not only as a different log.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/game_gui_controller.h"
#include "ludo/ludo_board.h"
#include "ludo/sim/sim_table.h"

namespace ludo {
namespace {

// Checks one device's table after each move and at the end; collects the first faults.
class StateChecker final : public LudoRecorder {
 public:
  explicit StateChecker(bool localPlay) : localPlay_(localPlay) {}

  void OnGameStart(const GameGUIController& game) override {
    game_ = &game;
    const int n = game.State().SeatCount();
    sinceSix_.assign(n, 0);
    sawSix_.assign(n, false);
    moves_ = 0;
  }
  void OnRoll(int seat, int value) override {
    if (value < 1 || value > 6) Fail("roll value " + std::to_string(value));
    // A person's roll on its own device: 1 to 5, a six only on the schedule. Every
    // person's rolls of a table are drawn by the device of that person alone, so any
    // device's record shows them. Pass-and-play rolls a plain die.
    const auto& table = game_->State();
    if (localPlay_ || table.seats[seat].isBot) return;
    ++sinceSix_[seat];
    if (value == 6) {
      const int lo = 4;
      const int hi = sawSix_[seat] ? 7 : 8;
      if (sinceSix_[seat] < lo || sinceSix_[seat] > hi)
        Fail("seat " + std::to_string(seat) + " six after " + std::to_string(sinceSix_[seat]) +
             " rolls");
      sawSix_[seat] = true;
      sinceSix_[seat] = 0;
    } else if (sinceSix_[seat] >= (sawSix_[seat] ? 7 : 8)) {
      Fail("seat " + std::to_string(seat) + " missed its forced six");
    }
  }
  void OnMove(const LudoMoveRecord& m) override {
    ++moves_;
    CheckTable(m);
  }
  void OnEnd(const LudoResult& r) override {
    ++ends;
    const auto& table = game_->State();
    const int n = table.SeatCount();
    std::set<int> places(r.places.begin(), r.places.end());
    if (static_cast<int>(r.places.size()) != n || static_cast<int>(places.size()) != n)
      Fail("places are not every seat once");
    for (int s = 0; s < 4; ++s) {
      const int want = s < n ? table.panels[s].Score : 0;
      if (r.scores[s] != want) Fail("end score of seat " + std::to_string(s));
    }
    if (r.why == EndWhy::kPawns) {
      const int needed = table.mode == MyGameMode::Quick ? 1 : 4;
      if (table.seats[r.winner].finishedPawns < needed) Fail("winner has not finished");
    }
  }

  int ends = 0;
  std::vector<std::string> faults;

 private:
  void Fail(const std::string& what) {
    if (faults.size() < 5) faults.push_back("move " + std::to_string(moves_) + ": " + what);
  }

  void CheckTable(const LudoMoveRecord& m) {
    const auto& table = game_->State();
    const int n = table.SeatCount();
    const bool joints = table.mode != MyGameMode::Master;
    for (int s = 0; s < n; ++s) {
      int progress = 0;
      int home = 0;
      for (int p = 0; p < 4; ++p) {
        const auto& pawn = table.Pawn(s, p);
        const std::string who = std::to_string(s) + ":" + std::to_string(p);
        if (pawn.InBase()) {
          if (pawn.isOnBoard || pawn.InJoint()) Fail(who + " in the base but on the board");
          continue;
        }
        progress += pawn.currentPosition;
        home += pawn.AtHome() ? 1 : 0;
        const auto& cell = table.CellObject(pawn.Cell());
        int listed = 0;
        for (const auto* q : cell.pawns) listed += q == &pawn ? 1 : 0;
        if (listed != 1) Fail(who + " listed " + std::to_string(listed) + " times on its cell");
        if (LudoBoard::IsTrack(pawn.Cell()) && pawn.BoardPos != LudoBoard::BoardPos(pawn.Cell()))
          Fail(who + " board position is not its cell's");
        if (pawn.InJoint()) {
          const auto* o = pawn.pawnInJoint;
          if (o->pawnInJoint != &pawn) Fail(who + " joint link is one-sided");
          if (o->playerIndex != s || o->currentPosition != pawn.currentPosition)
            Fail(who + " joint partner elsewhere");
          if (o->mainInJoint == pawn.mainInJoint) Fail(who + " joint needs exactly one main pawn");
          if (pawn.AtHome() || cell.isProtectedPlace) Fail(who + " joint on a safe or home cell");
          if (!joints) Fail(who + " joint in a mode without joints");
        }
      }
      if (table.seats[s].finishedPawns != home)
        Fail("seat " + std::to_string(s) + " finished " +
             std::to_string(table.seats[s].finishedPawns) + ", at home " + std::to_string(home));
      // Steps walked, less what captures took back, and 50 for each pawn home.
      if (table.panels[s].Score != progress + 50 * home)
        Fail("seat " + std::to_string(s) + " score " + std::to_string(table.panels[s].Score) +
             ", pawns say " + std::to_string(progress + 50 * home));
    }
    // Every pawn a cell lists stands there.
    for (int s = 0; s < n; ++s)
      for (int p = 0; p < 4; ++p) {
        const auto& pawn = table.Pawn(s, p);
        if (pawn.InBase()) continue;
        for (const auto* q : table.CellObject(pawn.Cell()).pawns)
          if (q->InBase() || q->Cell() != pawn.Cell()) Fail("a cell lists a pawn from elsewhere");
      }
    // Where the move ended: on a cell that is neither safe nor home, no other seat is
    // left standing (with joints, a lone pawn and a stack are both captured), and a
    // seat has at most one pawn there outside a joint.
    const auto& mover = table.Pawn(m.seat, m.pawn);
    if (mover.InBase() || mover.currentPosition != m.to) {
      Fail("the moved pawn is not where the move says");
      return;
    }
    const auto& cell = table.CellObject(mover.Cell());
    if (cell.isProtectedPlace || mover.AtHome() || !joints) return;
    std::vector<int> loose(n, 0);
    for (const auto* q : cell.pawns) {
      if (q->playerIndex != m.seat) Fail("an opponent is left on the landing cell");
      if (!q->InJoint()) ++loose[q->playerIndex];
    }
    if (loose[m.seat] > 1) Fail("two pawns of one seat on a cell outside a joint");
  }

  bool localPlay_;
  const GameGUIController* game_ = nullptr;
  std::vector<int> sinceSix_;
  std::vector<bool> sawSix_;
  int moves_ = 0;
};

struct Kind {
  const char* name;
  LudoKind kind;
  int seats;
  int humans;
  int fee;
};
std::ostream& operator<<(std::ostream& o, const Kind& k) { return o << k.name; }

class StateAfterEveryMove : public ::testing::TestWithParam<Kind> {};

TEST_P(StateAfterEveryMove, StaysConsistentInEveryModeAndVariant) {
  const Kind k = GetParam();
  for (const auto mode : {MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master})
    for (const auto variant : {LudoVariant::kClassic, LudoVariant::kTimer, LudoVariant::kSkill})
      for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        SimSetup setup;
        setup.kind = k.kind;
        setup.seats = k.seats;
        setup.humans = k.humans;
        setup.fee = k.fee;
        setup.mode = mode;
        setup.variant = variant;
        setup.seed = 1000 * seed + static_cast<std::uint64_t>(mode) * 10 +
                     static_cast<std::uint64_t>(variant);
        SimTable table(setup, 1);
        std::vector<std::unique_ptr<StateChecker>> checks;
        for (int d = 0; d < table.DeviceCount(); ++d) {
          checks.push_back(std::make_unique<StateChecker>(k.kind == LudoKind::kLocal));
          table.SetRecorder(d, checks.back().get());
        }
        table.Start();
        const std::string what = std::string(k.name) + " mode " + std::string(ModeText(mode)) +
                                 " variant " + std::to_string(static_cast<int>(variant)) +
                                 " seed " + std::to_string(setup.seed);
        ASSERT_TRUE(table.Run()) << what;
        for (int d = 0; d < table.DeviceCount(); ++d) {
          EXPECT_EQ(checks[d]->ends, 1) << what << " device " << d;
          for (const auto& f : checks[d]->faults)
            ADD_FAILURE() << what << " device " << d << ": " << f;
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StateAfterEveryMove,
                         ::testing::Values(Kind{"Offline2", LudoKind::kOffline, 2, 1, 0},
                                           Kind{"Offline4", LudoKind::kOffline, 4, 1, 0},
                                           Kind{"Local3", LudoKind::kLocal, 3, 1, 0},
                                           Kind{"Local4", LudoKind::kLocal, 4, 1, 0},
                                           Kind{"Online2", LudoKind::kOnline, 2, 2, 0},
                                           Kind{"Online4TwoPeople", LudoKind::kOnline, 4, 2, 0},
                                           Kind{"Online4Paid", LudoKind::kOnline, 4, 3, 10}),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace ludo
