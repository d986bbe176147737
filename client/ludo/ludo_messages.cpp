// Payload texts of the table messages: one reader of integer fields for all of them.
#include "ludo/ludo_messages.h"

#include <charconv>

namespace ludo {
namespace {

// Must equal the number of PassWhy values: NextPlayerTurnMessage::Parse checks against it before
// casting.
constexpr int kPassWhyCount = 4;

// The first `n` (at most) ";"-separated fields of `text` as integers; nullopt when one
// of them is not a plain decimal integer. Fields after the first `n` are not read.
std::optional<std::vector<int>> ReadInts(std::string_view text, int n) {
  // With n = 2, "4;2;9" gives 4 and 2, and "4" gives just 4, so callers check the size themselves.
  // An empty field fails, so "4;" is refused.
  std::vector<int> out;
  while (static_cast<int>(out.size()) < n) {
    const auto sep = text.find(';');
    const std::string_view field = text.substr(0, sep);
    int v = 0;
    const auto res = std::from_chars(field.data(), field.data() + field.size(), v);
    // from_chars stops at the first character that is no digit without reporting an error, so "4x"
    // is caught only by the end pointer. A number too large for int is caught by the error code.
    if (res.ec != std::errc() || res.ptr != field.data() + field.size()) return std::nullopt;
    out.push_back(v);
    if (sep == std::string_view::npos) break;
    text.remove_prefix(sep + 1);
  }
  return out;
}

std::string Join(int a, int b) { return std::to_string(a) + ";" + std::to_string(b); }

}  // namespace

std::string ReadyToPlayMessage::Format() const { return "0"; }

std::optional<DiceRollMessage> DiceRollMessage::Parse(std::string_view payload) {
  const auto f = ReadInts(payload, 2);
  if (!f || f->size() != 2 || (*f)[0] < 1 || (*f)[0] > 6) return std::nullopt;
  return DiceRollMessage{(*f)[0], (*f)[1]};
}
std::string DiceRollMessage::Format() const { return Join(value, seat); }

std::optional<PawnMoveMessage> PawnMoveMessage::Parse(std::string_view payload) {
  const auto f = ReadInts(payload, 3);
  if (!f || f->size() != 3 || (*f)[0] < 0 || (*f)[0] > 3) return std::nullopt;
  return PawnMoveMessage{(*f)[0], (*f)[1], (*f)[2]};
}
std::string PawnMoveMessage::Format() const {
  return Join(pawn, seat) + ";" + std::to_string(value);
}

// The reason is optional: "2" names the seat and leaves `why` at its default, while "2;1" sets
// both. A reason outside 0 to 3 voids the whole message.
std::optional<NextPlayerTurnMessage> NextPlayerTurnMessage::Parse(std::string_view payload) {
  const auto f = ReadInts(payload, 2);
  if (!f || f->empty()) return std::nullopt;
  NextPlayerTurnMessage m;
  m.seat = (*f)[0];
  if (f->size() == 2) {
    if ((*f)[1] < 0 || (*f)[1] >= kPassWhyCount) return std::nullopt;
    m.why = static_cast<PassWhy>((*f)[1]);
  }
  return m;
}
std::string NextPlayerTurnMessage::Format() const { return Join(seat, static_cast<int>(why)); }

std::optional<ChatTextMessage> ChatTextMessage::Parse(std::string_view payload) {
  // Splits at the last separator, so the text may contain ";" but the nickname may not:
  // "hi;there;Ann" is the text "hi;there" from "Ann".
  const auto sep = payload.rfind(';');
  if (sep == std::string_view::npos) return std::nullopt;
  return ChatTextMessage{std::string(payload.substr(0, sep)), std::string(payload.substr(sep + 1))};
}
std::string ChatTextMessage::Format() const { return text + ";" + nickname; }

std::optional<ChatEmojiMessage> ChatEmojiMessage::Parse(std::string_view payload) {
  const auto sep = payload.rfind(';');
  if (sep == std::string_view::npos) return std::nullopt;
  // Only the part before the last ";" is read as a number, so the id need not be numeric.
  const auto f = ReadInts(payload.substr(0, sep), 1);
  if (!f || f->size() != 1 || (*f)[0] < 0) return std::nullopt;
  return ChatEmojiMessage{(*f)[0], std::string(payload.substr(sep + 1))};
}
std::string ChatEmojiMessage::Format() const { return std::to_string(emoji) + ";" + id; }

FinishedGameMessage FinishedGameMessage::Parse(std::string_view payload) {
  return FinishedGameMessage{std::string(payload)};
}
std::string FinishedGameMessage::Format() const { return id; }

// Takes "id|name" entries and skips any without a bar: "a|Ann;b;c|Cy" gives two seats. The first
// bar splits, so a name may hold "|" but an id may not, and neither may hold ";". An empty payload
// gives no seats.
SyncNamesCall SyncNamesCall::Parse(std::string_view payload) {
  SyncNamesCall c;
  while (!payload.empty()) {
    const auto sep = payload.find(';');
    const std::string_view field = payload.substr(0, sep);
    const auto bar = field.find('|');
    if (bar != std::string_view::npos)
      c.seats.emplace_back(std::string(field.substr(0, bar)), std::string(field.substr(bar + 1)));
    if (sep == std::string_view::npos) break;
    payload.remove_prefix(sep + 1);
  }
  return c;
}
std::string SyncNamesCall::Format() const {
  std::string out;
  for (const auto& [id, name] : seats) {
    // Every entry adds at least its bar, so `out` is empty only before the first one and no
    // separator leads the text.
    if (!out.empty()) out += ';';
    out += id + "|" + name;
  }
  return out;
}

// Accepts "5" as well as "5;2"; without the second field the seat stays unset, and Format writes
// the same two forms.
std::optional<SyncBotRollCall> SyncBotRollCall::Parse(std::string_view payload) {
  const auto f = ReadInts(payload, 2);
  if (!f || f->empty() || (*f)[0] < 1 || (*f)[0] > 6) return std::nullopt;
  SyncBotRollCall c;
  c.value = (*f)[0];
  if (f->size() == 2) c.seat = (*f)[1];
  return c;
}
std::string SyncBotRollCall::Format() const {
  return seat ? Join(value, *seat) : std::to_string(value);
}

// "15" carries the time left and "0;42" an end at turn 42. Negative seconds are let through here;
// LudoGameClock::SynClock raises them to 0.
std::optional<SynClockCall> SynClockCall::Parse(std::string_view payload) {
  const auto f = ReadInts(payload, 2);
  if (!f || f->empty()) return std::nullopt;
  SynClockCall c;
  c.seconds = (*f)[0];
  if (f->size() == 2) c.endTurn = (*f)[1];
  return c;
}
std::string SynClockCall::Format() const {
  if (!Ended()) return std::to_string(seconds);
  // An end without a turn is sent as a bare "0"; LudoGameClock::OnSynClock then picks the turn
  // after those it has counted.
  return endTurn ? Join(0, *endTurn) : "0";
}

}  // namespace ludo
