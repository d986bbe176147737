/*
 * Builds the configuration from loaded settings and keeps the stake list in step with its prizes.
 * The constructors copy the three addresses out of the settings, ReplaceBidValues checks a whole
 * new list before it changes anything, and FirstPrize looks prizes up by stake index.
 */
#include "core/static_strings.h"

#include <utility>

namespace core {

StaticStrings::StaticStrings()
    : StaticStrings(platform::Settings::Load(
          {}, [](std::string_view) { return std::optional<std::string>(); })) {}

StaticStrings::StaticStrings(const platform::Settings& s)
    : settings(s), baseURL(s.base_url), paymentURl(s.payment_url), ShareApkLink(s.share_apk_link) {}

StaticStrings& StaticStrings::Instance() {
  static StaticStrings instance(platform::Settings::FromEnvironment());
  return instance;
}

bool StaticStrings::ReplaceBidValues(std::vector<Rupees> values, std::vector<TablePrize> prizes) {
  if (values.empty() || values.size() > kMaxBidValues) return false;
  for (Rupees v : values) {
    if (v <= 0) return false;
  }
  // After a replacement bidPrizes is either empty or as long as bidValues: 5 stakes with 4 prizes
  // keep no prizes, and FirstPrize then answers 0.
  if (prizes.size() != values.size()) prizes.clear();
  bidValues = std::move(values);
  bidPrizes = std::move(prizes);
  return true;
}

Rupees StaticStrings::FirstPrize(std::size_t index, bool fourSeats) const {
  if (index >= bidPrizes.size()) return 0;
  return fourSeats ? bidPrizes[index].four : bidPrizes[index].two;
}

std::string StaticStrings::StoreLink() {
  return "market://details?id=" + std::string(AndroidPackageName);
}

std::string StaticStrings::ScreenShotShareText() const {
  return std::string(ShareScreenShotText) + " " + baseURL + std::string(AndroidPackageName);
}

}  // namespace core
