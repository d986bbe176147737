// splitmix64 and its range reductions; see the header for why it is hand-written.
#include "core/shared_random.h"

namespace core {

std::uint64_t SharedRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int SharedRandom::Int(int a, int b) {
  if (b <= a) return a;
  const std::uint64_t span = static_cast<std::uint64_t>(b - a) + 1;
  // Reject the top partial block so every value is equally likely.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  std::uint64_t v = Next();
  while (v >= limit) v = Next();
  return a + static_cast<int>(v % span);
}

double SharedRandom::Seconds(double a, double b) {
  if (b <= a) return a;
  const int steps = static_cast<int>((b - a) * 1'000'000.0);
  return a + static_cast<double>(Int(0, steps)) / 1'000'000.0;
}

}  // namespace core
