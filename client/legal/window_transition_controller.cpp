/*
 * Opens and closes one window by playing animations looked up by name in the window itself. The
 * constructor fills in whichever of the two is absent. Show makes the window visible before
 * playing, and closing ends in DisableScreen, with or without an animation.
 */
#include "legal/window_transition_controller.h"

#include "platform/ui/animator.h"
#include "platform/ui/node.h"

namespace legal {

WindowTransitionController::WindowTransitionController(ui::Node& window, ui::Animator& animator)
    : window_(window), animator_(animator) {
  if (window_.animations.count("ShowScreen") == 0) window_.animations["ShowScreen"] = ui::MakePop();
  if (window_.animations.count("HideScreen") == 0) {
    ui::Animation fade;
    fade.duration = platform::Seconds(0.2);
    // Scales the base opacity, not the current one, so frames don't compound: a base of 0.8 at
    // half progress gives 0.4.
    fade.draw = [](ui::Node& node, const ui::AnimationBase& base, double progress) {
      node.opacity = base.opacity * static_cast<float>(1.0 - progress);
    };
    window_.animations["HideScreen"] = std::move(fade);
  }
}

void WindowTransitionController::Show() {
  window_.visible = true;
  if (window_.animations.count("ShowScreen") != 0) animator_.Play(window_, "ShowScreen");
}

void WindowTransitionController::HideScreen() {
  if (window_.animations.count("HideScreen") == 0) {
    DisableScreen();
    return;
  }
  animator_.Play(
      window_, "HideScreen", [this] { DisableScreen(); }, window_.Ref());
}

void WindowTransitionController::DisableScreen() {
  animator_.Stop(window_);  // puts the opacity back for the next opening
  window_.visible = false;
}

}  // namespace legal
