// Picture lookup by name with a path check, and the download fallback.
#include "platform/ui/picture_store.h"

#include "platform/log.h"

namespace ui {
namespace {

// Names are plain file names, optionally in subfolders; nothing that climbs out.
bool IsSafeName(std::string_view name) {
  // The caller puts the name behind the art folder, so an absolute path is refused; backslashes
  // are refused because Windows treats them as separators.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // `<=` lets a trailing slash be caught: for "a/" start reaches 2, the size, and the empty last
  // part is rejected. For "a/b" it reaches 4 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

PictureStore::PictureStore(std::string art_dir) : art_dir_(std::move(art_dir)) {}

std::string PictureStore::PathOf(std::string_view name) const {
  return art_dir_ + "/" + std::string(name) + ".png";
}

std::shared_ptr<Picture> PictureStore::Find(std::string_view name) {
  auto it = cache_.find(std::string(name));
  // The cache is consulted before the name check, so pictures registered through `Add` are found
  // under any name.
  if (it != cache_.end()) return it->second;
  if (!IsSafeName(name)) return nullptr;
  std::shared_ptr<Picture> p = Picture::FromFile(PathOf(name));
  // Failures are not cached, so a missing file is tried again on the next call.
  if (p) cache_.emplace(std::string(name), p);
  return p;
}

void PictureStore::Add(std::string name, std::shared_ptr<Picture> picture) {
  // Replaces an existing entry; holders of the earlier picture keep it alive through their own
  // shared_ptr.
  cache_[std::move(name)] = std::move(picture);
}

std::shared_ptr<Picture> PictureStore::FromDownload(std::span<const std::uint8_t> bytes,
                                                    std::string_view what) {
  std::shared_ptr<Picture> p = Picture::FromBytes(bytes);
  if (p) return p;
  platform::Log::Error("picture " + std::string(what) + ": " +
                       (bytes.empty() ? "no data" : "not a picture") + ", showing a placeholder");
  return Picture::MakePlaceholder(128, 128);
}

}  // namespace ui
