// Playing named animations: deadlines for cycle ends, frames set per frame.
#include "platform/ui/animator.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/ui/node.h"

namespace ui {

// Keeps a list of running animations, at most one per live node. PlayAnimation drops the node's
// previous entry, saves its scale and opacity, sets a loop timer where a cycle's end matters and
// shows the start state. Apply then redraws from the time since the start, while the timers run
// callbacks and, through EndOnce, retire animations that do not loop. Timers find their entry by
// serial, because entries shift when others are erased.
Animator::Animator(platform::MainLoop& loop) : loop_(loop) {}

// An unknown name returns before anything is removed, so whatever the node is playing goes on.
bool Animator::Play(Node& node, std::string_view name, std::function<void()> on_last_frame,
                    platform::OwnerRef owner) {
  auto it = node.animations.find(name);
  if (it == node.animations.end()) {
    platform::Log::Warning("node " + node.Path() + " has no animation \"" + std::string(name) +
                           "\"");
    return false;
  }
  PlayAnimation(node, it->second, std::move(on_last_frame), std::string(name), std::move(owner));
  return true;
}

void Animator::PlayAnimation(Node& node, Animation animation, std::function<void()> on_last_frame,
                             std::string name, platform::OwnerRef owner) {
  Remove(node, /*restore=*/true);  // a restart starts from the node's own values
  Item item;
  item.node = &node;
  item.node_ref = node.Ref();
  item.name = std::move(name);
  item.animation = std::move(animation);
  // Must follow Remove: an effect interrupted at scale 1.05 on a node of scale 1 would otherwise
  // save 1.05 as the value to put back.
  item.base = AnimationBase{node.scale, node.opacity};
  item.start = loop_.Now();
  item.on_last_frame = std::move(on_last_frame);
  item.callback_owner = std::move(owner);
  item.serial = next_serial_++;
  const platform::Duration cycle = item.animation.CycleLength();
  const std::uint64_t serial = item.serial;
  if (item.animation.loop) {
    if (item.on_last_frame) {
      item.timer = loop_.CallEvery(
          cycle,
          [this, serial, self = owner_.Ref()] {
            if (!self.Alive()) return;
            for (Item& i : items_) {
              if (i.serial == serial && i.node_ref.Alive()) {
                if (!i.callback_owner.Alive()) return;
                std::function<void()> fn = i.on_last_frame;  // the callback may stop this animation
                fn();
                // Leave at once: the callback may have added or erased entries, which invalidates
                // this iteration.
                return;
              }
            }
          },
          node.Ref());
    }
  } else {
    item.timer = loop_.CallLater(
        cycle,
        [this, serial, self = owner_.Ref()] {
          if (self.Alive()) EndOnce(serial);
        },
        node.Ref());
  }
  items_.push_back(std::move(item));
  ApplyItem(items_.back(), platform::Duration(0));
}

void Animator::Restore(const Item& item) {
  // An effect drawn on the node's scale and opacity gives them back.
  if (!item.animation.draw) return;
  item.node->scale = item.base.scale;
  item.node->opacity = item.base.opacity;
}

void Animator::EndOnce(std::uint64_t serial) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [serial](const Item& i) { return i.serial == serial; });
  if (it == items_.end()) return;
  if (it->node_ref.Alive()) {
    // Shows the end state even if no frame was drawn near the deadline; a picture sequence stays
    // on its last frame.
    ApplyItem(*it, it->animation.CycleLength());
    Restore(*it);
    if (it->animation.hide_at_end) it->node->visible = false;
  }
  // Callback and owner state are taken out before the erase destroys them. Calling last lets the
  // callback start a new animation on the same node.
  std::function<void()> fn = std::move(it->on_last_frame);
  const bool owner_alive = it->callback_owner.Alive();
  items_.erase(it);
  if (fn && owner_alive) fn();
}

void Animator::Remove(const Node& node, bool restore) {
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->node != &node) {
      ++it;
      continue;
    }
    loop_.Cancel(it->timer);
    if (restore && it->node_ref.Alive()) Restore(*it);
    it = items_.erase(it);
  }
}

void Animator::Stop(Node& node) { Remove(node, /*restore=*/true); }

bool Animator::IsPlaying(const Node& node, std::string_view name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) {
    // The address alone is not enough: a new node may reuse that of a destroyed one whose entry
    // Apply has not yet cleared.
    return i.node == &node && i.node_ref.Alive() && (name.empty() || i.name == name);
  });
}

void Animator::ApplyItem(Item& item, platform::Duration elapsed) {
  const Animation& a = item.animation;
  const platform::Duration cycle = a.CycleLength();
  // With a 1 s cycle, 2.5 s elapsed becomes 0.5 s; an exact multiple wraps to 0.
  if (a.loop) elapsed = elapsed % cycle;
  elapsed = std::clamp(elapsed, platform::Duration(0), cycle);
  if (a.draw) {
    const double progress =
        static_cast<double>(elapsed.count()) / static_cast<double>(cycle.count());
    a.draw(*item.node, item.base, progress);
    return;
  }
  if (a.frames.empty()) return;
  // At 0.1 s per frame, 0.25 s gives index 2. Three frames at 0.3 s would give 3, so the index is
  // capped at 2.
  const auto index = std::min<std::size_t>(
      a.frames.size() - 1,
      static_cast<std::size_t>(elapsed.count() / std::max<std::int64_t>(a.frame_time.count(), 1)));
  item.node->picture = a.frames[index];
}

void Animator::Apply() {
  // Dead nodes go first, since ApplyItem uses the node pointer unchecked.
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [](const Item& i) { return !i.node_ref.Alive(); }),
               items_.end());
  if (!items_.empty()) loop_.RequestFrame();  // a window keeps drawing while one plays
  const platform::TimePoint now = loop_.Now();
  for (Item& item : items_) ApplyItem(item, now - item.start);
}

}  // namespace ui
