// A decoded picture (PNG from a file or from bytes) kept in memory.
//
// Pictures are shared: a node holds a shared_ptr, the display makes a
// texture of it when it first draws it and drops that texture once the
// picture is gone. Decoding failures come back as nullptr; the picture
// store decides whether that is an error or a placeholder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct SDL_Surface;

namespace ui {

class Picture {
 public:
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // nullptr when the file is missing or is not a picture.
  static std::shared_ptr<Picture> FromFile(const std::string& path);
  // nullptr when the bytes are not a picture.
  static std::shared_ptr<Picture> FromBytes(std::span<const std::uint8_t> bytes);
  // A grey box with a cross, shown where a downloaded picture failed.
  static std::shared_ptr<Picture> MakePlaceholder(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsPlaceholder() const { return placeholder_; }
  std::uint64_t Id() const { return id_; }  // unique for the process; keys texture caches
  SDL_Surface* Surface() const { return surface_; }

 private:
  explicit Picture(SDL_Surface* surface, bool placeholder);

  SDL_Surface* surface_;  // RGBA32, owned
  int width_ = 0;
  int height_ = 0;
  bool placeholder_ = false;
  std::uint64_t id_ = 0;
};

}  // namespace ui
