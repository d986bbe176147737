// Fuzz target for what a hand-cricket table's settlement reads from outside: the
// room's "gs", "pc" and "firstPrize" (the first three pieces of the input, split at 0
// bytes) and a league rank answer (the rest, as JSON). A value kept is a whole
// number; a list read holds at most its cap of rows and pictures only from web
// addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "cricket/settlement/hand_cricket_backend_settlement.h"
#include "cricket/settlement/league_rank_list.h"
#include "platform/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> props;
  for (const char* key : {"gs", "pc", "firstPrize"}) {
    const std::size_t cut = rest.find('\0');
    if (cut == std::string::npos) break;
    props[key] = rest.substr(0, cut);
    rest = rest.substr(cut + 1);
  }
  cricket::CricketTable t;
  cricket::ReadCricketSession(
      [&props](const std::string& k) -> std::optional<std::string> {
        auto it = props.find(k);
        if (it == props.end()) return std::nullopt;
        return it->second;
      },
      t);
  if ((t.stake && *t.stake < 0) || (t.prize && *t.prize < 0)) std::abort();
  for (char c : t.gameSession)
    if (c < '0' || c > '9') std::abort();

  const std::optional<platform::Json> json = platform::ParseJsonBody(rest, "fuzz");
  if (!json) return 0;
  const auto ranks = cricket::ReadLeagueRanks(*json, "1002");
  if (!ranks) return 0;
  if (ranks->rows.size() > cricket::LeagueRankList::kMaxRows ||
      ranks->botNames.size() > ranks->rows.size())
    std::abort();
  for (const auto& row : ranks->rows)
    if (!row.picUrl.empty() && row.picUrl.rfind("http://", 0) != 0 &&
        row.picUrl.rfind("https://", 0) != 0)
      std::abort();
  return 0;
}
