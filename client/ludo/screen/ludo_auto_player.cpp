// The unattended person: pauses, picks, and taps like a finger would.
#include "ludo/screen/ludo_auto_player.h"

#include <utility>

#include "ludo/game_gui_controller.h"
#include "platform/log.h"
#include "platform/ui/ui_runtime.h"

namespace ludo {

LudoAutoPlayer::LudoAutoPlayer(ui::UiRuntime& ui, std::uint64_t seed, NodeFn diceOf,
                               PawnNodeFn pawnOf)
    : ui_(ui), rng_(seed), diceOf_(std::move(diceOf)), pawnOf_(std::move(pawnOf)) {}

platform::Duration LudoAutoPlayer::Pause() {
  std::uniform_int_distribution<int> ms(350, 900);
  return platform::Duration(ms(rng_) * 1000);
}

bool LudoAutoPlayer::TapNode(ui::Node* node) {
  if (node == nullptr || !node->IsShown()) return false;
  const ui::Rect r = node->WorldRect();
  const ui::Vec2 at = r.Center();
  // Press and release share one point, so the runtime sees a tap there. The true returned below
  // says the events were sent, not that `node` handled them.
  ui_.HandleEvent(ui::InputEvent{ui::InputEvent::Kind::kPointerDown, at, 0.0f, {}});
  ui_.HandleEvent(ui::InputEvent{ui::InputEvent::Kind::kPointerUp, at, 0.0f, {}});
  return true;
}

void LudoAutoPlayer::RollEnabled(int seat, bool enabled) {
  // Resetting the owner drops a tap that is still waiting, so a disabled dice or a newer request
  // never leaves an old tap to fire.
  pending_.Reset();
  if (!enabled) return;
  ui_.Loop().CallLater(
      Pause(),
      [this, seat] {
        if (!TapNode(diceOf_(seat))) platform::Log::Warning("autoplay: the dice is not on screen");
      },
      pending_.Ref());
}

void LudoAutoPlayer::ChoosePawn(const GameGUIController& game, int seat,
                                const std::vector<int>& pawns, int value) {
  pending_.Reset();
  if (pawns.empty()) return;
  // The pick is made now, while `game` is at hand. The delayed call carries only the two indices
  // and looks the node up when it fires.
  const int pawn = Pick(game.State(), seat, pawns, value);
  ui_.Loop().CallLater(
      Pause(),
      [this, seat, pawn] {
        if (!TapNode(pawnOf_(seat, pawn)))
          platform::Log::Warning("autoplay: the pawn is not on screen");
      },
      pending_.Ref());
}

void LudoAutoPlayer::Stop() { pending_.Reset(); }

int LudoAutoPlayer::Pick(const LudoTableState& state, int seat, const std::vector<int>& pawns,
                         int value) {
  int best = -1;
  int bestRank = -1;
  for (int k : pawns) {
    const LudoPawnController& p = state.Pawn(seat, k);
    // A joint is measured with half the dice value, so a 6 looks 3 cells ahead. A pawn in its base
    // lands on index 0 whatever the value.
    const int steps = p.InJoint() ? value / 2 : value;
    const int to = p.InBase() ? 0 : p.currentPosition + steps;
    int rank = 0;
    // A pawn that would overshoot its path keeps rank 0 but stays a candidate.
    if (to >= 0 && to <= p.LastIndex()) {
      const int cell = p.CellAt(to);
      const auto& here = state.CellObject(cell).pawns;
      bool own = false;
      bool other = false;
      for (const LudoPawnController* q : here) {
        if (q == &p) continue;
        (q->playerIndex == seat ? own : other) = true;
      }
      if (own && !state.board.IsSafe(cell) && !p.InJoint()) {
        rank = 4;
      } else if (other && !state.board.IsSafe(cell)) {
        rank = 3;
      } else if (to == p.LastIndex()) {
        rank = 2;
      } else if (p.InBase()) {
        rank = 1;
      }
    }
    // Ties are broken by a fresh draw so the same position need not give the same pawn.
    rank = rank * 16 + std::uniform_int_distribution<int>(0, 15)(rng_);
    // Rank 2 scores 32 to 47 and rank 3 scores 48 to 63, so the draw never overrules the rank. Any
    // score beats the initial -1, so only an empty list returns -1.
    if (rank > bestRank) {
      bestRank = rank;
      best = k;
    }
  }
  return best;
}

}  // namespace ludo
