/*
 * Turns pictures into size-limited PNG data and into round avatars. Pictures from a file or from
 * memory meet in one shared step that scales them, encodes them and decodes the result again for
 * display. The avatar path crops, scales and masks before making the same trip through PNG.
 * Nothing is kept between calls, but scaling changes the blend mode of the source picture's
 * surface. Failures come back as empty results, with the temporary surfaces freed on the way out.
 */
#include "platform/ui/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>

namespace ui {

namespace {

// Picture files larger than this are not read at all: nothing a player picks is that big.
constexpr std::streamoff kMaxFileBytes = 32 << 20;

// Accepts a null picture, so both callers can pass a decoding result straight in. With max_side
// 1024, a 4000x3000 picture becomes 1024x768, while an 800x600 one keeps its size.
std::optional<PreparedPicture> Prepare(std::shared_ptr<Picture> full, int max_side) {
  if (!full || full->Width() <= 0 || full->Height() <= 0 || max_side <= 0) return std::nullopt;
  const int longest = std::max(full->Width(), full->Height());
  int w = full->Width();
  int h = full->Height();
  if (longest > max_side) {
    // Multiplying before dividing keeps the proportion in whole numbers. The floor of 1 matters
    // for thin pictures: 5000x2 limited to 1000 would otherwise get height 0.
    w = std::max(1, static_cast<int>(static_cast<long>(w) * max_side / longest));
    h = std::max(1, static_cast<int>(static_cast<long>(h) * max_side / longest));
  }
  SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (scaled == nullptr) return std::nullopt;
  // Without this the blit could blend the source onto the new, fully transparent surface instead
  // of copying its colour and alpha unchanged.
  SDL_SetSurfaceBlendMode(full->Surface(), SDL_BLENDMODE_NONE);
  SDL_Rect to{0, 0, w, h};
  if (SDL_BlitScaled(full->Surface(), nullptr, scaled, &to) != 0) {
    SDL_FreeSurface(scaled);
    return std::nullopt;
  }
  PreparedPicture prepared;
  // Through PNG bytes, so what is shown is exactly what is sent.
  std::vector<std::uint8_t> buffer(static_cast<size_t>(w) * h * 4 + (64 << 10));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const bool saved = rw != nullptr && IMG_SavePNG_RW(scaled, rw, 0) == 0;
  // The 0 passed to the encoder leaves the stream open, so its position gives the number of bytes
  // written. It must be read before the close.
  const Sint64 size = saved ? SDL_RWtell(rw) : 0;
  if (rw != nullptr) SDL_RWclose(rw);
  SDL_FreeSurface(scaled);
  if (!saved || size <= 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(size));
  // Decoding has to come before the move below, which takes the bytes out of the buffer.
  prepared.picture = Picture::FromBytes(buffer);
  if (!prepared.picture) return std::nullopt;
  prepared.png = std::move(buffer);
  return prepared;
}

}  // namespace

std::optional<PreparedPicture> PreparePictureFile(const std::string& path, int max_side) {
  // Opening at the end makes tellg the file size, so the limit is checked without reading the
  // contents. A file of exactly 33554432 bytes still passes. FromFile then opens the path itself.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() > kMaxFileBytes) return std::nullopt;
  return Prepare(Picture::FromFile(path), max_side);
}

std::optional<PreparedPicture> PreparePictureBytes(std::span<const std::uint8_t> bytes,
                                                   int max_side) {
  return Prepare(Picture::FromBytes(bytes), max_side);
}

std::shared_ptr<Picture> RoundAvatar(const Picture& picture, int max_side) {
  const int w = picture.Width();
  const int h = picture.Height();
  if (picture.Surface() == nullptr || w <= 0 || h <= 0 || max_side <= 0) return nullptr;
  const int square = std::min(w, h);
  // A 300x200 picture with max_side 128 gives square 200 and side 128; the crop below then starts
  // at x 50, y 0.
  const int side = std::min(square, max_side);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
  if (out == nullptr) return nullptr;
  SDL_SetSurfaceBlendMode(picture.Surface(), SDL_BLENDMODE_NONE);
  SDL_Rect from{(w - square) / 2, (h - square) / 2, square, square};
  SDL_Rect to{0, 0, side, side};
  // The lock comes after the blit because a locked surface cannot be blitted to, and it must be
  // held before the pixels are touched directly.
  if (SDL_BlitScaled(picture.Surface(), &from, out, &to) != 0 || SDL_LockSurface(out) != 0) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  // Alpha falls off over one pixel at the rim, so the edge is smooth at any scale.
  const float r = static_cast<float>(side) / 2.0f;
  for (int y = 0; y < side; ++y) {
    // Rows are stepped by pitch, since a surface may pad them beyond side * 4 bytes.
    auto* row =
        static_cast<std::uint8_t*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch;
    for (int x = 0; x < side; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - r;
      const float dy = static_cast<float>(y) + 0.5f - r;
      // Distance is taken from the pixel's centre. With side 4, r is 2: the corner pixel lies 2.12
      // away and gets cover 0.38, while pixel (1,1) lies 0.71 away and is clamped to 1.
      const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      std::uint8_t& alpha = row[x * 4 + 3];  // RGBA32: alpha last in memory
      // Scaling the existing alpha, rather than replacing it, keeps transparent parts of the
      // source transparent inside the circle. An opaque corner pixel from the case above ends at
      // 97.
      alpha = static_cast<std::uint8_t>(static_cast<float>(alpha) * cover + 0.5f);
    }
  }
  SDL_UnlockSurface(out);
  std::vector<std::uint8_t> buffer(static_cast<size_t>(side) * side * 4 + (64 << 10));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const bool saved = rw != nullptr && IMG_SavePNG_RW(out, rw, 0) == 0;
  const Sint64 size = saved ? SDL_RWtell(rw) : 0;
  if (rw != nullptr) SDL_RWclose(rw);
  SDL_FreeSurface(out);
  if (!saved || size <= 0) return nullptr;
  buffer.resize(static_cast<size_t>(size));
  return Picture::FromBytes(buffer);
}

// Encodes at the picture's own size, with no scaling. The surface still belongs to the picture, so
// unlike the functions above this one must not free it.
std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  std::vector<std::uint8_t> buffer(static_cast<size_t>(picture.Width()) * picture.Height() * 4 +
                                   (64 << 10));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const bool saved = rw != nullptr && IMG_SavePNG_RW(picture.Surface(), rw, 0) == 0;
  const Sint64 size = saved ? SDL_RWtell(rw) : 0;
  if (rw != nullptr) SDL_RWclose(rw);
  if (!saved || size <= 0) return {};
  buffer.resize(static_cast<size_t>(size));
  return buffer;
}

}  // namespace ui
