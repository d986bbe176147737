#include "profile/profile_screens.h"

#include <cstdlib>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "platform/ui/node.h"

namespace profile {

namespace {

ui::Node& PanelOf(ui::Node& root) {
  ui::Node* panel = root.FindNode("EditProfilePanel");
  return panel != nullptr ? *panel : root;
}

}  // namespace

std::string ProfileScreens::PictureFolder() {
  if (const char* dir = std::getenv("LB_PICTURES"); dir != nullptr && *dir != '\0') return dir;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/Pictures";
}

ProfileScreens::ProfileScreens(start::ScreenServices services, ui::Node& root,
                               ui::SceneManager& scenes, std::function<void()> switchUser)
    : services_(std::move(services)),
      root_(root),
      panel_(&PanelOf(root)),
      camera_(services_.backend->Http().Loop(), PictureFolder(),
              platform::FolderImagePicker::Mode::kCamera),
      gallery_(services_.backend->Http().Loop(), PictureFolder(),
               platform::FolderImagePicker::Mode::kGallery) {
  const core::StaticStrings& strings =
      services_.strings != nullptr ? *services_.strings : core::StaticStrings::Instance();
  info_ = std::make_unique<PlayerInfoController>(services_, *panel_, std::move(switchUser));
  edit_ = std::make_unique<EditProfileController>(services_, *panel_, &scenes,
                                                  strings.baseURL + "pics/", &camera_, &gallery_);
  Tap("EditProfileButton", [this] { OpenEditor(); });
  Tap("EditProfileClose", [this] { panel_->visible = false; });
  Tap("UpdateProfileButton", [this] { info_->UpdateProfile(); });
  Tap("CameraButton", [this] { edit_->GetPictureFromCamera(); });
  Tap("GalleryButton", [this] { edit_->GetPictureFromGallery(); });
  Tap("AlertDialogClose", [this] {
    if (ui::Node* n = panel_->FindNode("AlertDialog")) n->visible = false;
  });
  Tap("DialogClose", [this] {
    if (ui::Node* n = panel_->FindNode("Dialog")) n->visible = false;
  });
}

void ProfileScreens::OpenEditor() {
  if (panel_ == &root_) return;
  panel_->visible = true;
  info_->Shown();
  if (ui::Node* pic = panel_->FindNode("Pro_Pic"); pic != nullptr && services_.gameState->avatarMy)
    pic->picture = services_.gameState->avatarMy;
  edit_->LoadImageProfile();
}

void ProfileScreens::Tap(const char* node, std::function<void()> action) {
  if (ui::Node* n = root_.FindNode(node)) n->on_tap = std::move(action);
}

}  // namespace profile
