// A window that opens with its "ShowScreen" animation and closes with its
// "HideScreen" one, hidden once that ends.
#pragma once

namespace ui {
class Animator;
class Node;
}  // namespace ui

namespace legal {

class WindowTransitionController {
 public:
  // Gives the window a pop-in and a fade-out when it has none of its own.
  WindowTransitionController(ui::Node& window, ui::Animator& animator);
  void Show();
  void HideScreen();
  // The end of the closing animation.
  void DisableScreen();

 private:
  ui::Node& window_;
  ui::Animator& animator_;
};

}  // namespace legal
