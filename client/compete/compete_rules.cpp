/*
 * Turns backend answers into checked rows and turns numbers into the texts, percentages and play
 * choices the screens show. Nothing here keeps state or touches a screen, so the result depends on
 * the arguments alone. Answers are read entry by entry, and the first entry without its required
 * numbers ends the list, keeping the rows before it. ParseFee serves the form check, and
 * ParseIdList reads back what IdListText writes.
 */
#include "compete/compete_rules.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace compete {

using platform::Json;

namespace {

std::string TwoDigits(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

}  // namespace

std::vector<ContestRow> ContestRows(const Json& answer, bool timerScreen) {
  std::vector<ContestRow> rows;
  const Json* list = platform::FindArray(answer, "ludobidlist");
  if (list == nullptr) return rows;
  for (const Json& e : *list) {
    ContestRow r;
    const std::optional<std::int64_t> entry = platform::ReadInt(e, "entry_fee");
    const std::optional<std::int64_t> first = platform::ReadInt(e, "first_prize");
    const std::optional<std::int64_t> second = platform::ReadInt(e, "second_prize");
    // A negative amount ends the list just as a missing one does; the rows already built are still
    // returned.
    if (!entry || !first || !second || *entry < 0 || *first < 0 || *second < 0) break;
    r.entry = *entry;
    r.first = *first;
    r.second = *second;
    r.id = platform::ReadTextOr(e, "id", "");
    // An id that reads as the word "null" counts as no id.
    if (r.id == "null") r.id.clear();
    r.gameType = platform::ReadTextOr(e, "game_type", "");
    // The game type counts opponents in the label but not in the seats: "3" gives "1 VS 3 Players"
    // and four seats.
    r.seats = r.gameType == "1" ? 2 : 4;
    r.label = timerScreen ? (r.seats == 2 ? "2 Players" : "4 Players")
                          : "1 VS " + r.gameType + " Players";
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<ChallengeRow> ChallengeRows(const Json& answer) {
  std::vector<ChallengeRow> rows;
  const Json* list = platform::FindArray(answer, "contest");
  if (list == nullptr) return rows;
  for (const Json& e : *list) {
    const std::optional<std::int64_t> id = platform::ReadInt(e, "id");
    const std::optional<std::int64_t> entry = platform::ReadInt(e, "entry_fee");
    const std::optional<std::int64_t> prize = platform::ReadInt(e, "win_amount");
    if (!id || !entry || !prize) break;
    ChallengeRow r;
    r.id = *id;
    r.entry = *entry;
    r.prize = *prize;
    r.status = platform::ReadTextOr(e, "staus", "");
    r.owner = platform::ReadTextOr(e, "room_owner_id", "");
    r.opponent = platform::ReadTextOr(e, "opoonent_id", "");
    r.mode = platform::ReadTextOr(e, "game_mode", "");
    r.room = platform::ReadTextOr(e, "room_id", "");
    if (r.room == "null") r.room.clear();
    rows.push_back(std::move(r));
  }
  return rows;
}

std::optional<core::Rupees> ParseFee(std::string_view text) {
  // The largest 32-bit value, 2147483647, has ten digits, so longer text is refused before
  // parsing, even when it only has leading zeros.
  if (text.empty() || text.size() > 10) return std::nullopt;
  // Refuses signs, spaces and decimal points.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::optional<std::int64_t> v = platform::ParseInt(text);
  if (!v || *v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return *v;
}

ChallengeCheck CheckChallenge(std::string_view feeText, std::string_view mode,
                              core::Rupees balance) {
  if (feeText.empty()) return {false, "Please fill Entry Fee"};
  if (mode.empty()) return {false, "Please Select a Game Mode"};
  const std::optional<core::Rupees> fee = ParseFee(feeText);
  if (!fee) return {false, ""};
  // A fee below 10 gets the same message as an empty field; exactly 10 passes, and so does a fee
  // equal to the whole balance.
  if (*fee < 10) return {false, "Please fill Entry Fee"};
  if (balance < *fee) return {false, "You don't have enough Money "};
  return {true, ""};
}

// Splits the seconds into parts and leaves out those that are zero. For 86709: one day leaves 309
// seconds, the hours are 24 % 24 = 0 and are skipped, then 5 minutes and 9 seconds give "01 days
// 05 min 09 secs". At 3600 only "01 hours " is added, and its trailing space is trimmed at the
// end.
std::string CountdownText(std::int64_t left) {
  if (left <= 0) return "Started";
  const std::int64_t days = left / 86400;
  const std::int64_t hours = left / 3600 % 24;
  const std::int64_t minutes = left / 60 % 60;
  const std::int64_t seconds = left % 60;
  std::string text;
  if (days > 0) text += TwoDigits(days) + " days ";
  if (hours > 0) text += TwoDigits(hours) + " hours ";
  if (minutes > 0) text += TwoDigits(minutes) + " min ";
  if (seconds > 0) text += TwoDigits(seconds) + " secs";
  if (text.empty()) return "0 secs";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int FillBar(std::int64_t joined, std::int64_t capacity, bool roundUp) {
  if (capacity <= 0 || joined <= 0) return 0;
  if (joined >= capacity) return 100;
  // joined < capacity here, so joined * 100 stays far inside 64 bits for any real count
  const std::int64_t scaled = joined * 100;
  std::int64_t pct = scaled / capacity;
  // With 1 of 3 joined, 100 / 3 gives 33, rounded up to 34. With 199 of 200 the rounded-up bar
  // already reads 100, though one place is left.
  if (roundUp && scaled % capacity != 0) ++pct;
  return static_cast<int>(std::clamp<std::int64_t>(pct, 0, 100));
}

std::string PrizeRange(std::string_view from, std::string_view to) {
  if (from == to) return "Rank " + std::string(from);
  return "Rank " + std::string(from) + " To " + std::string(to);
}

PlayControls LeaguePlayControls(int status, std::int64_t chancesUsed, std::int64_t totalChances) {
  PlayControls c;
  // With 3 chances, 0 used allows the first game, 1 or 2 used allow another, and 3 used allow
  // none.
  if (status != 1 || chancesUsed < 0 || chancesUsed >= totalChances) return c;
  c.firstGame = chancesUsed == 0;
  c.play = c.firstGame;
  c.playAgain = !c.firstGame;
  return c;
}

int StockPictureIndex(std::size_t count) { return count == 0 ? -1 : 0; }

std::vector<std::int64_t> ParseIdList(std::string_view text) {
  std::vector<std::int64_t> ids;
  std::size_t start = 0;
  // The bound includes the text's end, so the part after a trailing comma is still looked at.
  // Parts that do not parse are skipped and the rest are kept.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (const std::optional<std::int64_t> v = platform::ParseInt(part)) ids.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ids;
}

std::string IdListText(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::int64_t id : ids) {
    if (!out.empty()) out += ',';
    out += std::to_string(id);
  }
  return out;
}

}  // namespace compete
