// Scenes by name: the registry and the one current scene.
//
// A scene is registered with a controller factory; its nodes come from a
// layout file: <asset dir>/layouts/<Name>.json by default, or the file given to
// RegisterWithLayout (relative to the asset dir unless absolute), or none at all
// for a screen that builds everything in code. `LoadScene` only notes the wish: the switch
// happens at a safe point, as a posted loop call, never under the caller's own
// callback. Switching closes and destroys the old controller (its tasks and
// loop calls end), then its nodes (their tweens and animations end), then
// builds and opens the new scene. A layout that fails to load leaves the
// current scene as it is and logs the message; the broken scene is not started.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/owner.h"
#include "platform/ui/scene.h"

namespace ui {

class UiRuntime;

class SceneManager {
 public:
  using Factory = std::function<std::unique_ptr<SceneController>()>;

  SceneManager(UiRuntime& ui, std::string asset_dir);
  ~SceneManager();

  // `factory` may be empty (a layout-only scene).
  void Register(std::string name, Factory factory, bool has_layout = true);
  // Same, with the layout file named: "ui/showcase.json", or an absolute path.
  void RegisterWithLayout(std::string name, std::string layout_file, Factory factory);
  bool IsRegistered(std::string_view name) const;

  // Deferred switch (see above). The last request before the safe point wins.
  void LoadScene(std::string_view name);
  // Immediate switch for start-up and tests. Returns the error message, or
  // nullopt on success. Called from a controller's Open or Close, while input is
  // handed out (a tap handler), or from any loop callback (a timed task, a delayed
  // call, a tween or animation end), it falls back to LoadScene.
  std::optional<std::string> LoadSceneNow(std::string_view name);
  // Discards the current scene (the app is quitting).
  void UnloadScene();

  Scene* Current() const { return current_.get(); }
  const std::string& LastError() const { return last_error_; }

  // While one of these lives, LoadSceneNow waits for the next safe point.
  class DeferSwitches {
   public:
    explicit DeferSwitches(SceneManager& m) : m_(m) { ++m_.defer_depth_; }
    ~DeferSwitches() { --m_.defer_depth_; }
    DeferSwitches(const DeferSwitches&) = delete;
    DeferSwitches& operator=(const DeferSwitches&) = delete;

   private:
    SceneManager& m_;
  };

 private:
  std::optional<std::string> SwitchTo(std::string_view name);

  struct Entry {
    Factory factory;
    std::string layout_file;  // empty: no layout, the controller builds the nodes
  };

  UiRuntime& ui_;
  std::string asset_dir_;
  std::map<std::string, Entry, std::less<>> registry_;
  std::unique_ptr<Scene> current_;
  std::string pending_;
  bool load_posted_ = false;
  int defer_depth_ = 0;  // > 0: inside Open/Close or a tap; switches wait for a safe point
  std::string last_error_;
  platform::Owner owner_;
};

}  // namespace ui
