// The base of a scene's screen controllers.
//
// A controller is made when its scene loads, after the scene's nodes are
// built; `Open` runs its set-up, taps reach it through callbacks it puts on
// nodes, and `Close` runs before the scene goes. Everything timed it starts
// belongs to it: tasks in `Tasks()`, loop calls bound to `Ref()`. When the scene
// is discarded the controller is destroyed and all of that ends with it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/owner.h"
#include "platform/task.h"

namespace ui {

class Node;
class Scene;
class UiRuntime;

class SceneController {
 public:
  SceneController() = default;
  virtual ~SceneController() = default;
  SceneController(const SceneController&) = delete;
  SceneController& operator=(const SceneController&) = delete;

  virtual void Open() {}
  virtual void Close() {}
  // The back key. True: handled here; false: the app quits.
  virtual bool OnBackButtonPressed() { return false; }
  // The window is being closed. True: the scene asks first and quits itself if the
  // player agrees; false: the app quits.
  virtual bool OnCloseRequested() { return false; }

 protected:
  UiRuntime& Ui() const { return *ui_; }
  Scene& CurrentScene() const { return *scene_; }
  // A node of this scene by path or unique name; logs an error when missing.
  Node* FindNode(std::string_view path) const;
  platform::TaskScope& Tasks() { return *tasks_; }
  platform::OwnerRef Ref() const { return owner_.Ref(); }
  platform::MainLoop& Loop() const;

 private:
  friend class SceneManager;
  void Attach(UiRuntime* ui, Scene* scene);

  UiRuntime* ui_ = nullptr;
  Scene* scene_ = nullptr;
  std::optional<platform::TaskScope> tasks_;
  platform::Owner owner_;
};

}  // namespace ui
