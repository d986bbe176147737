// Reading a fuzz input as a small record stream, so that seed files can be
// written by hand or by a short script: little-endian lengths and raw bytes.
// Reads past the end yield zeros and empty strings; nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  template <typename T>
  T Raw() {
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) b = Byte();
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  std::string Bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  // A u16 length followed by that many bytes.
  std::string Block() { return Bytes(U16()); }
  // A one-byte length followed by that many bytes.
  std::string Short() { return Bytes(Byte()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A broken promise of the code under test: report and stop, so that libFuzzer
// keeps the input that led here.
[[noreturn]] inline void Fail(std::string_view what) {
  std::cerr << "fuzz check failed: " << what << std::endl;
  std::abort();
}

inline void Check(bool ok, std::string_view what) {
  if (!ok) Fail(what);
}

}  // namespace fuzz
