/*
 * Loads a hidden update window into the overlay, asks the backend for the current version and
 * reveals the window when that version is newer than the installed one.
 * StaticGameVariablesController owns the popup and starts the check from Start. The answer passes
 * through a chain of early exits, so a failure at one step leaves the window hidden. The update
 * button gets its action only once a newer version is known.
 */
#include "start/app_update_popup.h"

#include "backend/backend_client.h"
#include "core/app_version.h"
#include "platform/address_opener.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_runtime.h"

namespace start {

using platform::Log;

AppUpdatePopup::AppUpdatePopup(ui::UiRuntime& ui, ScreenServices services)
    : ui_(ui), services_(std::move(services)), tasks_(ui.Loop()) {
  ui::LayoutLoader loader(ui_.Pictures());
  ui::LayoutResult r = loader.LoadFile(ui_.Options().asset_dir + "/" + kLayout, "AppUpdatePopup");
  if (!r.root) {
    // window_ stays null from here on, which the other methods test before they use it.
    Log::Error("app update window not built: " + r.error);
    return;
  }
  // Hidden before it joins the overlay, so it cannot appear ahead of the check's result.
  r.root->visible = false;
  r.root->order = 100;  // above other long-lived windows
  // The overlay takes ownership; window_ is a plain pointer that the destructor uses to remove the
  // window.
  window_ = &ui_.Overlay().AddChild(std::move(r.root));
  button = window_->FindNode("UpdateButton");
}

AppUpdatePopup::~AppUpdatePopup() {
  // The check is cancelled first, since it could otherwise resume and touch a destroyed window.
  tasks_.CancelAll();
  if (window_ != nullptr) ui_.Overlay().DestroyChild(window_);
}

bool AppUpdatePopup::Shown() const { return window_ != nullptr && window_->IsShown(); }

void AppUpdatePopup::CheckVersion() { tasks_.Start(CheckVersionTask()); }

platform::Task AppUpdatePopup::CheckVersionTask() {
  std::optional<backend::BackendAnswer> answer =
      co_await services_.backend->Get("api/check/app/version", tasks_.Ref(), backend::Auth::kNone);
  if (!answer || !answer->ok) co_return;
  Log::Info("app version answer: " + answer->text.substr(0, 512));
  if (!answer->json) co_return;
  const std::string latest =
      platform::ReadPathText(*answer->json, {"gameconfig", "app_version"}).value_or("");
  const std::string address =
      platform::ReadPathText(*answer->json, {"gameconfig", "website_url"}).value_or("");
  Log::Info("Api json node--->" + latest + "," + services_.installedVersion);
  const std::optional<int> newer = core::CompareVersions(latest, services_.installedVersion);
  if (!newer) {
    Log::Warning("app version check: \"" + latest + "\" or \"" + services_.installedVersion +
                 "\" is not a version");
    co_return;
  }
  // With "1.0" installed, "1.1" goes on to show the window, while "1.0" or "0.9" stops here.
  if (*newer <= 0 || window_ == nullptr) co_return;
  window_->visible = true;
  if (button == nullptr) co_return;
  platform::AddressOpener* opener = services_.opener;
  // Captures copies of the pointer and the address: the coroutine and its locals are gone by the
  // time the button is tapped.
  button->on_tap = [opener, address] {
    if (!platform::IsWebAddress(address)) {
      Log::Warning("app update: the download address is not an http(s) address; not opened");
      return;
    }
    if (opener != nullptr) opener->Open(address);
  };
}

StaticGameVariablesController::StaticGameVariablesController(ui::UiRuntime& ui,
                                                             const ScreenServices& services)
    : appUpdatePopup(std::make_unique<AppUpdatePopup>(ui, services)) {
  // A picture that is not found is left out, so the list holds no null entry but may be empty.
  if (core::Image avatar = ui.Pictures().Find("avatar")) avatars.push_back(std::move(avatar));
}

void StaticGameVariablesController::Start() {
  if (appUpdatePopup) appUpdatePopup->CheckVersion();
}

}  // namespace start
