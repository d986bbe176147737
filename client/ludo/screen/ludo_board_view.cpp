// Pawn drawing on the board: cell points, walks as queued step tweens, and the
// side-by-side layout of pawns that share a cell.
#include "ludo/screen/ludo_board_view.h"

#include <deque>
#include <string>
#include <utility>

#include "ludo/game_gui_controller.h"
#include "platform/ui/tween.h"
#include "platform/ui/ui_runtime.h"

namespace ludo {
namespace {

constexpr ui::Vec2 kPawnSize{50.0f, 50.0f};
constexpr ui::Vec2 kPawnPivot{0.5f, 0.56f};  // the foot of the pawn stands on the cell centre
constexpr float kWalkScale = 1.2f;
constexpr float kJointScale = 1.2f;  // the pair's picture is drawn a little larger
constexpr int kRestOrder = 10;
constexpr int kWalkOrder = 60;
// This is added to the resting or walking order, so a highlighted pawn has at least 110 while a
// plain walker has 60.
constexpr int kHighlightOrder = 100;  // highlighted pawns lie above the others and get the taps
constexpr ui::Color kRingColour{255, 241, 118, 255};

}  // namespace

LudoBoardView::LudoBoardView(ui::UiRuntime& ui, ui::Node& board) : ui_(ui), board_(board) {}

void LudoBoardView::Build(const GameGUIController& game, std::vector<ui::Color> slotColours,
                          TapFn onTap) {
  board_.DestroyChildren();  // a second build (seats built again) starts from a clean board
  geometry_.emplace(game.Board());
  localSeat_ = game.myIndex();
  const LudoTableState& state = game.State();
  // Fresh records replace the ones whose node pointers went stale when the board's children were
  // destroyed.
  pawns_.assign(state.SeatCount(), {});
  auto pawnPicture = ui_.Pictures().Find("ludo/pawn");
  auto ringPicture = ui_.Pictures().Find("ludo/ring");
  for (int seat = 0; seat < state.SeatCount(); ++seat) {
    const int slot = geometry_->SlotOfSeat(seat);
    for (int k = 0; k < 4; ++k) {
      // The node's name carries the screen slot while its tap reports the seat: pawn 0 of seat 1
      // drawn in slot 3 is named Pawn30 but taps as (1, 0).
      ui::Node& n =
          board_.Add("Pawn" + std::to_string(slot) + std::to_string(k), ui::NodeType::kPicture);
      n.picture = pawnPicture;
      n.size = kPawnSize;
      n.pivot = kPawnPivot;
      n.color = slotColours[slot & 3];
      n.order = kRestOrder;
      n.on_tap = [onTap, seat, k] { onTap(seat, k); };
      ui::Node& ring = n.Add("Ring", ui::NodeType::kPicture);
      ring.picture = ringPicture;
      ring.size = ui::Vec2{58.0f, 58.0f};
      ring.anchor = kPawnPivot;
      ring.pivot = ui::Vec2{0.5f, 0.5f};
      ring.color = kRingColour;
      ring.visible = false;
      Pawn& p = At(seat, k);
      p.node = &n;
      p.ring = &ring;
      p.cell = state.Pawn(seat, k).Cell();
    }
  }
  // This needs a second pass, because Relayout shares a cell among the pawns recorded there and
  // would miss those not yet built. Laying the same cell out twice gives the same result.
  for (int seat = 0; seat < state.SeatCount(); ++seat) {
    for (int k = 0; k < 4; ++k) Relayout(At(seat, k).cell);
  }
  locks_.assign(state.SeatCount(), nullptr);
  auto lockPicture = ui_.Pictures().Find("ludo/lock");
  for (int seat = 0; seat < state.SeatCount(); ++seat) {
    ui::Node& lock =
        board_.Add("Lock" + std::to_string(geometry_->SlotOfSeat(seat)), ui::NodeType::kPicture);
    lock.picture = lockPicture;
    lock.size = ui::Vec2{34.0f, 34.0f};
    lock.pivot = ui::Vec2{0.5f, 0.5f};
    lock.touchable = false;
    lock.order = kRestOrder - 1;
    const GridPoint g = geometry_->CellPoint(LudoBoard::HomeStretchCell(seat, 0));
    lock.position =
        ui::Vec2{static_cast<float>(g.x) * kCellSize, static_cast<float>(g.y) * kCellSize};
    lock.visible = state.needToKillOpponentToEnterHome && !state.seats[seat].canEnterHome;
    locks_[seat] = &lock;
  }
}

void LudoBoardView::SetLock(int seat, bool shown) {
  if (seat >= 0 && seat < static_cast<int>(locks_.size()) && locks_[seat] != nullptr)
    locks_[seat]->visible = shown;
}

bool LudoBoardView::LockShown(int seat) const {
  return seat >= 0 && seat < static_cast<int>(locks_.size()) && locks_[seat] != nullptr &&
         locks_[seat]->visible;
}

ui::Vec2 LudoBoardView::PointOf(int seat, int pawn, int cell) const {
  // A negative cell means the base, where each pawn has its own point; seat and pawn matter only
  // in that case.
  const GridPoint g = cell < 0 ? geometry_->BasePoint(seat, pawn) : geometry_->CellPoint(cell);
  return ui::Vec2{static_cast<float>(g.x) * kCellSize, static_cast<float>(g.y) * kCellSize};
}

void LudoBoardView::Relayout(int cell) {
  if (!geometry_) return;
  // Other seats' pawns go to the front of the order, the local seat's to the end,
  // so the local player's pawns are drawn last: on the right and on top.
  std::deque<std::pair<int, int>> here;
  for (int seat = 0; seat < static_cast<int>(pawns_.size()); ++seat) {
    for (int k = 0; k < 4; ++k) {
      const Pawn& p = pawns_[seat][k];
      // A walking pawn is skipped because its tweens set its position, and the second half of a
      // joint because the pair takes one place. Pawns in the base all share cell -1, so they are
      // laid out together, each on its own point.
      if (p.node == nullptr || p.moving || p.cell != cell || (p.partner >= 0 && !p.main)) continue;
      if (cell < 0 || seat == localSeat_) {
        here.emplace_back(seat, k);
      } else {
        here.emplace_front(seat, k);
      }
    }
  }
  const int n = static_cast<int>(here.size());
  for (int i = 0; i < n; ++i) {
    auto [seat, k] = here[i];
    Pawn& p = At(seat, k);
    ui::Vec2 at = PointOf(seat, k, cell);
    float scale = p.main ? kJointScale : 1.0f;
    if (cell >= 0 && n > 1) {
      // Spreads the pawns evenly around the cell's centre. For two, w is 20 and h is 10, giving
      // offsets of -10 and +10 and a scale factor of 0.95; four stand at -15, -5, 5 and 15 with a
      // factor of 0.85.
      const float w = 40.0f / static_cast<float>(n);
      const float h = w * 0.5f;
      at.x += w * static_cast<float>(i) + (h - h * static_cast<float>(n));
      scale *= 1.05f - 0.05f * static_cast<float>(n);
    }
    p.node->position = at;
    p.node->scale = ui::Vec2{scale, scale};
    // The order is assigned afresh, so the highlight's share has to be added again; otherwise a
    // relayout would sink a highlighted pawn among the others.
    p.node->order = kRestOrder + (cell < 0 ? 0 : i) + (p.highlighted ? kHighlightOrder : 0);
  }
}

void LudoBoardView::Rest(int seat, int pawn) {
  Pawn& p = At(seat, pawn);
  p.moving = false;
  Relayout(p.cell);
}

void LudoBoardView::Move(int seat, int pawn, const std::vector<int>& cells,
                         platform::Duration perStep, bool fromBase) {
  if (!geometry_ || seat < 0 || seat >= static_cast<int>(pawns_.size()) || cells.empty()) return;
  Pawn& p = At(seat, pawn);
  ui_.Tweens().CancelAll(*p.node);
  const int from = p.cell;
  // The record takes the final cell at once while the picture still walks. With `moving` set as
  // well, Relayout of the old cell closes the gap without this pawn, and Rest later lays it out at
  // its destination.
  p.cell = cells.back();
  p.moving = true;
  const std::uint64_t walk = nextWalk_++;
  p.walk = walk;
  if (from != p.cell) Relayout(from);
  p.node->scale = ui::Vec2{kWalkScale, kWalkScale};
  p.node->order = kWalkOrder + (p.highlighted ? kHighlightOrder : 0);

  const platform::OwnerRef alive = life_.Ref();
  // Does nothing once life_ has ended or a newer Move or Place has renumbered the pawn, so an
  // outdated walk cannot end the current one. The alive test comes first because At needs the
  // view.
  auto done = [this, alive, seat, pawn, walk] {
    if (!alive.Alive() || At(seat, pawn).walk != walk) return;
    Rest(seat, pawn);
  };
  // A base exit or a one-cell list has no earlier cell to step from, so a single tween goes to the
  // last cell and carries the done callback itself.
  if (fromBase || cells.size() < 2) {
    ui::TweenOptions o;
    o.duration = perStep;
    o.ease = ui::Ease::kEaseOutExpo;
    o.on_done = done;
    ui_.Tweens().Move(*p.node, PointOf(seat, pawn, p.cell), o);
    return;
  }
  // Every step is queued at once with a growing delay; the last one lays the cell out.
  const std::size_t steps = cells.size() - 1;
  for (std::size_t i = 1; i <= steps; ++i) {
    ui::TweenOptions o;
    o.duration = perStep;
    // Cells 5, 6, 7 at 0.13 s per step give two tweens: 5 to 6 at once, and 6 to 7 after 0.13 s.
    // Each gets an explicit start point because the node has not reached it yet when the step is
    // queued.
    o.delay = perStep * static_cast<std::int64_t>(i - 1);
    o.ease = ui::Ease::kEaseOutExpo;
    o.from = PointOf(seat, pawn, cells[i - 1]);
    if (i == steps) o.on_done = done;
    ui_.Tweens().Move(*p.node, PointOf(seat, pawn, cells[i]), o);
  }
}

void LudoBoardView::Place(int seat, int pawn, int cell) {
  if (!geometry_ || seat < 0 || seat >= static_cast<int>(pawns_.size())) return;
  Pawn& p = At(seat, pawn);
  ui_.Tweens().CancelAll(*p.node);
  const int from = p.cell;
  p.cell = cell;
  p.moving = false;
  // A new number disowns the callback of a walk that this placement cuts short.
  p.walk = nextWalk_++;
  // Only a placement in the base breaks a joint; on a board cell the pair stays together. The main
  // pawn is passed first whichever half was placed, and when the other half follows, its partner
  // is already -1.
  if (cell < 0 && p.partner >= 0)
    Joint(seat, p.main ? pawn : p.partner, p.main ? p.partner : pawn, false);
  if (from != cell) Relayout(from);
  Relayout(cell);
}

void LudoBoardView::Highlight(int seat, int pawn, bool on) {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size())) return;
  Pawn& p = At(seat, pawn);
  // The order below is changed by a difference, so a repeated `on` would add 100 twice and a
  // single `off` would leave the pawn too high.
  if (p.highlighted == on) return;
  p.highlighted = on;
  p.ring->visible = on;
  p.node->order += on ? kHighlightOrder : -kHighlightOrder;
  if (on) {
    ui_.Animations().PlayAnimation(*p.ring, ui::MakePulse(platform::Seconds(0.8), 0.15f));
  } else {
    ui_.Animations().Stop(*p.ring);
  }
}

