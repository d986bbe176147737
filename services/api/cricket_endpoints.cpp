// Hand cricket: the entry and win calls, answered from the game session as their Ludo twins
// (no money moves here: the stake moved when the session opened, the prize when it was
// recorded); the head-to-head contest list; a league's rank list.
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/cricket_lists.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

void ApiService::JoinHandGame(const Call& call, svc::HttpReply& reply) {
  JoinAnswer(call, reply, "cricket");
}

void ApiService::HandStatus(const Call& call, svc::HttpReply& reply) {
  StatusAnswer(call, reply, "cricket");
}

void ApiService::CricketContests(const Call&, svc::HttpReply& reply) {
  reply({200, cricket_contests_answer_, "application/json"});
}

void ApiService::LeagueUsers(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string* league = call.form.Find("matchid");
  if (league == nullptr || league->empty() || league->size() > 64) {
    reply(Message("Bad Request", 400));
    return;
  }
  json rows = json::array();
  if (competitions_.IsEntryLeague(*league)) {
    reply({200,
           competitions_.LeagueBoardText(*league, *player,
                                         [](const Standing& s) {
                                           return Dump(
                                               json{{"player_id", std::to_string(s.player_id)},
                                                    {"player_name", s.name},
                                                    {"pic_url", ""},
                                                    {"points", std::to_string(s.points)},
                                                    {"chances_used", s.chances},
                                                    {"is_bot", 0},
                                                    {"rank", s.rank}});
                                         }),
           "application/json"});
    return;
  }
  // A league the backend does not run has nobody on its board.
  if (std::find(seed_.leagues.begin(), seed_.leagues.end(), *league) != seed_.leagues.end()) {
    for (const LeagueEntrant& e : LeagueRanking(store_, *league, seed_.bots)) {
      rows.push_back({{"player_id", e.player_id},
                      {"player_name", e.name},
                      {"pic_url", e.pic_url},
                      {"points", std::to_string(e.points)},
                      {"chances_used", e.chances_used},
                      {"is_bot", e.is_bot ? 1 : 0},
                      {"rank", static_cast<int64_t>(rows.size() + 1)}});
    }
  }
  reply(Answer({{"leagueleaderboard", rows}}));
}

}  // namespace api
