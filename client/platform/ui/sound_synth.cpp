// Sound recipes. Each sound is a few notes or noise bursts with an attack/
// decay envelope, mixed and clipped to 16 bits. Deterministic: the noise comes
// from a fixed-seed generator, so a sound is the same on every run.
#include "platform/ui/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ui {
namespace {

// Turns a sound's name into samples by running a fixed recipe of notes through a mixer. Each
// recipe creates its own Mixer with the clip's length, adds notes that sum into a buffer of
// doubles, and takes the finished 16-bit samples at the end. Notes may overlap and may be added in
// any order, except that noise notes draw on one running generator, so their order changes the
// samples.
enum class Voice { kSine, kSquare, kTriangle, kNoise };

struct Note {
  double start;     // seconds
  double length;    // seconds
  double freq;      // Hz at the start
  double freq_end;  // Hz at the end (a sweep), 0 = same as freq
  double gain;      // 0..1
  Voice voice;
};

// Holds one clip while it is built. The length is fixed at construction: 0.5 s at 8000 Hz gives
// 4000 samples, all zero until notes are added.
class Mixer {
 public:
  Mixer(int rate, double seconds)
      : rate_(rate), buffer_(static_cast<std::size_t>(rate * seconds), 0.0) {}

  void Add(const Note& n) {
    const auto first = static_cast<std::size_t>(n.start * rate_);
    const auto count = static_cast<std::size_t>(n.length * rate_);
    double phase = 0.0;
    // A note that runs past the end of the clip is cut off there rather than growing the buffer.
    for (std::size_t i = 0; i < count && first + i < buffer_.size(); ++i) {
      const double t = static_cast<double>(i) / rate_;
      const double u = t / n.length;
      // The sweep is linear in time: 700 to 450 Hz passes 575 Hz halfway through.
      const double f = n.freq_end > 0.0 ? n.freq + (n.freq_end - n.freq) * u : n.freq;
      // Phase is summed sample by sample, in cycles, so a changing frequency bends the wave
      // without jumps. Dropping the whole part keeps it in 0..1, which the square and triangle
      // formulas rely on.
      phase += f / rate_;
      phase -= std::floor(phase);
      double v = 0.0;
      switch (n.voice) {
        case Voice::kSine:
          v = std::sin(2.0 * std::numbers::pi * phase);
          break;
        case Voice::kSquare:
          v = phase < 0.5 ? 0.6 : -0.6;
          break;
        case Voice::kTriangle:
          // Phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1, then it climbs back.
          v = 4.0 * std::abs(phase - 0.5) - 1.0;
          break;
        case Voice::kNoise:
          v = NextNoise();
          break;
      }
      // A 4 ms ramp from zero keeps the note from starting with a click.
      const double attack = std::min(1.0, t / 0.004);
      // Falls to a quarter at the note's midpoint and close to zero at its end, so notes need no
      // separate release.
      const double decay = std::pow(1.0 - u, 2.0);
      buffer_[first + i] += v * n.gain * attack * decay;
    }
  }

  std::vector<std::int16_t> Take() const {
    std::vector<std::int16_t> out(buffer_.size());
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      // Clamping comes before the cast because summed notes can pass 1.0, and the scaled value
      // must fit 16 bits; full scale is 30000.
      out[i] = static_cast<std::int16_t>(std::clamp(buffer_[i], -1.0, 1.0) * 30000.0);
    }
    return out;
  }

 private:
  double NextNoise() {
    // Unsigned arithmetic wraps at 32 bits, which the generator counts on. The top 24 bits are
    // then mapped to -1 up to, but not including, 1.
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }

  int rate_;
  std::vector<double> buffer_;
  std::uint32_t seed_ = 12345u;
};

}  // namespace

// These names must match the branches of SynthesizeSound by hand; a new sound needs an entry in
// both.
const std::vector<std::string_view>& SoundNames() {
  static const std::vector<std::string_view> names = {"dice", "step",    "capture",       "home",
                                                      "turn", "warning", "win",           "tap",
                                                      "lose", "left",    "opponent_turn", "music"};
  return names;
}

