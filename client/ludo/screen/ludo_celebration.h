// A short burst of stars and coins over the finish window when this device's player
// won: pictures fly out from a point and fade, on the loop clock.
//
// The pieces are children of the given layer and are destroyed with it; the tweens
// end with their nodes, so a scene that goes mid-burst leaves nothing running.
#pragma once

#include "platform/ui/node.h"
#include "platform/ui/ui_types.h"

namespace ui {
class UiRuntime;
}

namespace ludo {

class LudoCelebration {
 public:
  static constexpr int kPiecesPerBurst = 14;
  static constexpr int kBursts = 3;

  LudoCelebration(ui::UiRuntime& ui, ui::Node& layer) : ui_(ui), layer_(layer) {}

  // Starts the bursts around `centre` (logical screen units); a new call starts again.
  void Play(ui::Vec2 centre);
  // Pieces still on the layer (tests).
  int Pieces() const { return static_cast<int>(layer_.Children().size()); }

 private:
  void Burst(ui::Vec2 centre, int round);

  ui::UiRuntime& ui_;
  ui::Node& layer_;
};

}  // namespace ludo
