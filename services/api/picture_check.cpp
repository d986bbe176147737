#include "api/picture_check.h"

// clang-format off
#include <cstdio>  // jpeglib.h wants FILE and size_t declared first
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <vector>

namespace api {

namespace {

constexpr int kJpegQuality = 85;
// Enough for one 1024 x 1024 picture and libjpeg's own tables; a stream that wants more
// (many progressive scans kept whole) is refused instead.
constexpr long kJpegMemoryLimit = 64L << 20;

bool SideOk(unsigned long width, unsigned long height) {
  return width > 0 && height > 0 && width <= static_cast<unsigned long>(kMaxPictureSide) &&
         height <= static_cast<unsigned long>(kMaxPictureSide);
}

const char* kTooLarge = "Picture is larger than 1024 x 1024 pixels";
const char* kBroken = "Picture is damaged or incomplete";

// A failed decode leaves through longjmp back to the function that set it; a warning (such as
// a stream that ends early, which libjpeg would fill with grey) counts as a failure too.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int warnings = 0;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) ++reinterpret_cast<JpegError*>(info->err)->warnings;
}

void JpegSilent(j_common_ptr) {}

// A progressive stream may hold any number of scans, each a pass over the whole picture: past
// a few dozen it is an attack on the decoder's time, not a picture.
constexpr int kMaxJpegScans = 64;

void JpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) JpegFail(info);
}

// Decodes into RGB rows; false with `error` set when the stream is refused. Kept free of C++
// objects with destructors between setjmp and the last libjpeg call, as longjmp skips them.
bool DecodeJpeg(std::string_view bytes, std::vector<unsigned char>& rgb, int& width, int& height,
                const char*& error) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  err.mgr.output_message = JpegSilent;
  error = kBroken;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || err.warnings > 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (!SideOk(info.image_width, info.image_height)) {
    error = kTooLarge;
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  while (info.output_scanline < info.output_height) {
    unsigned char* row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const bool clean = err.warnings == 0;
  jpeg_destroy_decompress(&info);
  return clean;
}

bool DecodePng(std::string_view bytes, std::vector<unsigned char>& rgb, int& width, int& height,
               const char*& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  error = kBroken;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    png_image_free(&image);
    return false;
  }
  if (!SideOk(image.width, image.height)) {
    error = kTooLarge;
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  // See-through parts become white, as the app draws pictures on a light card.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

bool EncodeJpeg(const std::vector<unsigned char>& rgb, int width, int height, std::string& out) {
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegSilent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const unsigned char* row = rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3;
    JSAMPROW rows[1] = {const_cast<unsigned char*>(row)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return true;
}

}  // namespace

CheckedPicture CheckPicture(std::string_view bytes) {
  CheckedPicture result;
  if (bytes.size() > kMaxPictureBytes) {
    result.error = "Picture is larger than 1 MiB";
    return result;
  }
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool png = bytes.size() >= 8 && std::memcmp(b, kPng, 8) == 0;
  const bool jpeg = bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
  if (!png && !jpeg) {
    result.error = "Picture must be a PNG or JPEG image";
    return result;
  }
  std::vector<unsigned char> rgb;
  const char* error = nullptr;
  const bool decoded = png ? DecodePng(bytes, rgb, result.width, result.height, error)
                           : DecodeJpeg(bytes, rgb, result.width, result.height, error);
  if (!decoded) {
    result.error = error;
    return result;
  }
  if (!EncodeJpeg(rgb, result.width, result.height, result.jpeg)) {
    result.error = kBroken;
    result.jpeg.clear();
  }
  return result;
}

}  // namespace api
