// Wiring of the kit and the per-frame update.
#include "platform/ui/ui_runtime.h"

#include <SDL.h>

#include "platform/log.h"

namespace ui {
namespace {

// Joins display, input, scenes, tweens and animations on one main loop. Create picks a window or a
// headless display, and the constructor hooks in a frame callback that stacks the scroll lists and
// then applies tweens and animations. Events polled from the display go through HandleEvent to the
// input router or, for back and quit, to the current scene's controller. Drawing and input work on
// two roots, the scene's and the overlay's, with an empty root standing in while no scene is
// loaded.
void StackLists(Node& n) {
  if (n.type == NodeType::kScrollList) n.ArrangeList();
  for (const auto& c : n.Children()) StackLists(*c);
}

}  // namespace

std::unique_ptr<UiRuntime> UiRuntime::Create(platform::MainLoop& loop, const UiOptions& options,
                                             std::string* error) {
  std::unique_ptr<Display> display;
  if (options.headless) {
    display = Display::CreateHeadless(options.display);
  } else {
    display = Display::CreateWindow(options.display, error);
    if (!display) return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<UiRuntime>(new UiRuntime(loop, options, std::move(display)));
}

UiRuntime::UiRuntime(platform::MainLoop& loop, const UiOptions& options,
                     std::unique_ptr<Display> display)
    : loop_(loop),
      options_(options),
      display_(std::move(display)),
      pictures_(options.asset_dir + "/art"),
      audio_(std::make_unique<Audio>(options.audio && !options.headless)),
      tweens_(loop),
      animator_(loop),
      empty_root_(MakeScreenRoot("Empty")),
      overlay_(MakeScreenRoot("Overlay")),
      scenes_(std::make_unique<SceneManager>(*this, options.asset_dir)) {
  // The roots are asked for through a callback, not stored, because the scene root changes with
  // each scene switch.
  input_.SetRootsSource([this] { return std::vector<Node*>{&SceneRoot(), overlay_.get()}; });
  loop_.OnFrame([this](platform::Duration) { OnFrame(); }, owner_.Ref());
}

UiRuntime::~UiRuntime() {
  scenes_.reset();  // scene controllers may still use the runtime while closing
  overlay_.reset();
}

Node& UiRuntime::SceneRoot() const {
  // scenes_ is already null while the destructor's reset() destroys the manager, so a controller
  // that asks for the root then gets the empty one.
  Scene* s = scenes_ ? scenes_->Current() : nullptr;
  return s != nullptr ? s->Root() : *empty_root_;
}

Node* UiRuntime::FindNode(std::string_view path) const {
  if (Node* n = overlay_->FindNode(path)) return n;
  return SceneRoot().FindNode(path);
}

std::vector<const Node*> UiRuntime::DrawRoots() const { return {&SceneRoot(), overlay_.get()}; }

void UiRuntime::OnFrame() {
  // Stacking comes first so that what tweens and animations write to a node stands for this frame.
  StackLists(SceneRoot());
  StackLists(*overlay_);
  tweens_.Apply();
  animator_.Apply();
  if (input_.Focused() != nullptr) {
    // The caret blinks: wake when it next turns on or off.
    constexpr std::int64_t kBlink = 530'000;
    // Rounds up to the next multiple of kBlink: at 1,000,000 the result is 1,060,000. Exactly on a
    // multiple it gives the following one, so the wake time is always ahead.
    loop_.WakeBy(platform::Duration((loop_.Now().count() / kBlink + 1) * kBlink));
  }
}

bool UiRuntime::HandleEvent(const InputEvent& e) {
  SceneManager::DeferSwitches inside_input(*scenes_);  // a handler may ask for a switch
  switch (e.kind) {
    case InputEvent::Kind::kPointerDown:
      input_.PointerDown(e.position);
      return false;
    case InputEvent::Kind::kPointerMove:
      input_.PointerMove(e.position);
      return false;
    case InputEvent::Kind::kPointerUp:
      return input_.PointerUp(e.position);
    case InputEvent::Kind::kWheel:
      input_.Wheel(e.position, e.wheel);
      return false;
    case InputEvent::Kind::kText:
      return input_.TypeText(e.text);
    case InputEvent::Kind::kBackspace:
      return input_.Backspace();
    case InputEvent::Kind::kEnter:
      return input_.Enter();
    case InputEvent::Kind::kBack: {
      Scene* scene = scenes_->Current();
      if (scene != nullptr && scene->Controller() != nullptr &&
          scene->Controller()->OnBackButtonPressed()) {
        return true;
      }
      // Reached when the controller declines the key, and also when there is no scene or no
      // controller.
      RequestQuit();
      return false;
    }
    case InputEvent::Kind::kQuit: {
      Scene* scene = scenes_->Current();
      // A controller that returns true here keeps the program running, for instance to ask the
      // player first.
      if (scene != nullptr && scene->Controller() != nullptr &&
          scene->Controller()->OnCloseRequested()) {
        return true;
      }
      RequestQuit();
      return false;
    }
  }
  return false;
}

bool UiRuntime::PollEvents() {
  std::vector<InputEvent> events;
  const int seen = display_->PollEvents(&events);
  for (const InputEvent& e : events) HandleEvent(e);
  // `seen` also counts events that yield no InputEvent, such as a window being uncovered, so this
  // can be true though HandleEvent never ran.
  return seen > 0;
}

void UiRuntime::WaitEvents(platform::Duration timeout) {
  const int fd = display_->WakeFd();
  if (!io_wait_ || fd < 0) {
    display_->WaitEvents(timeout);
    return;
  }
  // Events already read into SDL's queue no longer make the descriptor readable, so waiting on it
  // would sleep while they sit there.
  if (display_->EventsWaiting() || timeout.count() <= 0) return;
  io_wait_(fd, timeout);
}

bool UiRuntime::Draw() { return display_->DrawFrame(DrawRoots(), loop_.Now()); }

bool UiRuntime::Screenshot(const std::string& path) {
  OnFrame();  // what is drawn is the state at the loop's current time
  return display_->Screenshot(DrawRoots(), loop_.Now(), path);
}

}  // namespace ui
