// How a frame's field goes on the wire. A field's C++ type gives its form:
//
//   bool                        flag: u8, exactly 0 or 1
//   std::uint8_t/16/32          u8, u16, u32, little-endian
//   an enum                     its underlying integer; a described enum (BOOST_DESCRIBE_ENUM)
//                               is closed: a value that is none of its enumerators is refused
//   std::string                 str: u8 length, then the bytes (longer texts are cut to 255)
//   std::vector<T>              u8 count (at most kMaxCount<T> when read), then each T
//   std::optional<T>            T when bytes are left, nothing otherwise (a frame's last field)
//   a described struct          its members in the order BOOST_DESCRIBE_STRUCT lists them
//
// A field whose type does not say its form gets one with ROOMS_WIRE_FORM, next to the
// struct it belongs to. The codec (frame_codec.h) knows these forms and nothing else, so
// a new frame is a struct, its description and its type code; no code is written for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rooms::wire {

// u16 length, then the bytes; a decoded one is at most `max` bytes.
struct Long {
  std::size_t max = 0xFFFF;
};
// u32 length, then the bytes (a text or Bytes): as many as the frame holds.
struct Sized32 {};
// A list with a u16 count instead of a u8 one.
struct Count16 {};
// A u8 that a decoded frame must carry with exactly this value.
struct Exactly {
  std::uint8_t value = 0;
};
// The form the field's type gives.
struct ByType {};

template <auto Member>
inline constexpr auto kForm = ByType{};

// The most elements a decoded list of T may have (a u8 count says at most 255).
template <class T>
inline constexpr std::size_t kMaxCount = 255;

}  // namespace rooms::wire

// Gives `Struct::field` the form `form` (one of the structs above). Used inside namespace
// rooms, after the struct.
#define ROOMS_WIRE_FORM(Struct, field, form) \
  template <>                                \
  inline constexpr auto wire::kForm<&Struct::field> = form
