// Fuzz target for what the competition panels read from outside: a contest, challenge
// or other list answer (JSON), and the texts a row carries (a fee typed, a stored list
// of told ids). Rows keep whole non-negative amounts, a bar stays within 0 to 100, a
// countdown text is never empty, a fee kept fits 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "compete/compete_rules.h"
#include "platform/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<core::Rupees> fee = compete::ParseFee(text)) {
    if (*fee < 0 || *fee > std::numeric_limits<std::int32_t>::max()) std::abort();
  }
  const compete::ChallengeCheck check = compete::CheckChallenge(text, "Classic", 1000);
  if (check.post && !compete::ParseFee(text)) std::abort();
  (void)compete::ParseIdList(text);
  const std::optional<platform::Json> json = platform::ParseJsonBody(text, "fuzz");
  if (!json) return 0;
  for (bool timer : {false, true}) {
    for (const compete::ContestRow& r : compete::ContestRows(*json, timer)) {
      if (r.entry < 0 || r.first < 0 || r.second < 0) std::abort();
      if (r.seats != 2 && r.seats != 4) std::abort();
    }
  }
  for (const compete::ChallengeRow& r : compete::ChallengeRows(*json)) {
    const std::int64_t n = r.entry;
    if (compete::CountdownText(n).empty()) std::abort();
    const int bar = compete::FillBar(r.entry, r.prize, r.id % 2 == 0);
    if (bar < 0 || bar > 100) std::abort();
  }
  return 0;
}
