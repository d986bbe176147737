// What the service's kept windows and replays cost in memory, as charged against the one
// budget for them all (Limits::keptMemoryBytes). The payload bounds (per member window,
// per room replay) count bytes on the wire; these count the heap, as measured with
// glibc's allocator on x86-64 (bench/rooms, --mode frames).
//
// A reader must know: a frame is shared by every receiver's window and by the replay, but
// each holder is charged the frame's whole footprint. The charge is therefore at least the
// memory really used (the budget is a bound), and dropping one holder's references takes
// its whole charge off.
#pragma once

#include <algorithm>
#include <cstddef>

#include "rooms/room.h"

namespace rooms {

// The heap chunk glibc's malloc gives for `n` bytes: 8 bytes of header, 16-byte aligned,
// at least 32.
constexpr std::size_t HeapChunk(std::size_t n) {
  return std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}

// One encoded frame: its make_shared block (counts and the vector, one chunk of 48) and
// its bytes (encoded at their exact size).
inline std::size_t FrameMemory(const Bytes& frame) {
  return HeapChunk(16 + sizeof(Bytes)) + HeapChunk(frame.capacity());
}

// A frame in a member's window: its slot in the deque (blocks of 512 bytes, 32 slots) and
// the frame.
inline std::size_t WindowEntryMemory(const SharedBytes& frame) {
  return sizeof(SharedBytes) + FrameMemory(*frame);
}

// A frame in a replay, apart from the entries' vector (charged by its capacity).
inline std::size_t ReplayFrameMemory(const SharedBytes& frame) { return FrameMemory(*frame); }

}  // namespace rooms
