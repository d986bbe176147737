// Scene teardown order: the controller (and with it every task it started)
// goes before the nodes it points at.
#include "platform/ui/scene.h"

namespace ui {

Scene::Scene(std::string name, std::unique_ptr<Node> root)
    : name_(std::move(name)), root_(std::move(root)) {}

Scene::~Scene() {
  controller_.reset();
  root_.reset();
}

}  // namespace ui
