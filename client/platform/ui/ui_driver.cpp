// The test driver: real pointer events at node centres, virtual time.
#include "platform/ui/ui_driver.h"

#include "platform/log.h"

namespace ui {
namespace {

// Drives a UI runtime with the audio off by feeding it input events and running loop frames by
// hand. Constructors force the headless options whatever the caller passed, then create the
// runtime on the driver's own loop or a borrowed one. Input methods send their events and then run
// a frame of zero length, so work that is already due happens before they return. Tap and Type
// resolve a node by path first and end up in TapAt.
UiOptions Headless(UiOptions o) {
  o.headless = true;
  o.audio = false;
  return o;
}

}  // namespace

UiDriver::UiDriver(UiOptions options)
    : own_loop_(std::make_unique<platform::MainLoop>()), loop_(own_loop_.get()) {
  std::string error;
  ui_ = UiRuntime::Create(*loop_, Headless(std::move(options)), &error);
}

UiDriver::UiDriver(platform::MainLoop& loop, UiOptions options) : loop_(&loop) {
  std::string error;
  ui_ = UiRuntime::Create(*loop_, Headless(std::move(options)), &error);
}

bool UiDriver::LoadScene(std::string_view name, std::string* error) {
  std::optional<std::string> e = ui_->Scenes().LoadSceneNow(name);
  // The frame runs even after a failed load; the result comes from the load alone.
  loop_->RunFrame(platform::Duration(0));  // first frame: lists stacked, posted set-up runs
  if (e && error != nullptr) *error = *e;
  return !e;
}

bool UiDriver::TapAt(Vec2 p) {
  ui_->HandleEvent(InputEvent{InputEvent::Kind::kPointerDown, p, 0.0f, {}});
  // Only the release decides the result; the press's return value is ignored.
  const bool delivered = ui_->HandleEvent(InputEvent{InputEvent::Kind::kPointerUp, p, 0.0f, {}});
  loop_->RunFrame(platform::Duration(0));
  return delivered;
}

void UiDriver::Drag(Vec2 from, Vec2 to, int steps, platform::Duration per_step) {
  ui_->HandleEvent(InputEvent{InputEvent::Kind::kPointerDown, from, 0.0f, {}});
  // Fewer than one step counts as one, so there is at least one move and no division by zero.
  const int n = steps < 1 ? 1 : steps;
  for (int i = 1; i <= n; ++i) {
    // Time passes before each move. From x = 0 to 100 in 4 steps, the moves land on 25, 50, 75 and
    // 100.
    loop_->RunFrame(per_step);
    const float f = static_cast<float>(i) / static_cast<float>(n);
    const Vec2 at{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    ui_->HandleEvent(InputEvent{InputEvent::Kind::kPointerMove, at, 0.0f, {}});
  }
  ui_->HandleEvent(InputEvent{InputEvent::Kind::kPointerUp, to, 0.0f, {}});
  loop_->RunFrame(platform::Duration(0));
}

bool UiDriver::Back() {
  const bool handled = ui_->HandleEvent(InputEvent{InputEvent::Kind::kBack, {}, 0.0f, {}});
  loop_->RunFrame(platform::Duration(0));
  return handled;
}

bool UiDriver::Tap(std::string_view path) {
  Node* n = Find(path);
  if (n == nullptr) {
    platform::Log::Warning("tap: no node \"" + std::string(path) + "\"");
    return false;
  }
  if (!n->IsShown()) return false;
  // Tap the middle of what can be seen: the screen and every scroll list above clip it.
  Rect r = n->WorldRect().Intersect(Rect{0.0f, 0.0f, kScreenWidth, kScreenHeight});
  // A node scrolled partly out of its list is tapped in the part still showing; one 100 wide with
  // 40 cut off on the left is tapped 30 from its right edge.
  for (const Node* a = n->Parent(); a != nullptr; a = a->Parent()) {
    if (a->type == NodeType::kScrollList) r = r.Intersect(a->WorldRect());
  }
  if (r.w <= 0.0f || r.h <= 0.0f) return false;
  const Vec2 c = r.Center();
  // Asks for the target before sending anything, so a covered node returns false without a stray
  // tap on whatever covers it.
  Node* target = ui_->Input().TapTargetAt(c);
  if (target != n) {
    // Taps on a label reach its button: accept a target that holds the node.
    bool holds = false;
    for (Node* a = n->Parent(); a != nullptr && target != nullptr; a = a->Parent())
      holds |= a == target;
    if (!holds) return false;
  }
  return TapAt(c);
}

bool UiDriver::Type(std::string_view path, std::string_view text) {
  Node* n = Find(path);
  // The type is checked before the tap, so a wrong path presses nothing.
  if (n == nullptr || n->type != NodeType::kTextInput) return false;
  if (!Tap(path)) return false;
  const bool ok =
      ui_->HandleEvent(InputEvent{InputEvent::Kind::kText, Vec2{}, 0.0f, std::string(text)});
  loop_->RunFrame(platform::Duration(0));
  return ok;
}

void UiDriver::Advance(platform::Duration d) { loop_->RunFrame(d); }

void UiDriver::AdvanceFrames(int n, platform::Duration frame) {
  for (int i = 0; i < n; ++i) loop_->RunFrame(frame);
}

bool UiDriver::RunUntil(const std::function<bool()>& done, platform::Duration limit) {
  // The result is fixed before the closing frame, which also runs when the limit is reached.
  const bool ok = loop_->RunUntil(done, limit);
  loop_->RunFrame(platform::Duration(0));
  return ok;
}

std::string UiDriver::Text(std::string_view path) const {
  Node* n = Find(path);
  return n != nullptr ? n->text : std::string();
}

// Clipping and covering are not considered here, so Tap can still fail on a visible node.
bool UiDriver::IsVisible(std::string_view path) const {
  Node* n = Find(path);
  return n != nullptr && n->IsShown();
}

bool UiDriver::Screenshot(const std::string& path) { return ui_->Screenshot(path); }

}  // namespace ui
