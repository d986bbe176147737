// The dice of a table with an entry fee: the service, not a device, draws every
// value. All draws come from one 32-byte seed through a keyed hash, so once the seed
// is revealed anyone can replay the table's rolls from the record; before the first
// roll only the seed's hash is published, so the seed cannot be changed afterwards.
//
// Draw k (k = 0, 1, ...) of a bound b: hash h = BLAKE2b-256(key = seed, message =
// k as 8 little-endian bytes); the first byte x of h with x < 256 - 256 % b gives
// x % b; when no byte qualifies the next k is hashed. A person's seat keeps the
// forced-six schedule: its first roll first draws the six's place (3 + draw(5));
// every roll is 1 + draw(5), except that the roll at that place is a six, after which
// the next place is drawn as 4 + draw(4) and the count restarts. A computer seat's
// roll is 1 + draw(6).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rooms {

class DiceAuthority {
 public:
  using Seed = std::array<std::uint8_t, 32>;

  explicit DiceAuthority(const Seed& seed) : seed_(seed) {}
  // A seed from the operating system's cryptographic source.
  static Seed FreshSeed();
  static std::optional<Seed> SeedFromHex(const std::string& hex);
  static std::string Hex(const std::uint8_t* data, std::size_t size);

  std::string SeedHex() const { return Hex(seed_.data(), seed_.size()); }
  // BLAKE2b-256 of the seed's 32 bytes, lowercase hex.
  std::string SeedHashHex() const;
  // The seed's first 8 bytes, little-endian: the word a hand-cricket table's toss and
  // computer numbers are drawn from with the engine's own draws, so the revealed seed
  // replays them.
  std::uint64_t SeedWord() const;

  int RollPerson(int seat);
  int RollComputer() { return 1 + Draw(6); }

 private:
  struct Schedule {
    int index = 0;     // rolls since the last six
    int nextSix = -1;  // index at which the next roll is a six; -1 before the first roll
  };

  int Draw(int bound);

  Seed seed_;
  std::uint64_t counter_ = 0;
  std::map<int, Schedule> people_;
};

}  // namespace rooms
