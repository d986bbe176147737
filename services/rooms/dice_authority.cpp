/*
 * Produces a table's dice as a replayable sequence. Every roll goes through Draw, which hashes one
 * counter shared by all seats under the seed, so a replay must repeat the rolls of all seats in
 * their original order. RollPerson adds a schedule of sixes for each seat.
 */
#include "rooms/dice_authority.h"

#include <sodium.h>

namespace rooms {

DiceAuthority::Seed DiceAuthority::FreshSeed() {
  Seed seed{};
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string DiceAuthority::Hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0xF]);
  }
  return out;
}

std::optional<DiceAuthority::Seed> DiceAuthority::SeedFromHex(const std::string& hex) {
  Seed seed{};
  std::size_t got = 0;
  if (hex.size() != seed.size() * 2) return std::nullopt;
  if (sodium_hex2bin(seed.data(), seed.size(), hex.data(), hex.size(), nullptr, &got, nullptr) !=
          0 ||
      got != seed.size())
    return std::nullopt;
  return seed;
}

std::uint64_t DiceAuthority::SeedWord() const {
  std::uint64_t w = 0;
  // Going from byte 7 down leaves byte 0 lowest: a seed starting 01 02 and then six zeros gives
  // 0x0201.
  for (int i = 7; i >= 0; --i) w = (w << 8) | seed_[static_cast<std::size_t>(i)];
  return w;
}

std::string DiceAuthority::SeedHashHex() const {
  std::array<std::uint8_t, 32> h{};
  crypto_generichash(h.data(), h.size(), seed_.data(), seed_.size(), nullptr, 0);
  return Hex(h.data(), h.size());
}

int DiceAuthority::Draw(int bound) {
  // Bytes from the limit up would favour low results: for bound 5 the limit is 255, so 255 is
  // skipped.
  const int limit = 256 - 256 % bound;
  for (;;) {
    std::array<std::uint8_t, 8> message{};
    for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
    ++counter_;
    std::array<std::uint8_t, 32> h{};
    crypto_generichash(h.data(), h.size(), message.data(), message.size(), seed_.data(),
                       seed_.size());
    for (const std::uint8_t x : h)
      if (x < limit) return x % bound;
  }
}

int DiceAuthority::RollPerson(int seat) {
  Schedule& s = people_[seat];
  if (s.nextSix < 0) s.nextSix = 3 + Draw(5);
  // Drawn even when a six replaces it; skipping it would shift the counter for later rolls.
  int value = 1 + Draw(5);
  if (s.index == s.nextSix) {
    value = 6;
    s.nextSix = 4 + Draw(4);
    s.index = 0;
  }
  ++s.index;
  return value;
}

}  // namespace rooms
