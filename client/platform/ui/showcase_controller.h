// The kit's own showcase scene: one screen that uses every widget, so the kit
// can be looked at, screenshotted and driven without any game screen.
//
// Its layout is assets/ui/showcase.json. The dice face and the pawn's steps
// follow a fixed sequence (no randomness), so a screenshot after the same taps
// at the same clock times is always the same picture.
#pragma once

#include "platform/ui/scene_controller.h"

namespace ui {

class Node;
class SceneManager;

class ShowcaseController : public SceneController {
 public:
  static constexpr const char* kSceneName = "Showcase";
  // Registers the scene "Showcase" with its layout.
  static void Register(SceneManager& scenes);

  void Open() override;

 private:
  void Roll();
  void Step();
  void SetStatus(const std::string& text);

  Node* dice_ = nullptr;
  Node* roll_result_ = nullptr;
  Node* pawn_ = nullptr;
  Node* status_ = nullptr;
  int next_face_ = 0;
  int pawn_cell_ = 0;
  bool rolling_ = false;
};

}  // namespace ui
