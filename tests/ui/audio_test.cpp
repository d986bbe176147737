// Sound: every sound the screens ask for is synthesized; with no device the
// app stays silent instead of failing; muting and volume; vibration is logged.
#include "platform/ui/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/ui/sound_synth.h"

namespace ui {
namespace {

// Checks each name against bounds rather than stored samples, so a sound can be retuned without
// changing the test, as long as it stays within them.
TEST(SoundSynthTest, EverySoundIsAudibleShortAndTheSameEachTime) {
  for (const char* name : {"dice", "step", "capture", "home", "turn", "warning", "win", "tap",
                           "lose", "left", "opponent_turn"}) {
    auto a = SynthesizeSound(name, 22050);
    ASSERT_TRUE(a.has_value()) << name;
    ASSERT_FALSE(a->empty()) << name;
    // The rate is 22,050 samples a second, so twice that is two seconds.
    EXPECT_LE(a->size(), 22050u * 2) << name << " lasts over two seconds";
    // Finds the sample of largest magnitude, so a deep negative swing counts as loud. std::abs
    // works on int here, so even -32768 has a valid magnitude.
    const auto peak = *std::max_element(a->begin(), a->end(), [](std::int16_t x, std::int16_t y) {
      return std::abs(x) < std::abs(y);
    });
    EXPECT_GT(std::abs(peak), 3000) << name << " is too quiet";
    EXPECT_EQ(*a, *SynthesizeSound(name, 22050)) << name;
  }
  EXPECT_FALSE(SynthesizeSound("kazoo", 22050).has_value());
  // A known name still gives no sound at a rate as low as 100.
  EXPECT_FALSE(SynthesizeSound("dice", 100).has_value());
}

TEST(AudioTest, SilentAudioStillRecordsWhatWasAsked) {
  Audio audio(false);
  EXPECT_FALSE(audio.HasDevice());
  audio.Play("dice");
  audio.SetMuted(true);
  audio.Play("step");
  audio.PlayMusic("music");
  audio.StopMusic();
  // The list holds requests, not what was heard: "step" is there although muted. Music gets a
  // "music:" prefix, and stopping it adds nothing.
  EXPECT_EQ(audio.Played(), (std::vector<std::string>{"dice", "step", "music:music"}));
}

TEST(AudioTest, UnknownSoundIsAWarningNotAFailure) {
  Audio audio(false);
  platform::ScopedLogCapture log;
  audio.Play("kazoo");
  EXPECT_TRUE(log.Contains("kazoo"));
  EXPECT_TRUE(audio.Played().empty());
}

TEST(AudioTest, NoSoundDeviceMeansSilence) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before != nullptr ? before : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  {
    platform::ScopedLogCapture log;
    // The inner block destroys this object before the environment variable is put back.
    Audio audio(true);
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_TRUE(log.Contains("silent"));
    audio.Play("win");
    EXPECT_EQ(audio.Played().size(), 1u);
  }
  // An unset variable is removed again rather than set to empty, so later tests see what was there
  // before.
  if (before != nullptr) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

TEST(AudioTest, DummyDevicePlaysAndTakesVolume) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio audio(true);
  if (!audio.HasDevice()) GTEST_SKIP() << "no dummy audio driver in this SDL";
  audio.Play("dice");
  audio.PlayMusic("music");
  // Volume is clamped to the range 0 to 1: 1.7 becomes 1 and -1 becomes 0.
  audio.SetMasterVolume(1.7f);
  EXPECT_EQ(audio.MasterVolume(), 1.0f);
  audio.SetMasterVolume(-1.0f);
  EXPECT_EQ(audio.MasterVolume(), 0.0f);
  audio.SetMuted(true);
  audio.Play("step");
  // The three are "dice", the music and the muted "step"; volume changes are not recorded.
  EXPECT_EQ(audio.Played().size(), 3u);
}

TEST(AudioTest, VibrationIsLogged) {
  Audio audio(false);
  platform::ScopedLogCapture log;
  audio.Vibrate(platform::Seconds(0.2));
  EXPECT_TRUE(log.Contains("vibrate 200 ms"));
}

}  // namespace
}  // namespace ui
