/*
 * Builds the two profile controllers over one editor panel and binds the buttons to them. A
 * picture request goes from a button to the editor controller and its picker; for the gallery it
 * comes back through ShowPicker, which lists the names and hands the choice to the picker's Done
 * callback. When the layout has no editor panel, panel_ points at the root itself, and comparing
 * the two is how the methods detect that case. The controllers keep references to the panel and
 * pointers to the pickers, so these must outlive them.
 */
#include "profile/profile_screens.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "platform/ui/node.h"

namespace profile {

namespace {

// Falls back to the root so that the controllers have a node to work on even without an editor
// panel.
ui::Node& PanelOf(ui::Node& root) {
  ui::Node* panel = root.FindNode("EditProfilePanel");
  return panel != nullptr ? *panel : root;
}

}  // namespace

// An LB_PICTURES that is set but empty counts as unset. With no HOME either, the result is
// "./Pictures".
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
  // The controllers are made in the body, once panel_ and both pickers exist. The pickers are
  // declared before edit_, so they are destroyed after the controller that points at them.
  info_ = std::make_unique<PlayerInfoController>(services_, *panel_, std::move(switchUser));
  edit_ = std::make_unique<EditProfileController>(services_, *panel_, &scenes,
                                                  strings.baseURL + "pics/", &camera_, &gallery_);
  gallery_.chooseOnScreen = [this](const std::vector<std::string>& names,
                                   platform::FolderImagePicker::Done done) {
    ShowPicker(names, std::move(done));
  };
  // The bank state follows the details the menu keeps loading, while the editor is up.
  services_.backend->Http().Loop().OnFrame(
      [this](platform::Duration) {
        // The first test matters when panel_ is the root: a visible root does not mean that an
        // editor is open.
        if (panel_ != &root_ && panel_->visible) info_->ShowBankStatus();
      },
      panel_->Ref());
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
  // Without an editor panel there is nothing to open, and the root must not be treated as one.
  if (panel_ == &root_) return;
  panel_->visible = true;
  info_->Shown();
  // The picture already in memory goes up before the load below starts; when there is none the
  // node keeps what it has.
  if (ui::Node* pic = panel_->FindNode("Pro_Pic"); pic != nullptr && services_.gameState->avatarMy)
    pic->picture = services_.gameState->avatarMy;
  edit_->LoadImageProfile();
}

void ProfileScreens::ShowPicker(const std::vector<std::string>& names,
                                platform::FolderImagePicker::Done done) {
  constexpr std::size_t kShown = 8;
  ui::Node* old = panel_->FindNode("PickerPanel");
  // Two lists under one name would make the lookup in `finish` ambiguous, so an earlier one goes
  // first.
  if (old != nullptr) old->Parent()->DestroyChild(old);
  if (panel_ == &root_) {
    // Answers as a cancel does, so that the picker is not left without a reply.
    done(std::nullopt);
    return;
  }
  ui::Node& picker = panel_->Add("PickerPanel", ui::NodeType::kPanel);
  picker.position = {60, 200};
  // Each row takes 86 and the title and cancel button share 200. Three names give 458: the rows
  // start at 96, y ends at 354, and the cancel button spans 362 to 432.
  picker.size = {600, 200.0f + 86.0f * static_cast<float>(std::min(names.size(), kShown))};
  picker.color = {0x14, 0x21, 0x3D, 0xFF};
  picker.corner_radius = 28;
  picker.order = 20;
  ui::Node& title = picker.Add("PickerTitle", ui::NodeType::kText);
  title.text =
      names.empty() ? "No PNG or JPEG pictures in " + PictureFolder() : "Select a PNG image";
  title.position = {30, 20};
  title.size = {540, 60};
  title.text_style.bold = true;
  title.text_style.ellipsize = true;
  title.text_style.align = ui::HAlign::kCenter;
  // Each button holds its own copy of `finish`, but they share this one Done, so using it up
  // through one button uses it up for the others.
  auto shared = std::make_shared<platform::FolderImagePicker::Done>(std::move(done));
  auto finish = [this, shared](std::optional<std::string> name) {
    // The list goes on the next frame: this tap's handler belongs to one of its buttons.
    services_.backend->Http().Loop().Post(
        [this] {
          // Looked up again when the post runs, because the list may already be gone by then.
          if (ui::Node* p = panel_->FindNode("PickerPanel")) p->Parent()->DestroyChild(p);
        },
        panel_->Ref());
    if (*shared) (*shared)(std::move(name));
    *shared = nullptr;
  };
  float y = 96;
  // Names after the eighth are not listed, which matches the height worked out above.
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i, y += 86) {
    ui::Node& b = picker.Add("PickerItem" + std::to_string(i), ui::NodeType::kButton);
    b.text = names[i];
    b.position = {30, y};
    b.size = {540, 72};
    b.color = {0xEE, 0xF2, 0xF8, 0xFF};
    b.corner_radius = 16;
    b.text_style.color = {0x14, 0x21, 0x3D, 0xFF};
    b.text_style.ellipsize = true;
    b.text_style.align = ui::HAlign::kCenter;
    // The name is copied into the handler, since `names` is a reference that need not last until
    // the tap.
    b.on_tap = [finish, name = names[i]] { finish(name); };
  }
  ui::Node& cancel = picker.Add("PickerCancel", ui::NodeType::kButton);
  cancel.text = "Cancel";
  cancel.position = {180, y + 8};
  cancel.size = {240, 70};
  cancel.color = {0xC9, 0xD6, 0xEA, 0xFF};
  cancel.corner_radius = 35;
  cancel.text_style.color = {0x14, 0x21, 0x3D, 0xFF};
  cancel.text_style.bold = true;
  cancel.text_style.align = ui::HAlign::kCenter;
  cancel.on_tap = [finish] { finish(std::nullopt); };
}

// Searches from the root, so controls outside the editor panel can be bound too. A missing control
// is skipped.
void ProfileScreens::Tap(const char* node, std::function<void()> action) {
  if (ui::Node* n = root_.FindNode(node)) n->on_tap = std::move(action);
}

}  // namespace profile
