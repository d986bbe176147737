// A loaded scene: its name, its node tree and its controller.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/node.h"
#include "platform/ui/scene_controller.h"

namespace ui {

class Scene {
 public:
  Scene(std::string name, std::unique_ptr<Node> root);
  ~Scene();  // controller first (its tasks end), then the nodes
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  Node& Root() const { return *root_; }
  Node* FindNode(std::string_view path) const { return root_->FindNode(path); }
  SceneController* Controller() const { return controller_.get(); }

 private:
  friend class SceneManager;
  std::string name_;
  std::unique_ptr<Node> root_;
  std::unique_ptr<SceneController> controller_;
};

}  // namespace ui
