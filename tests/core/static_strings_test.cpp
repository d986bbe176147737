// Configuration: addresses come from settings, the stake list is replaced
// only by a non-empty backend list, and composed texts are exact.
#include "core/static_strings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace core {
namespace {

TEST(StaticStrings, AddressesComeFromSettings) {
  platform::Settings s = platform::Settings::Load({}, [](std::string_view n) {
    return n == "LB_BASE_URL" ? std::optional<std::string>("https://api.example.test/")
                              : std::nullopt;
  });
  StaticStrings strings(s);
  EXPECT_EQ(strings.baseURL, "https://api.example.test/");
  EXPECT_EQ(strings.paymentURl, "https://api.example.test/");
  EXPECT_EQ(strings.ShareApkLink, "https://api.example.test/download");
  EXPECT_EQ(StaticStrings().baseURL, "http://127.0.0.1:8080/");
}

TEST(StaticStrings, TheAppsInstanceReadsTheEnvironment) {
  // Each test runs in a process of its own, so this is the first use of Instance().
  ASSERT_EQ(setenv("LB_BASE_URL", "http://127.0.0.1:9911/", 1), 0);
  EXPECT_EQ(StaticStrings::Instance().baseURL, "http://127.0.0.1:9911/");
  EXPECT_EQ(StaticStrings::Instance().settings.base_url, "http://127.0.0.1:9911/");
  unsetenv("LB_BASE_URL");
}

TEST(StaticStrings, StakeListIsReplacedOnlyByANonEmptyList) {
  StaticStrings strings;
  EXPECT_EQ(strings.bidValues, (std::vector<Rupees>{5, 10, 15, 20}));
  strings.ReplaceBidValues({});
  EXPECT_EQ(strings.bidValues.size(), 4u);
  strings.ReplaceBidValues({10, 50, 100});
  EXPECT_EQ(strings.bidValues, (std::vector<Rupees>{10, 50, 100}));
}

TEST(StaticStrings, ComposedTexts) {
  StaticStrings strings;
  EXPECT_EQ(StaticStrings::StoreLink(), "market://details?id=com.ludo.tarnfield");
  EXPECT_EQ(strings.ScreenShotShareText(),
            "I finished game in Ludo Brisk. It's my score :-) Join me and download Ludo Brisk: "
            "http://127.0.0.1:8080/com.ludo.tarnfield");
  EXPECT_EQ(StaticStrings::SoundsKey, StaticStrings::MusicKey);  // one stored value for both
}

}  // namespace
}  // namespace core