std::optional<std::vector<std::int16_t>> SynthesizeSound(std::string_view name, int rate) {
  // Rates under 8000 Hz give nullopt even for a known name.
  if (rate < 8000) return std::nullopt;
  if (name == "dice") {  // a rattle: short noise clicks, closer together at the end
    Mixer m(rate, 0.5);
    double t = 0.0;
    for (int i = 0; i < 9; ++i) {
      m.Add({t, 0.03, 0, 0, 0.7, Voice::kNoise});
      m.Add({t, 0.025, 900.0 + 150.0 * (i % 3), 0, 0.25, Voice::kTriangle});
      // The gap shrinks from 0.06 s to 0.032 s, so the ninth click starts at 0.368 s and ends
      // inside the clip.
      t += 0.06 - i * 0.004;
    }
    return m.Take();
  }
  if (name == "step") {  // a soft wooden tick
    Mixer m(rate, 0.08);
    m.Add({0.0, 0.07, 700, 450, 0.6, Voice::kSine});
    m.Add({0.0, 0.01, 0, 0, 0.3, Voice::kNoise});
    return m.Take();
  }
  if (name == "tap") {
    Mixer m(rate, 0.05);
    m.Add({0.0, 0.045, 1200, 900, 0.4, Voice::kSine});
    return m.Take();
  }
  if (name == "capture") {  // a falling sweep with a thud
    Mixer m(rate, 0.45);
    m.Add({0.0, 0.4, 880, 180, 0.5, Voice::kSquare});
    m.Add({0.0, 0.12, 120, 60, 0.8, Voice::kSine});
    return m.Take();
  }
  if (name == "home") {  // a rising major arpeggio
    Mixer m(rate, 0.6);
    const double f[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) m.Add({i * 0.09, 0.3, f[i], 0, 0.45, Voice::kTriangle});
    return m.Take();
  }
  if (name == "turn") {  // two-tone chime
    Mixer m(rate, 0.45);
    m.Add({0.0, 0.3, 784, 0, 0.5, Voice::kSine});
    m.Add({0.12, 0.3, 1175, 0, 0.45, Voice::kSine});
    return m.Take();
  }
  if (name == "warning") {  // three short beeps
    Mixer m(rate, 0.5);
    for (int i = 0; i < 3; ++i) m.Add({i * 0.15, 0.1, 990, 0, 0.35, Voice::kSquare});
    return m.Take();
  }
  if (name == "win") {  // a little fanfare
    Mixer m(rate, 1.2);
    const double f[] = {523.25, 659.25, 783.99, 1046.5, 783.99, 1046.5};
    const double at[] = {0.0, 0.12, 0.24, 0.36, 0.56, 0.68};
    // The last note is held for 0.5 s and ends at 1.18 s, just inside the 1.2 s clip.
    for (int i = 0; i < 6; ++i) m.Add({at[i], i == 5 ? 0.5 : 0.2, f[i], 0, 0.4, Voice::kTriangle});
    m.Add({0.68, 0.5, 523.25, 0, 0.25, Voice::kSine});
    return m.Take();
  }
  if (name == "lose") {
    Mixer m(rate, 0.9);
    const double f[] = {392.0, 349.23, 311.13};
    for (int i = 0; i < 3; ++i) m.Add({i * 0.25, 0.35, f[i], 0, 0.4, Voice::kTriangle});
    return m.Take();
  }
  if (name == "left") {  // a door-like falling pair
    Mixer m(rate, 0.5);
    m.Add({0.0, 0.2, 440, 0, 0.45, Voice::kTriangle});
    m.Add({0.18, 0.3, 330, 250, 0.45, Voice::kTriangle});
    return m.Take();
  }
  if (name == "opponent_turn") {  // one soft low chime
    Mixer m(rate, 0.35);
    m.Add({0.0, 0.3, 523.25, 0, 0.4, Voice::kSine});
    return m.Take();
  }
  if (name == "music") {  // a quiet four-bar loop
    Mixer m(rate, 4.0);
    const double bass[] = {130.81, 174.61, 196.0, 130.81};
    const double tune[] = {523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25, 392.0};
    // One bass note per one-second bar, with two tune notes above it. The last of them ends at
    // 3.95 s, so the loop restarts from silence.
    for (int bar = 0; bar < 4; ++bar) m.Add({bar * 1.0, 0.95, bass[bar], 0, 0.25, Voice::kSine});
    for (int i = 0; i < 8; ++i) m.Add({i * 0.5, 0.4, tune[i], 0, 0.15, Voice::kTriangle});
    return m.Take();
  }
  return std::nullopt;
}

}  // namespace ui
