/*
 * Lists the pictures in one folder and answers a pick with the full path of one of them, or with
 * none. `Pick` sets `busy_` and defers the work to a loop timer, which reads the folder afresh and
 * asks `chooseOnScreen`, else `choose`, else takes the first name. Each path clears `busy_` before
 * answering, so the answer may start another pick.
 */
#include "platform/image_picker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

bool LooksLikePicture(const std::string& head) {
  static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
  // A `head` shorter than the signature compares unequal, so short or empty files are refused
  // without a read past the end.
  const bool png = head.compare(0, kPng.size(), kPng) == 0 && head.size() >= kPng.size();
  const bool jpeg = head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
                    static_cast<unsigned char>(head[1]) == 0xD8 &&
                    static_cast<unsigned char>(head[2]) == 0xFF;
  return png || jpeg;
}

FolderImagePicker::FolderImagePicker(MainLoop& loop, std::string folder, Mode mode)
    : loop_(loop), folder_(std::move(folder)), mode_(mode) {}

std::vector<std::string> FolderImagePicker::Pictures() const {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  // A missing or unreadable folder sets `ec` and gives an empty list instead of throwing.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    // The link test is needed because `is_regular_file` follows links and would accept one to a
    // file elsewhere.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (!LooksLikePicture(head)) continue;
    found.emplace_back(it->last_write_time(ec), it->path().filename().string());
  }
  std::vector<std::string> names;
  if (mode_ == Mode::kCamera) {
    // Newest first, with equal times settled by name, so the front entry is the camera's default
    // pick.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
  } else {
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

void FolderImagePicker::Pick(OwnerRef owner, Answer answer) {
  if (busy_) return;
  busy_ = true;
  // The timer gets no owner: the loop drops timers whose owner is gone, and `busy_` would then
  // stay set for good.
  loop_.CallLater(Duration(0), [this, owner, answer = std::move(answer)] {
    const std::vector<std::string> names = Pictures();
    if (chooseOnScreen && owner.Alive()) {
      chooseOnScreen(names, [this, owner, names, answer](std::optional<std::string> name) {
        busy_ = false;
        if (!owner.Alive()) return;
        // A name that was not offered counts as a cancel, so something like "../x.png" cannot lead
        // out of the folder.
        if (name && std::find(names.begin(), names.end(), *name) == names.end()) name.reset();
        answer(name ? std::optional<std::string>((fs::path(folder_) / *name).string())
                    : std::nullopt);
      });
      return;
    }
    busy_ = false;
    if (!owner.Alive()) return;
    std::optional<std::string> name;
    if (choose) {
      name = choose(names);
      if (name && std::find(names.begin(), names.end(), *name) == names.end()) name.reset();
    } else if (!names.empty()) {
      name = names.front();
    }
    answer(name ? std::optional<std::string>((fs::path(folder_) / *name).string()) : std::nullopt);
  });
}

}  // namespace platform
