// Encoding and decoding of the room frames (room_frames.h), for the service and the
// client alike. Decoding never trusts a length, and a frame with bytes left over is
// refused, so a truncated or padded frame cannot be half-read. A decoded frame encodes
// back to the very bytes it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "match/wire/room_frames.h"

namespace rooms {

struct DecodeError {
  ErrorCode code = ErrorCode::kBadFrame;
  std::uint8_t type = 0;  // the frame's first byte; 0 for an empty frame
};

// Either a frame or why the bytes are not one.
template <class Frame>
struct Decoded {
  std::optional<Frame> frame;
  DecodeError error;
};

// A client frame over kMaxFrame is refused as kFrameTooLarge, an unknown type byte as
// kUnknownType, anything else that is not a whole frame as kBadFrame.
Decoded<ClientFrame> DecodeClient(const std::uint8_t* data, std::size_t size);
Decoded<ServerFrame> DecodeServer(const std::uint8_t* data, std::size_t size);
Bytes Encode(const ClientFrame& frame);
Bytes Encode(const ServerFrame& frame);
// The same bytes in a std::string, as the client's socket takes them.
std::string EncodeText(const ClientFrame& frame);

std::uint8_t TypeOf(const ClientFrame& frame);
std::uint8_t TypeOf(const ServerFrame& frame);

}  // namespace rooms
