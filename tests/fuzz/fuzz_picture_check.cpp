// Fuzzes the backend's picture check with any bytes as an upload: nothing may crash, hang,
// leak or take more than the limits allow, and whatever passes must be a JPEG within them
// that passes the check again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const api::CheckedPicture picture =
      api::CheckPicture(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!picture.ok()) return 0;
  if (picture.width < 1 || picture.height < 1 || picture.width > api::kMaxPictureSide ||
      picture.height > api::kMaxPictureSide || picture.jpeg.size() < 3 ||
      static_cast<unsigned char>(picture.jpeg[0]) != 0xFF) {
    std::abort();
  }
  const api::CheckedPicture again = api::CheckPicture(picture.jpeg);
  if (!again.ok() || again.width != picture.width || again.height != picture.height) std::abort();
  return 0;
}
