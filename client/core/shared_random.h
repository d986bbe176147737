// A small seeded generator whose draws are the same on every machine.
//
// Devices of one table must draw computer choices and delays alike, so the draw
// itself cannot depend on the standard library's distribution code: this one is
// splitmix64 with an unbiased range reduction, fully specified here.
#pragma once

#include <cstdint>

namespace core {

class SharedRandom {
 public:
  explicit SharedRandom(std::uint64_t seed = 1) : state_(seed) {}

  void Seed(std::uint64_t seed) { state_ = seed; }
  std::uint64_t Next();
  // An integer from a to b, both included.
  int Int(int a, int b);
  // A time from a to b seconds, uniform (microsecond steps).
  double Seconds(double a, double b);

 private:
  std::uint64_t state_;
};

}  // namespace core
