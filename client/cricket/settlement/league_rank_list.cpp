// The league rank list: the request and the reading of its answer.
#include "cricket/settlement/league_rank_list.h"

#include <utility>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "platform/log.h"

namespace cricket {
namespace {

bool WebAddress(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

// One entry that is not an object, or has unreadable points, discards the whole list, since
// dropping it alone would shift the positions after it. Missing names and pictures merely become
// empty.
std::optional<LeagueRanks> ReadLeagueRanks(const platform::Json& answer, const std::string& myId) {
  const platform::Json* list = platform::FindArray(answer, "leagueleaderboard");
  if (list == nullptr) {
    platform::Log::Warning("league ranks: the answer has no leaderboard list");
    return std::nullopt;
  }
  LeagueRanks out;
  for (const platform::Json& entry : *list) {
    if (out.rows.size() >= LeagueRankList::kMaxRows) break;
    if (!entry.is_object()) {
      platform::Log::Warning("league ranks: an entry is not an object; the list is not shown");
      return std::nullopt;
    }
    const std::optional<std::int64_t> points = platform::ReadInt(entry, "points");
    if (!points) {
      platform::Log::Warning(
          "league ranks: an entry's points are not a number; the list is not shown");
      return std::nullopt;
    }
    LeagueRankRow row;
    // The position is the entry's place in the answer. Nothing is sorted here, and equal points
    // still get different positions.
    row.position = static_cast<int>(out.rows.size()) + 1;
    row.name = platform::ReadText(entry, "player_name").value_or("");
    row.points = *points;
    const std::string pic = platform::ReadText(entry, "pic_url").value_or("");
    if (WebAddress(pic)) row.picUrl = pic;  // anything else: no picture
    // An entry without "player_id" reads as empty text, so without the first test an empty own id
    // would match it.
    row.mine = !myId.empty() && platform::ReadText(entry, "player_id").value_or("") == myId;
    row.top3 = row.position <= 3;
    // Must come before the push below, which moves the name out of `row`.
    if (platform::ReadInt(entry, "is_bot").value_or(0) == 1) out.botNames.push_back(row.name);
    out.rows.push_back(std::move(row));
  }
  return out;
}

LeagueRankList::LeagueRankList(backend::BackendClient& backend, core::GameManager& gm)
    : backend_(backend), gm_(gm), tasks_(backend.Http().Loop()) {}

void LeagueRankList::OpenLeaderBoard(std::function<void(const LeagueRanks&)> shown) {
  // Cancelling first leaves only the newest request able to deliver rows.
  tasks_.CancelAll();
  tasks_.Start(LeagueprizeRank(gm_.league_id, std::move(shown)));
}

// Both parameters are taken by value so that the coroutine's frame owns them across the co_await,
// after the caller's objects may be gone.
platform::Task LeagueRankList::LeagueprizeRank(std::string leagueId,
                                               std::function<void(const LeagueRanks&)> shown) {
  if (leagueId.empty()) {
    platform::Log::Info("league ranks: no league; nothing asked");
    co_return;
  }
  platform::FormFields form;
  form.emplace_back("matchid", leagueId);
  // Kept for the whole request: its first field goes into the form, and the same value later marks
  // the player's own row.
  const platform::FormFields player = backend_.PlayerForm();
  form.push_back(player.front());
  std::optional<backend::BackendAnswer> answer =
      co_await backend_.Post("api/player/getleagueusers", std::move(form), tasks_.Ref());
  if (!answer || !answer->ok) co_return;  // gone, or the error is logged
  if (!answer->json) {
    platform::Log::Warning("league ranks: the answer is not JSON");
    co_return;
  }
  std::optional<LeagueRanks> ranks = ReadLeagueRanks(*answer->json, player.front().second);
  if (!ranks) co_return;
  // Reached only with a fully read list, so a failed request keeps the earlier names. They are
  // replaced even when `shown` is empty.
  gm_.leaguebotsName = ranks->botNames;
  if (shown) shown(*ranks);
}

}  // namespace cricket
