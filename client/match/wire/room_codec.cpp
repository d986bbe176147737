// The entry points over the frame variants: the type byte picks the frame from a table
// built from the frames' kType codes, and the generic codec does the fields.
#include "match/wire/room_codec.h"

#include <array>
#include <boost/mp11.hpp>
#include <utility>
#include <variant>

#include "match/wire/frame_codec.h"

namespace rooms {
namespace {

namespace mp11 = boost::mp11;

template <class Frame>
constexpr std::uint8_t Code() {
  return static_cast<std::uint8_t>(Frame::kType);
}

// Runs Put twice: the first pass only counts, the second fills the buffer. Fields taking 6 bytes
// reserve 7, the extra one for the type byte.
template <class Out, class Frame>
Out EncodeFrame(const Frame& f) {
  wire::SizeCounter counted;
  wire::Writer<wire::SizeCounter> counter(counted);
  wire::Put(counter, f);
  Out out;
  out.reserve(1 + counted.size);
  wire::Writer<Out> w(out);
  w.U8(Code<Frame>());
  wire::Put(w, f);
  return out;
}

template <class Out, class Variant>
Out EncodeVariant(const Variant& frame) {
  return std::visit([](const auto& f) { return EncodeFrame<Out>(f); }, frame);
}

// Decodes the fields after the type byte into alternative I; false: not a whole frame.
template <class Variant, std::size_t I>
bool DecodeInto(wire::Reader& r, std::optional<Variant>& out) {
  std::variant_alternative_t<I, Variant> f;
  wire::Get(r, f);
  // Both tests are needed: a lone bool byte of 2 ends exactly at the end but is not ok, while
  // surplus bytes leave the reader ok but short of the end.
  if (!r.ok() || !r.AtEnd()) return false;
  out.emplace(std::in_place_index<I>, std::move(f));
  return true;
}

template <class Variant>
using DecodeFn = bool (*)(wire::Reader&, std::optional<Variant>&);

// Type byte -> decoder; two frames with one code do not compile.
template <class Variant>
constexpr std::array<DecodeFn<Variant>, 256> DecoderTable() {
  // Value-initialized, so codes without a frame stay null, which DecodeVariant takes as unknown.
  std::array<DecodeFn<Variant>, 256> table{};
  mp11::mp_for_each<mp11::mp_iota_c<std::variant_size_v<Variant>>>([&](auto i) {
    constexpr std::size_t index = decltype(i)::value;
    constexpr std::uint8_t code = Code<std::variant_alternative_t<index, Variant>>();
    // DecodeVariant evaluates the table as a constant, where reaching a throw is a compile error.
    if (table[code] != nullptr) throw "two frames share a type code";
    table[code] = &DecodeInto<Variant, index>;
  });
  return table;
}

template <class Variant>
Decoded<Variant> DecodeVariant(const std::uint8_t* data, std::size_t size) {
  static constexpr auto kTable = DecoderTable<Variant>();
  Decoded<Variant> out;
  if (size == 0) return out;
  // Filled in even when decoding then succeeds, so callers must test `frame`, not `error`.
  out.error.type = data[0];
  const DecodeFn<Variant> decode = kTable[data[0]];
  if (decode == nullptr) {
    out.error.code = ErrorCode::kUnknownType;
    return out;
  }
  wire::Reader r(data + 1, size - 1);
  // The result can be dropped: on failure out.frame stays empty and the error code keeps its
  // default, kBadFrame.
  decode(r, out.frame);
  return out;
}

}  // namespace

Decoded<ClientFrame> DecodeClient(const std::uint8_t* data, std::size_t size) {
  // A frame of exactly kMaxFrame bytes still passes. Inside the branch size is at least 1, so
  // data[0] can be read.
  if (size > kMaxFrame) {
    Decoded<ClientFrame> out;
    out.error = {ErrorCode::kFrameTooLarge, data[0]};
    return out;
  }
  return DecodeVariant<ClientFrame>(data, size);
}

// No size limit applies in this direction; an empty input comes back as kBadFrame with type 0.
Decoded<ServerFrame> DecodeServer(const std::uint8_t* data, std::size_t size) {
  return DecodeVariant<ServerFrame>(data, size);
}

Bytes Encode(const ClientFrame& frame) { return EncodeVariant<Bytes>(frame); }
Bytes Encode(const ServerFrame& frame) { return EncodeVariant<Bytes>(frame); }
std::string EncodeText(const ClientFrame& frame) { return EncodeVariant<std::string>(frame); }

// f is a const reference, and a reference type has no kType to look up, hence the decay.
std::uint8_t TypeOf(const ClientFrame& frame) {
  return std::visit([](const auto& f) { return Code<std::decay_t<decltype(f)>>(); }, frame);
}

std::uint8_t TypeOf(const ServerFrame& frame) {
  return std::visit([](const auto& f) { return Code<std::decay_t<decltype(f)>>(); }, frame);
}

}  // namespace rooms
