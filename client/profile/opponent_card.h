// What a table shows of an opponent, from the backend: the address of the picture the
// player uploaded (the backend's card of that player id: name and picture only), and the
// picture itself, downloaded within bounds. Anything unusable counts as no picture, so
// the seat keeps its stock one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/screen_refs.h"
#include "platform/owner.h"
#include "platform/task.h"

namespace backend {
class BackendClient;
}

namespace profile {

// A picture the backend stores is at most 1 MiB as sent and smaller once re-encoded.
inline constexpr std::size_t kMaxOpponentPictureBytes = 1u << 20;

// An http(s) address without blanks or control characters, of a sane length.
bool IsPictureAddress(std::string_view url);

// The picture address of player `id`: "" when the player has none (or the address is
// not a usable one), nullopt when the card cannot be had (a failure, no such player).
platform::Task FetchOpponentPhoto(backend::BackendClient& backend, platform::OwnerRef owner,
                                  std::string id,
                                  std::function<void(std::optional<std::string>)> done);

// The picture at `url`; null when the address is unusable, the download fails, the
// answer is over kMaxOpponentPictureBytes or not a picture.
platform::Task DownloadOpponentPicture(backend::BackendClient& backend, platform::OwnerRef owner,
                                       std::string url, std::function<void(core::Image)> done);

}  // namespace profile
