// A seeded stand-in for the people at this device, so a game plays to its
// result unattended (screenshots, demonstrations).
//
// It acts only through the screen, as a person would: after a short pause it
// taps the dice that was enabled, or one of the highlighted pawns, with real
// pointer events at the node's centre. Its choice prefers forming a joint, then
// a capture, then reaching home, then any pawn, drawn from its own generator;
// the engine's shared generator is never touched. Pending taps belong to the
// player and are dropped when a newer request replaces them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ui {
class Node;
class UiRuntime;
}  // namespace ui

namespace ludo {

class GameGUIController;
class LudoTableState;

class LudoAutoPlayer {
 public:
  using NodeFn = std::function<ui::Node*(int seat)>;
  using PawnNodeFn = std::function<ui::Node*(int seat, int pawn)>;

  LudoAutoPlayer(ui::UiRuntime& ui, std::uint64_t seed, NodeFn diceOf, PawnNodeFn pawnOf);

  void RollEnabled(int seat, bool enabled);
  // `value` is the shown dice value the pawns were highlighted for.
  void ChoosePawn(const GameGUIController& game, int seat, const std::vector<int>& pawns,
                  int value);
  void Stop();

  // The pawn the policy picks among `pawns` (exposed for tests).
  int Pick(const LudoTableState& state, int seat, const std::vector<int>& pawns, int value);

 private:
  platform::Duration Pause();
  bool TapNode(ui::Node* node);

  ui::UiRuntime& ui_;
  std::mt19937_64 rng_;
  NodeFn diceOf_;
  PawnNodeFn pawnOf_;
  platform::Owner pending_;
};

}  // namespace ludo
