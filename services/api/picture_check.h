// Profile pictures as the backend takes them: the bytes say what they are (PNG or JPEG, never
// the file name or the claimed type), at most kMaxPictureBytes, at most kMaxPictureSide pixels
// each way, read from the header before anything is decoded (a small file cannot claim a huge
// picture), decoded in full, and re-encoded as a baseline JPEG. Only that JPEG is ever stored
// or served, so nothing an uploader hid in the file (metadata, trailing bytes, a crafted
// stream) reaches another player.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace api {

inline constexpr std::size_t kMaxPictureBytes = 1u << 20;
inline constexpr int kMaxPictureSide = 1024;

struct CheckedPicture {
  std::string error;  // empty when the picture is sound; else what is wrong, for the uploader
  std::string jpeg;   // the re-encoded picture
  int width = 0;
  int height = 0;
  bool ok() const { return error.empty(); }
};

CheckedPicture CheckPicture(std::string_view bytes);

}  // namespace api
