// SDL2_mixer behind the Audio interface; silence when there is no device.
#include "platform/ui/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui/sound_synth.h"

namespace ui {

// Plays synthesized sounds through SDL_mixer and records each accepted play request first, so the
// record is the same with or without a device. Play and PlayMusic both go through FindClip, which
// builds a clip once at the device's rate and layout and caches it. A clip's chunk only points
// into its samples, so the two live and die together, and no clip may outlast the open mixer.
// Volume and mute meet in ApplyVolume, which sets the master volume.
struct Audio::Clip {
  std::string name;
  std::vector<std::int16_t> samples;  // must outlive the chunk
  Mix_Chunk* chunk = nullptr;
  ~Clip() {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
  }
};

namespace {
constexpr int kMusicChannel = 0;  // reserved so effects never cut the music
}

Audio::Audio(bool open_device) {
  if (!open_device) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    platform::Log::Warning(std::string("no audio, running silent: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(rate_, AUDIO_S16SYS, 1, 1024) != 0) {
    platform::Log::Warning(std::string("no audio device, running silent: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The mixer may have opened with other values than asked for; clips are synthesized at the rate
  // read back here, otherwise they would play at the wrong pitch.
  int freq = rate_;
  Uint16 format = 0;
  int channels = 1;
  Mix_QuerySpec(&freq, &format, &channels);
  rate_ = freq;
  Mix_AllocateChannels(16);
  // Keeps channel 0 out of the pool that Mix_PlayChannel(-1) picks from.
  Mix_ReserveChannels(1);
  device_open_ = true;
  device_format_ = format;
  device_channels_ = channels;
  ApplyVolume();
}

// Synthesized on first use, so start-up does not wait for sounds nobody played yet.
Audio::Clip* Audio::FindClip(std::string_view name) {
  for (auto& c : clips_) {
    if (c->name == name) return c.get();
  }
  auto clip = std::make_unique<Clip>();
  clip->name = std::string(name);
  std::optional<std::vector<std::int16_t>> mono = SynthesizeSound(name, rate_);
  if (!mono) return nullptr;
  // The mixer may have opened in another layout; convert to what it plays.
  if (device_channels_ == 1 && device_format_ == AUDIO_S16SYS) {
    clip->samples = std::move(*mono);
  } else {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, rate_, device_format_,
                          static_cast<Uint8>(device_channels_), rate_) < 0) {
      return nullptr;
    }
    const std::size_t in_bytes = mono->size() * sizeof(std::int16_t);
    // Conversion works in place, so the buffer must hold the largest intermediate size: 1000 mono
    // samples are 2000 bytes, and with len_mult 2 this gives (4000 + 1) / 2 + 1 = 2001 elements.
    std::vector<std::int16_t> buf(
        (in_bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)) + 1) / 2 + 1);
    std::copy(mono->begin(), mono->end(), buf.begin());
    cvt.buf = reinterpret_cast<Uint8*>(buf.data());
    cvt.len = static_cast<int>(in_bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    buf.resize((static_cast<std::size_t>(cvt.len_cvt) + 1) / 2);
    clip->samples = std::move(buf);
  }
  clip->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples.data()),
                                  static_cast<Uint32>(clip->samples.size() * sizeof(std::int16_t)));
  clips_.push_back(std::move(clip));
  return clips_.back().get();
}

Audio::~Audio() {
  if (!device_open_) return;
  // Playback stops before the samples go away, and chunks are freed while the mixer is still open.
  Mix_HaltChannel(-1);
  clips_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Play(std::string_view name) {
  const auto& names = SoundNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    platform::Log::Warning("unknown sound \"" + std::string(name) + "\"");
    return;
  }
  played_.emplace_back(name);
  // A muted effect is not started at all, while music starts at volume zero so that unmuting makes
  // it audible.
  if (!device_open_ || muted_) return;
  if (Clip* c = FindClip(name); c != nullptr && c->chunk != nullptr)
    Mix_PlayChannel(-1, c->chunk, 0);
}

void Audio::PlayMusic(std::string_view name) {
  played_.emplace_back(std::string("music:") + std::string(name));
  if (!device_open_) return;
  if (Clip* c = FindClip(name); c != nullptr && c->chunk != nullptr) {
    Mix_PlayChannel(kMusicChannel, c->chunk, -1);
    ApplyVolume();
  }
}

void Audio::StopMusic() {
  if (device_open_) Mix_HaltChannel(kMusicChannel);
}

void Audio::SetMasterVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume();
}

void Audio::SetMuted(bool muted) {
  muted_ = muted;
  ApplyVolume();
}

void Audio::ApplyVolume() {
  if (!device_open_) return;
  // A volume of 0.3 gives 0.3 * 128 = 38.4, rounded to 38.
  const int v = muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME));
  Mix_MasterVolume(v);
}

void Audio::Vibrate(platform::Duration length) {
  played_.emplace_back("vibrate");
  platform::Log::Info("vibrate " + std::to_string(length.count() / 1000) + " ms");
}

}  // namespace ui
