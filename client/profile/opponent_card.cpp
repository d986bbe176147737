/*
 * Finds and downloads the picture of another player in two separate steps: FetchOpponentPhoto asks
 * the backend for the address, and DownloadOpponentPicture turns an address into an image. Both
 * check their input before any request, and report through `done` once on each path, failures
 * included.
 */
#include "profile/opponent_card.h"

#include <cstdint>
#include <span>

#include "backend/backend_client.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/ui/picture.h"

namespace profile {
namespace {

constexpr std::size_t kMaxAddressBytes = 2048;

// Digits only, 1 to 18 of them, so the value would fit a signed 64-bit integer.
bool IsPlayerId(std::string_view id) {
  if (id.empty() || id.size() > 18) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool IsPictureAddress(std::string_view url) {
  if (url.size() > kMaxAddressBytes) return false;
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;  // no host
  // Refuses spaces, line breaks and other control characters. The unsigned type matters: as signed
  // char, bytes from 0x80 up would be negative and refused too.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

platform::Task FetchOpponentPhoto(backend::BackendClient& backend, platform::OwnerRef owner,
                                  std::string id,
                                  std::function<void(std::optional<std::string>)> done) {
  // The id comes from another member's nickname: only a player id is asked about.
  if (!IsPlayerId(id)) {
    // `done` tells two cases apart: an empty string means there is no picture to show, nullopt
    // that the backend gave no usable answer.
    done(std::string());
    co_return;
  }
  platform::FormFields form = backend.PlayerForm();
  form.emplace_back("cardid", id);
  std::optional<backend::BackendAnswer> a =
      co_await backend.Post("api/player/card", std::move(form), owner);
  if (!a || !a->ok || !a->json ||
      platform::ReadTextOr(*a->json, "message", std::string_view()) != std::string_view("ok")) {
    done(std::nullopt);
    co_return;
  }
  std::string photo = platform::ReadTextOr(*a->json, "photo", std::string_view());
  // The text "null" is treated as no picture, not as a bad address to warn about.
  if (photo == "null") photo.clear();
  if (!photo.empty() && !IsPictureAddress(photo)) {
    platform::Log::Warning("room: the picture address of " + id + " is not an http(s) one");
    photo.clear();
  }
  done(std::move(photo));
}

// The address is checked again here, since a caller may pass one that did not come from
// FetchOpponentPhoto.
platform::Task DownloadOpponentPicture(backend::BackendClient& backend, platform::OwnerRef owner,
                                       std::string url, std::function<void(core::Image)> done) {
  if (!IsPictureAddress(url)) {
    done(nullptr);
    co_return;
  }
  std::optional<backend::BackendAnswer> a = co_await backend.FetchPicture(url, owner);
  // The size limit is applied before decoding, so an oversized body never reaches the decoder.
  if (!a || !a->ok || a->text.empty() || a->text.size() > kMaxOpponentPictureBytes) {
    done(nullptr);
    co_return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->text.data());
  done(ui::Picture::FromBytes(std::span(bytes, a->text.size())));
}

}  // namespace profile
