/*
 * Loads the banner list and then its pictures, one at a time, in a coroutine that hands over its
 * result once. A failed list request or an empty list ends with an empty result, while a bad entry
 * is skipped and the rest go on.
 */
#include "home/banner.h"

#include <span>

#include "backend/backend_client.h"
#include "platform/address_opener.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/ui/picture.h"

namespace home {

using platform::Log;

// `services` and `tasks` are references used again after each wait, so both must outlive the task.
platform::Task GetBanner(const start::ScreenServices& services, platform::TaskScope& tasks,
                         std::function<void(std::vector<Banner>)> done) {
  std::vector<Banner> banners;
  std::optional<backend::BackendAnswer> a = co_await services.backend->Post(
      "api/player/banners", services.backend->PlayerForm(), tasks.Ref());
  if (!a || !a->ok || !a->json) {
    Log::Warning("banners: the list could not be loaded");
    done({});
    co_return;
  }
  Log::Info("banners: " + std::to_string(a->text.size()) + " bytes");
  const platform::Json* list = platform::FindArray(*a->json, "banners");
  if (list == nullptr || list->empty()) {
    Log::Info("No banners available");
    done({});
    co_return;
  }
  for (const platform::Json& entry : *list) {
    // The limit counts banners kept, not entries read, so skipped entries do not use up places.
    if (banners.size() == kMaxBanners) break;
    const std::string url = platform::ReadTextOr(entry, "url", "");
    if (!platform::IsWebAddress(url)) {
      Log::Warning("banners: an entry without a picture address was left out");
      continue;
    }
    std::optional<platform::HttpResponse> r =
        co_await services.backend->Http().Fetch(platform::HttpRequest::Picture(url), tasks.Ref());
    // The size is checked before decoding, so an oversized body does not reach the decoder. A body
    // of exactly kMaxBannerBytes passes.
    if (!r || r->Failed() || r->body.size() > kMaxBannerBytes) {
      Log::Warning("banners: a picture could not be downloaded");
      continue;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r->body.data());
    std::shared_ptr<ui::Picture> pic =
        ui::Picture::FromBytes(std::span<const std::uint8_t>(bytes, r->body.size()));
    if (!pic) {
      Log::Warning("banners: a picture could not be decoded");
      continue;
    }
    std::string target = platform::ReadTextOr(entry, "target_url", "");
    // A bad target costs the banner its tap, not its place in the list.
    if (!platform::IsWebAddress(target)) target.clear();
    banners.push_back(Banner{"", std::move(target), std::move(pic)});
  }
  done(std::move(banners));
}

}  // namespace home
