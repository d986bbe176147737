// "api/player/gameoutcome" and the game counts of the details answer.
#include "api/player_games.h"

#include <nlohmann/json.hpp>

#include "api/api_service.h"

namespace api {
namespace {

// A NULL column, text that is not a number and a number beyond 64 bits all read as 0, so the
// callers need no error path for a column that has no value yet.
int64_t AsInt(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return std::stoll(*text);
  } catch (const std::exception&) {
    return 0;
  }
}

constexpr std::size_t kMaxRoomName = 128;

}  // namespace

// The join on game_seats makes a seat of the player a condition, so a room they only know by name
// gives no row. Room names can recur across sessions; the highest session id wins.
std::optional<PlayerGameOutcome> LastGameAtRoom(Db& db, const std::string& room, int64_t player) {
  auto rows = db.Query(
      "SELECT s.state, s.stake, s.prize, t.place, s.seat_count FROM game_sessions s"
      " JOIN game_seats t ON t.session_id = s.id"
      " WHERE s.room = $1 AND t.player_id = CAST($2 AS BIGINT) ORDER BY s.id DESC LIMIT 1",
      {room, std::to_string(player)});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  // The values follow the order of the SELECT list, so a change to one needs the same change to
  // the other. A NULL prize or place becomes 0.
  return PlayerGameOutcome{r[0].value_or(""), AsInt(r[1]), AsInt(r[2]),
                           static_cast<int>(AsInt(r[3])), static_cast<int>(AsInt(r[4]))};
}

// Counts in one pass over the player's seats in settled sessions. SUM over no rows is NULL, hence
// the COALESCE to 0. First place at a three-seat table adds to the played count but to neither win
// count.
PlayerGameCounts CountGames(Db& db, int64_t player) {
  auto rows = db.Query(
      "SELECT COUNT(*),"
      " COALESCE(SUM(CASE WHEN t.place = 1 AND s.seat_count = 2 THEN 1 ELSE 0 END), 0),"
      " COALESCE(SUM(CASE WHEN t.place = 1 AND s.seat_count = 4 THEN 1 ELSE 0 END), 0)"
      " FROM game_seats t JOIN game_sessions s ON s.id = t.session_id"
      " WHERE t.player_id = CAST($1 AS BIGINT) AND s.state = 'settled'",
      {std::to_string(player)});
  if (rows.empty()) return {};
  return PlayerGameCounts{AsInt(rows[0][0]), AsInt(rows[0][1]), AsInt(rows[0][2])};
}

void ApiService::GameOutcome(const Call& call, svc::HttpReply& reply) {
  auto id = Authorize(call, reply);
  if (!id) return;
  const std::string* room = call.form.Find("room");
  auto answer = [&reply](const nlohmann::json& j, int status) {
    reply(svc::HttpResponse{status, j.dump(), "application/json"});
  };
  if (room == nullptr || room->empty() || room->size() > kMaxRoomName) {
    answer({{"message", "Bad Request"}}, 400);
    return;
  }
  // Declared outside the block so that the pool handle inside it is gone before any answer is
  // sent.
  std::optional<PlayerGameOutcome> out;
  {
    auto db = store_.Pool().Acquire();
    out = LastGameAtRoom(*db, *room, *id);
  }
  // Another player's table and a room that never held a paid game answer alike.
  if (!out) {
    answer({{"message", "No Such Game"}}, 404);
    return;
  }
  answer({{"message", "Game Outcome Fetched"},
          {"state", out->state},
          {"stake", std::to_string(out->stake)},
          {"prize", std::to_string(out->prize)},
          {"place", std::to_string(out->place)},
          {"seats", std::to_string(out->seats)}},
         200);
}

}  // namespace api
