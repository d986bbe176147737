// Tween deadlines and per-frame interpolation.
#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/node.h"

namespace ui {
namespace {

// Keeps a list of tweens ordered by start time and moves node properties along easing curves.
// Start records an item and sets a loop timer for its end. Apply, run each frame, writes the
// values in between, while the end timer calls Finish, which writes the exact target and then runs
// the callback. Timer callbacks look items up by id, because a pointer into the vector goes stale
// when the vector changes. Items whose node or owner is gone are dropped without a callback.
constexpr std::pair<Ease, std::string_view> kEaseNames[] = {
    {Ease::kLinear, "linear"},
    {Ease::kEaseInQuad, "easeInQuad"},
    {Ease::kEaseOutQuad, "easeOutQuad"},
    {Ease::kEaseInOutQuad, "easeInOutQuad"},
    {Ease::kEaseInExpo, "easeInExpo"},
    {Ease::kEaseOutExpo, "easeOutExpo"},
    {Ease::kEaseInOutExpo, "easeInOutExpo"},
    {Ease::kEaseOutBack, "easeOutBack"},
    {Ease::kEaseInOutSine, "easeInOutSine"},
};

}  // namespace

double ApplyEase(Ease ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The ends are returned exactly because some curves miss them: easeInExpo would give 2^-10,
  // about 0.001, at 0, and easeOutExpo about 0.999 at 1.
  if (t == 0.0 || t == 1.0) return t;
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kEaseInQuad:
      return t * t;
    case Ease::kEaseOutQuad:
      return 1.0 - (1.0 - t) * (1.0 - t);
    case Ease::kEaseInOutQuad:
      // The halves meet at 0.5. For t = 0.75 the second gives 1 - 0.5^2 / 2 = 0.875.
      return t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2.0) / 2.0;
    case Ease::kEaseInExpo:
      return std::pow(2.0, 10.0 * t - 10.0);
    case Ease::kEaseOutExpo:
      return 1.0 - std::pow(2.0, -10.0 * t);
    case Ease::kEaseInOutExpo:
      return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0
                     : (2.0 - std::pow(2.0, -20.0 * t + 10.0)) / 2.0;
    case Ease::kEaseOutBack: {
      constexpr double c1 = 1.70158;
      constexpr double c3 = c1 + 1.0;
      // This curve overshoots before it settles: at t = 0.5 it gives about 1.09, so a moving node
      // passes its target and comes back.
      return 1.0 + c3 * std::pow(t - 1.0, 3.0) + c1 * std::pow(t - 1.0, 2.0);
    }
    case Ease::kEaseInOutSine:
      return -(std::cos(std::numbers::pi * t) - 1.0) / 2.0;
  }
  return t;
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (const auto& [e, n] : kEaseNames) {
    if (n == name) return e;
  }
  return std::nullopt;
}

Vec2 GetTweenValue(const Node& node, TweenProperty property) {
  switch (property) {
    case TweenProperty::kPosition:
      return node.position;
    case TweenProperty::kScale:
      return node.scale;
    case TweenProperty::kOpacity:
      // Opacity fills both components so that it goes through the same Vec2 arithmetic;
      // SetTweenValue reads back x alone.
      return Vec2{node.opacity, node.opacity};
  }
  return {};
}

void SetTweenValue(Node& node, TweenProperty property, Vec2 value) {
  switch (property) {
    case TweenProperty::kPosition:
      node.position = value;
      break;
    case TweenProperty::kScale:
      node.scale = value;
      break;
    case TweenProperty::kOpacity:
      // The clamp matters for easeOutBack, whose overshoot would push a fade to 1 above 1.
      node.opacity = std::clamp(value.x, 0.0f, 1.0f);
      break;
  }
}

Tweener::Tweener(platform::MainLoop& loop) : loop_(loop) {}

TweenId Tweener::Move(Node& node, Vec2 to, TweenOptions options) {
  return Start(node, TweenProperty::kPosition, to, std::move(options));
}

TweenId Tweener::Scale(Node& node, Vec2 to, TweenOptions options) {
  return Start(node, TweenProperty::kScale, to, std::move(options));
}

TweenId Tweener::Fade(Node& node, float to, TweenOptions options) {
  if (options.from) options.from = Vec2{options.from->x, options.from->x};
  return Start(node, TweenProperty::kOpacity, Vec2{to, to}, std::move(options));
}

