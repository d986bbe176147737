/*
 * Shows the player's profile picture and replaces it with one from the camera or gallery. Loading
 * tries the picture stored under kPicName and falls back to the address under kPicUrl. A picked
 * file goes through Picked, which shrinks and encodes it, then upload_pro_image and Upload, and is
 * shown only once the backend has confirmed it. The coroutines run in tasks_, and both loading and
 * uploading end in ShowPicture, which updates the panel and the shared game state together.
 */
#include "profile/edit_profile_controller.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "platform/ui/picture_file.h"
#include "platform/ui/scene_manager.h"

namespace profile {

// tasks_ is built from services_, not from the parameter, which has been moved from by then; this
// relies on services_ being declared first. The panel is held by reference and must outlive the
// controller.
EditProfileController::EditProfileController(start::ScreenServices services, ui::Node& panel,
                                             ui::SceneManager* scenes, std::string pictureBase,
                                             platform::ImagePicker* camera,
                                             platform::ImagePicker* gallery)
    : services_(std::move(services)),
      panel_(panel),
      scenes_(scenes),
      picUrl_(std::move(pictureBase)),
      camera_(camera),
      gallery_(gallery),
      tasks_(services_.backend->Http().Loop()) {}

void EditProfileController::LoadImageProfile() { tasks_.Start(LoadStored()); }

platform::Task EditProfileController::LoadStored() {
  co_await tasks_.Wait(platform::Seconds(0.1));
  const std::string url = services_.prefs->GetString(core::pref_keys::kPicName);
  std::optional<backend::BackendAnswer> a =
      co_await services_.backend->FetchPicture(url, tasks_.Ref());
  // No answer at all ends the load here; the fallback below is only for a failed answer or bytes
  // that do not decode.
  if (!a) co_return;
  if (a->ok) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(a->text.data()), a->text.size());
    if (core::Image picture = ui::Picture::FromBytes(bytes)) {
      ShowPicture(picture);
      co_return;
    }
  }
  const std::string fallback = services_.prefs->GetString(core::pref_keys::kPicUrl);
  // Ten characters or fewer count as no address, which also covers an empty preference.
  if (fallback.size() > 10) LoadImage(fallback);
}

void EditProfileController::LoadImage(std::string imageUri) {
  tasks_.Start(Download(std::move(imageUri)));
}

platform::Task EditProfileController::Download(std::string url) {
  std::optional<backend::BackendAnswer> a =
      co_await services_.backend->FetchPicture(url, tasks_.Ref());
  if (!a) co_return;
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(a->text.data()), a->text.size());
  // The body is decoded only when the answer is ok, so a failed request and an undecodable picture
  // both end in the one error below.
  core::Image picture = a->ok ? ui::Picture::FromBytes(bytes) : nullptr;
  if (!picture) {
    platform::Log::Error("Profile picture download failed");
    co_return;
  }
  // Shown only: the backend already holds this picture as the player's.
  ShowPicture(picture);
}

// The Busy check is made here only; TakePicture called directly checks just for a missing picker.
void EditProfileController::GetPictureFromCamera() {
  if (camera_ == nullptr || camera_->Busy()) return;
  TakePicture(128);
}

void EditProfileController::GetPictureFromGallery() {
  if (gallery_ == nullptr || gallery_->Busy()) return;
  PickImage(512);
}

void EditProfileController::TakePicture(int maxSize) {
  if (camera_ == nullptr) return;
  // The callback captures `this`, so the pick is tied to the owner reference of tasks_.
  camera_->Pick(tasks_.Ref(),
                [this, maxSize](std::optional<std::string> path) { Picked(path, maxSize); });
}

void EditProfileController::PickImage(int maxSize) {
  if (gallery_ == nullptr) return;
  gallery_->Pick(tasks_.Ref(),
                 [this, maxSize](std::optional<std::string> path) { Picked(path, maxSize); });
}

// Common end of both pickers. The file is reduced to maxSize and re-encoded first, and a file that
// cannot be prepared leaves the previous picture in place.
void EditProfileController::Picked(const std::optional<std::string>& path, int maxSize) {
  if (!path) return;  // cancelled
  std::optional<ui::PreparedPicture> prepared = ui::PreparePictureFile(*path, maxSize);
  if (!prepared) {
    platform::Log::Warning("The picked file is not a picture");
    return;
  }
  // Must be set before the upload call, which refuses to run without a picture in `sprites`.
  sprites = prepared->picture;
  hello = sprites;
  upload_pro_image(std::move(prepared->png));
}

void EditProfileController::upload_pro_image(std::vector<std::uint8_t> bytes) {
  // Tested before "loading" is touched, so a refused second call does not disturb the indicator of
  // the running upload.
  if (uploading_) return;
  Show("loading", true);
  if (!sprites || bytes.empty()) {
    platform::Log::Info("OOPS, Image is empty!!!!");
    Show("loading", false);
    return;
  }
  // Set before the task starts, so a call made while Upload is suspended is turned away.
  uploading_ = true;
  tasks_.Start(Upload(std::move(bytes)));
}

platform::Task EditProfileController::Upload(std::vector<std::uint8_t> bytes) {
  // Read once, before the wait, so the file name and the stored address carry the same id: for
  // "42", "pp42.png" is sent and picUrl_ + "pp42.jpg" is stored.
  const std::string pid = services_.prefs->GetString(core::pref_keys::kPID);
  std::vector<platform::FilePart> files;
  files.push_back({"profile_img", "pp" + pid + ".png", "image/png", std::move(bytes)});
  std::optional<backend::BackendAnswer> a = co_await services_.backend->PostFiles(
      "api/player/profile/image/update", services_.backend->PlayerForm(), std::move(files),
      tasks_.Ref());
  // Cleared ahead of every return below, so a failed upload does not block the next one.
  uploading_ = false;
  if (!a) co_return;
  Show("loading", false);
  if (!a->ok || !a->json) co_return;  // logged by the backend client
  // An ok answer is not enough: only this exact notice counts as success, and a missing one reads
  // as empty and fails.
  if (platform::ReadText(*a->json, "notice").value_or("") != "Image Updated") {
    platform::Log::Info("Image update failed.");
    co_return;
  }
  ShowPicture(sprites);
  services_.prefs->SetString(core::pref_keys::kPicUrl, picUrl_ + "pp" + pid + ".jpg");
  Show("Dialog", true);
}

void EditProfileController::Logout() {
  // Wipes the whole store, including the player id and picture addresses read above, before the
  // next scene is loaded.
  services_.prefs->DeleteAll();
  if (scenes_ != nullptr) scenes_->LoadScene("Authentication");
}

// Either node may be absent from the panel; the avatar in the game state is set regardless.
void EditProfileController::ShowPicture(const core::Image& picture) {
  if (ui::Node* n = panel_.FindNode("Pro_Pic")) n->picture = picture;
  if (ui::Node* n = panel_.FindNode("ProfilePhotoPanel")) n->picture = picture;
  services_.gameState->avatarMy = picture;
}

void EditProfileController::Show(const char* node, bool shown) {
  if (ui::Node* n = panel_.FindNode(node)) n->visible = shown;
}

}  // namespace profile
