// Lookup helpers of the controller base.
#include "platform/ui/scene_controller.h"

#include <string>

#include "platform/log.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace ui {

// Has to run before `Open`: until then the pointers are null and `tasks_` is empty, so a
// controller's constructor cannot use the base's helpers.
void SceneController::Attach(UiRuntime* ui, Scene* scene) {
  ui_ = ui;
  scene_ = scene;
  tasks_.emplace(ui->Loop());
}

Node* SceneController::FindNode(std::string_view path) const {
  Node* n = scene_->FindNode(path);
  if (n == nullptr) {
    platform::Log::Error("scene " + scene_->Name() + ": no node \"" + std::string(path) + "\"");
  }
  // Null is still returned after logging, so callers must check.
  return n;
}

platform::MainLoop& SceneController::Loop() const { return ui_->Loop(); }

}  // namespace ui