TweenId Tweener::Start(Node& node, TweenProperty property, Vec2 to, TweenOptions options) {
  const TweenId id = next_id_++;
  const platform::Duration delay = std::max(options.delay, platform::Duration(0));
  const platform::Duration duration = std::max(options.duration, platform::Duration(0));
  Item item{id,
            &node,
            node.Ref(),
            options.owner,
            property,
            options.from,
            to,
            loop_.Now() + delay,
            duration,
            options.ease,
            std::move(options.on_done)};
  // Both deadlines are bound to the node and to this tweener.
  if (!item.from) {
    // Without a delay the start value is read now. With one it is read when the motion begins, so
    // a queued step sets off from where the earlier steps left the node.
    if (delay.count() == 0) {
      item.from = GetTweenValue(node, property);
    } else {
      item.start_timer = loop_.CallLater(
          delay,
          [this, id, self = owner_.Ref()] {
            // The timer is bound to the node, which may outlive the tweener, so this check must
            // come before any use of `this`.
            if (!self.Alive()) return;
            // Apply may have filled `from` already if a frame came before this timer; that value
            // is kept.
            if (Item* it = FindItem(id); it != nullptr && Alive(*it) && !it->from) {
              it->from = GetTweenValue(*it->node, it->property);
            }
          },
          node.Ref());
    }
  }
  // The end counts from now: a delay of 100 ms and a duration of 250 ms end at 350 ms.
  item.end_timer = loop_.CallLater(
      delay + duration,
      [this, id, self = owner_.Ref()] {
        if (self.Alive()) Finish(id);
      },
      node.Ref());
  // upper_bound puts the new item after those with an equal start, and ids only grow, so ties stay
  // in id order. Apply relies on this order.
  auto pos = std::upper_bound(items_.begin(), items_.end(), item.start,
                              [](platform::TimePoint t, const Item& i) { return t < i.start; });
  items_.insert(pos, std::move(item));
  return id;
}

// The pointer holds only until items_ is next inserted into or erased from.
Tweener::Item* Tweener::FindItem(TweenId id) {
  for (Item& i : items_) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

void Tweener::Finish(TweenId id) {
  Item* item = FindItem(id);
  if (item == nullptr) return;
  // The owner can be gone while the node lives, since the timer is bound to the node alone. The
  // end value is then not written either.
  if (!Alive(*item)) {
    Erase(id);
    return;
  }
  SetTweenValue(*item->node, item->property, item->to);
  // Erase destroys the item, so the callback has to be moved out first.
  std::function<void()> done = std::move(item->on_done);
  Erase(id);
  if (done) done();  // may start new tweens: the item is gone by now
}

void Tweener::Erase(TweenId id) {
  items_.erase(
      std::remove_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; }),
      items_.end());
}

void Tweener::Cancel(TweenId id) {
  Item* item = FindItem(id);
  if (item == nullptr) return;
  loop_.Cancel(item->start_timer);
  loop_.Cancel(item->end_timer);
  Erase(id);
}

void Tweener::CancelAll(const Node& node) {
  // Ids are collected first because Cancel erases from items_, which would invalidate an iterator
  // of the loop over it.
  std::vector<TweenId> ids;
  for (const Item& i : items_) {
    if (i.node == &node) ids.push_back(i.id);
  }
  for (TweenId id : ids) Cancel(id);
}

// A tween still waiting out its delay counts as running too.
bool Tweener::IsRunning(TweenId id) const {
  return std::any_of(items_.begin(), items_.end(),
                     [id](const Item& i) { return i.id == id && Alive(i); });
}

std::size_t Tweener::Running() const {
  return static_cast<std::size_t>(
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return Alive(i); }));
}

void Tweener::Apply() {
  // Items of destroyed nodes or owners: their deadlines come to nothing.
  items_.erase(
      std::remove_if(items_.begin(), items_.end(), [](const Item& i) { return !Alive(i); }),
      items_.end());
  if (!items_.empty()) loop_.RequestFrame();  // a window keeps drawing while it moves
  const platform::TimePoint now = loop_.Now();
  for (Item& i : items_) {  // in start order, so the latest started wins
    // Items are sorted by start, so the rest have not started either.
    if (now < i.start) break;
    // A frame can come before the start timer has run; the value read here includes what earlier
    // items wrote in this pass.
    if (!i.from) i.from = GetTweenValue(*i.node, i.property);
    // A zero duration goes straight to the end instead of dividing by zero. For example, 100 ms
    // into 250 ms gives t = 0.4, which easeOutQuad turns into 0.64; a move from 0 to 200 then
    // stands at 128.
    const double t = i.duration.count() == 0 ? 1.0
                                             : static_cast<double>((now - i.start).count()) /
                                                   static_cast<double>(i.duration.count());
    const float e = static_cast<float>(ApplyEase(i.ease, t));
    SetTweenValue(*i.node, i.property, *i.from + (i.to - *i.from) * e);
  }
}

}  // namespace ui