void LudoBoardView::Joint(int seat, int pawnA, int pawnB, bool formed) {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size())) return;
  Pawn& a = At(seat, pawnA);
  Pawn& b = At(seat, pawnB);
  a.partner = formed ? (pawnB & 3) : -1;
  b.partner = formed ? (pawnA & 3) : -1;
  // The first pawn stands for the pair: it gets the joint picture and the larger scale, while the
  // second is hidden and reached through its partner.
  a.main = formed;
  b.main = false;
  a.node->picture = ui_.Pictures().Find(formed ? "ludo/pawn_joint" : "ludo/pawn");
  b.node->picture = ui_.Pictures().Find("ludo/pawn");
  a.node->visible = true;  // either pawn may be named first when a joint breaks up
  b.node->visible = !formed;
  Relayout(a.cell);
  // The halves can be on different cells here, for instance when Place has just put one of them in
  // the base.
  if (b.cell != a.cell) Relayout(b.cell);
}

ui::Node* LudoBoardView::TapNodeOf(int seat, int pawn) const {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size()) || pawn < 0 || pawn > 3) return nullptr;
  const Pawn& p = pawns_[seat][pawn];
  if (p.partner >= 0 && !p.main) return pawns_[seat][p.partner].node;
  return p.node;
}

void LudoBoardView::Pop(int seat, int pawn) {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size())) return;
  Pawn& p = At(seat, pawn);
  if (!p.moving) ui_.Animations().PlayAnimation(*p.node, ui::MakePop());
}

// Going through Highlight stops each pulse and puts the order back, and leaves pawns that are not
// highlighted untouched. Walks in progress still finish.
void LudoBoardView::Freeze() {
  for (int seat = 0; seat < static_cast<int>(pawns_.size()); ++seat) {
    for (int k = 0; k < 4; ++k) Highlight(seat, k, false);
  }
}

ui::Node* LudoBoardView::PawnNode(int seat, int pawn) const {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size()) || pawn < 0 || pawn > 3) return nullptr;
  return pawns_[seat][pawn].node;
}

int LudoBoardView::CellOf(int seat, int pawn) const {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size()) || pawn < 0 || pawn > 3) return -1;
  // During a walk this is already the destination. A pawn in the base gives a negative cell, and
  // indices out of range give -1 too.
  return pawns_[seat][pawn].cell;
}

bool LudoBoardView::Moving(int seat, int pawn) const {
  if (seat < 0 || seat >= static_cast<int>(pawns_.size()) || pawn < 0 || pawn > 3) return false;
  return pawns_[seat][pawn].moving;
}

}  // namespace ludo
