// The shared helpers of the room service's pieces.
#include "rooms/service_context.h"

namespace rooms {

// Turns replies into bytes for one connection: Refuse wraps an Error for Answer, which encodes it
// through Frame and hands the shared buffer to the outbox.
SharedBytes Frame(const ServerFrame& f) { return std::make_shared<const Bytes>(Encode(f)); }

std::string Printable(const std::string& s, std::size_t most) {
  std::string out;
  for (const char ch : s.substr(0, most)) out.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
  return out;
}

void ServiceContext::Answer(ConnId id, const ServerFrame& frame) { outbox.Send(id, Frame(frame)); }

void ServiceContext::Refuse(ConnId id, std::uint8_t request, ErrorCode code, std::string message) {
  Answer(id, Error{request, code, std::move(message)});
}

}  // namespace rooms
