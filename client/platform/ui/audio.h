// Sound effects, a looping music track, master volume, mute, and vibration.
//
// Sounds are the synthesized clips of sound_synth.h. When no audio device can
// be opened (or the app runs headless) everything is silent and nothing fails.
// Every request is remembered in `Played()` either way, so tests can check
// which sounds a screen asked for. Vibration is a log line on this platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_loop.h"

namespace ui {

class Audio {
 public:
  // `open_device` false: silent from the start (headless).
  explicit Audio(bool open_device);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool HasDevice() const { return device_open_; }

  // Plays a named effect once. Unknown names log a warning.
  void Play(std::string_view name);
  // Loops a named clip as music until StopMusic.
  void PlayMusic(std::string_view name);
  void StopMusic();

  // 0..1, applies to everything.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return volume_; }
  // Muted: nothing is heard; requests are still remembered.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }

  // A logged stand-in; remembered in `Played()` as "vibrate".
  void Vibrate(platform::Duration length);

  const std::vector<std::string>& Played() const { return played_; }
  void ClearPlayed() { played_.clear(); }

 private:
  struct Clip;
  void ApplyVolume();
  Clip* FindClip(std::string_view name);

  bool device_open_ = false;
  float volume_ = 1.0f;
  bool muted_ = false;
  int rate_ = 44100;
  std::uint16_t device_format_ = 0;  // what the mixer opened with
  int device_channels_ = 1;
  std::vector<std::unique_ptr<Clip>> clips_;
  std::vector<std::string> played_;
};

}  // namespace ui
