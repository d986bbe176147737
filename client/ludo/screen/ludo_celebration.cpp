// The finish window's burst: fixed directions, so it looks the same on every run.
#include "ludo/screen/ludo_celebration.h"

#include <cmath>
#include <string>

#include "platform/ui/ui_runtime.h"

namespace ludo {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPieceSize = 44.0f;
constexpr platform::Duration kFly = platform::Seconds(0.9);
constexpr platform::Duration kFade = platform::Seconds(0.5);
constexpr platform::Duration kBetweenBursts = platform::Seconds(0.45);

}  // namespace

void LudoCelebration::Play(ui::Vec2 centre) {
  layer_.DestroyChildren();
  for (int round = 0; round < kBursts; ++round) {
    ui::Node* layer = &layer_;
    LudoCelebration* self = this;
    ui_.Loop().CallLater(
        kBetweenBursts * round, [self, centre, round] { self->Burst(centre, round); },
        layer->Ref());
  }
}

void LudoCelebration::Burst(ui::Vec2 centre, int round) {
  const auto star = ui_.Pictures().Find("star");
  const auto coin = ui_.Pictures().Find("coin");
  for (int i = 0; i < kPiecesPerBurst; ++i) {
    ui::Node& piece = layer_.Add("Confetti" + std::to_string(round) + "_" + std::to_string(i),
                                 ui::NodeType::kPicture);
    piece.picture = (i % 2 == 0) ? star : coin;
    piece.size = ui::Vec2{kPieceSize, kPieceSize};
    piece.pivot = ui::Vec2{0.5f, 0.5f};
    piece.touchable = false;
    piece.position = centre;
    if (piece.picture == nullptr) {  // no art: small gold dots
      piece.type = ui::NodeType::kPanel;
      piece.shape = ui::Shape::kEllipse;
      piece.color = ui::Color{246, 196, 49, 255};
    }
    // Upwards and to the sides: the burst starts behind the card's top edge.
    const float angle =
        kPi + kPi * (static_cast<float>(i) + 0.5f + 0.33f * round) / (kPiecesPerBurst + 1);
    const float reach = 170.0f + 60.0f * static_cast<float>((i + round) % 3);
    ui::TweenOptions fly;
    fly.duration = kFly;
    fly.ease = ui::Ease::kEaseOutQuad;
    ui_.Tweens().Move(
        piece, ui::Vec2{centre.x + reach * std::cos(angle), centre.y + reach * std::sin(angle)},
        fly);
    ui::TweenOptions fade;
    fade.duration = kFade;
    fade.delay = kFly - kFade / 2;
    ui::Node* p = &piece;
    fade.on_done = [p] { p->visible = false; };
    ui_.Tweens().Fade(piece, 0.0f, fade);
  }
  // The last burst's pieces are gone from view; the layer is cleared after it.
  if (round == kBursts - 1) {
    ui::Node* layer = &layer_;
    ui_.Loop().CallLater(
        kFly + kFade, [layer] { layer->DestroyChildren(); }, layer->Ref());
  }
}

}  // namespace ludo
