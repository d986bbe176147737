// Fuzz target for a hand-cricket table's calls: the bytes are a call name and its
// payload (split at the first 0 byte). A parsed call formats to a payload that parses
// back to the same call, and a game without a room fed the call as its master's
// never crashes and never leaves the rules' bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cricket/cricket_messages.h"
#include "cricket/hand_cricket_match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\0');
  match::TableMessage msg;
  msg.sender = 1;
  msg.call = bytes.substr(0, cut);
  msg.payload = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
  const auto parsed = cricket::ParseCricketMessage(msg);
  if (!parsed) return 0;
  match::TableMessage again = msg;
  again.payload = cricket::FormatPayload(*parsed);
  const auto reparsed = cricket::ParseCricketMessage(again);
  if (!reparsed || reparsed->call != parsed->call || reparsed->ball != parsed->ball ||
      reparsed->seat != parsed->seat || reparsed->number != parsed->number ||
      reparsed->numbers != parsed->numbers)
    std::abort();
  // The numbers of a close, played as balls: the rules take or refuse them whole.
  cricket::HandCricketMatch m;
  m.Toss(parsed->seat);
  for (int i = 0; i < 20 && m.Running(); ++i) {
    const int before = m.Total(0) + m.Total(1);
    const auto o = m.ResolveBall(parsed->numbers[0], parsed->numbers[1]);
    if (!o) break;
    if (o->runs < 0 || o->runs > 6 || m.Total(0) + m.Total(1) != before + o->runs) std::abort();
  }
  return 0;
}
