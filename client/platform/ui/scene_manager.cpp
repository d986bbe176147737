// Scene registry and switching at a safe point.
#include "platform/ui/scene_manager.h"

#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/ui_runtime.h"

namespace ui {

SceneManager::SceneManager(UiRuntime& ui, std::string asset_dir)
    : ui_(ui), asset_dir_(std::move(asset_dir)) {}

SceneManager::~SceneManager() { UnloadScene(); }

void SceneManager::Register(std::string name, Factory factory, bool has_layout) {
  std::string layout = has_layout ? "layouts/" + name + ".json" : std::string();
  registry_[std::move(name)] = Entry{std::move(factory), std::move(layout)};
}

void SceneManager::RegisterWithLayout(std::string name, std::string layout_file, Factory factory) {
  registry_[std::move(name)] = Entry{std::move(factory), std::move(layout_file)};
}

bool SceneManager::IsRegistered(std::string_view name) const {
  return registry_.find(name) != registry_.end();
}

void SceneManager::LoadScene(std::string_view name) {
  pending_ = std::string(name);
  if (load_posted_) return;
  load_posted_ = true;
  ui_.Loop().Post(
      [this] {
        load_posted_ = false;
        std::string wanted = std::move(pending_);
        pending_.clear();
        SwitchTo(wanted);
      },
      owner_.Ref());
}

void SceneManager::UnloadScene() {
  if (!current_) return;
  if (SceneController* c = current_->Controller()) {
    DeferSwitches inside_close(*this);
    c->Close();
    // End the tasks while the controller is whole: their locals may still use it.
    c->Tasks().CancelAll();
  }
  current_.reset();
  ui_.Input().Reset();
}

std::optional<std::string> SceneManager::LoadSceneNow(std::string_view name) {
  if (defer_depth_ > 0 || ui_.Loop().Dispatching()) {
    // Asked from a controller's Open or Close, a tap, a timed task or any loop
    // callback: destroying that controller now would pull it out from under the
    // running code, so switch at the next safe point.
    LoadScene(name);
    return std::nullopt;
  }
  return SwitchTo(name);
}

std::optional<std::string> SceneManager::SwitchTo(std::string_view name) {
  auto it = registry_.find(name);
  if (it == registry_.end()) {
    last_error_ = "no scene named \"" + std::string(name) + "\"";
    platform::Log::Error(last_error_);
    return last_error_;
  }
  // Build the new tree first: a broken layout must not cost the player the current screen.
  std::unique_ptr<Node> root;
  if (!it->second.layout_file.empty()) {
    LayoutLoader loader(ui_.Pictures());
    const std::string& file = it->second.layout_file;
    const std::string path = file.front() == '/' ? file : asset_dir_ + "/" + file;
    LayoutResult r = loader.LoadFile(path, name);
    if (!r.root) {
      last_error_ = "scene " + std::string(name) + " not started: " + r.error;
      platform::Log::Error(last_error_);
      return last_error_;
    }
    root = std::move(r.root);
  } else {
    root = MakeScreenRoot(std::string(name));
  }
  UnloadScene();
  last_error_.clear();
  current_ = std::make_unique<Scene>(std::string(name), std::move(root));
  if (it->second.factory) {
    current_->controller_ = it->second.factory();
    if (current_->controller_) current_->controller_->Attach(&ui_, current_.get());
  }
  platform::Log::Info("scene " + std::string(name) + " opened");
  if (SceneController* c = current_->Controller()) {
    DeferSwitches inside_open(*this);
    c->Open();
  }
  return std::nullopt;
}

}  // namespace ui
