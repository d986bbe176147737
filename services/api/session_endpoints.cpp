// Game sessions: the room service's open, renew and record, and the players' game calls
// that read them (join, win status, history, league points).
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// The largest entry fee a session may open with; a stake of exactly this value still passes, one
// more is refused as malformed.
constexpr int64_t kMaxStake = 1'000'000'000;
// Caps the seats, places and points lists alike; SessionOpen adds its own lower bound of two
// seats.
constexpr size_t kMaxSeats = 4;

// "a,b,c" of decimal integers, at most `max` of them; nullopt for anything else.
std::optional<std::vector<int64_t>> ParseList(const std::string* s, size_t max) {
  // An absent or empty field counts as malformed here, so a caller with an optional list must test
  // for that first, as SessionRecord does with "points".
  if (s == nullptr || s->empty()) return std::nullopt;
  std::vector<int64_t> out;
  size_t start = 0;
  // Start may equal the size, so a trailing comma still hands ParseId an empty last item instead
  // of being dropped. For "5,0" the items begin at 0 and 2, then start becomes 4, past the size of
  // 3, and the loop ends.
  while (start <= s->size()) {
    size_t comma = s->find(',', start);
    if (comma == std::string::npos) comma = s->size();
    std::string item = s->substr(start, comma - start);
    auto value = ParseId(&item);
    // The count is tested before the item is added: with a max of 4, a fifth number rejects the
    // whole list rather than cutting it short.
    if (!value || out.size() == max) return std::nullopt;
    out.push_back(*value);
    start = comma + 1;
  }
  return out;
}

const char* RecordStatusText(RecordStatus status) {
  switch (status) {
    case RecordStatus::kSettled:
      return "settled";
    case RecordStatus::kAlreadySettled:
      return "already_settled";
    case RecordStatus::kUnknownSession:
      return "unknown_session";
    case RecordStatus::kVoid:
      return "void";
    case RecordStatus::kUnlikeFirst:
      return "unlike_first";
    case RecordStatus::kBadRecord:
      return "bad_record";
  }
  // Reached only by a value outside the enumerators, which is reported as a refusal, not as a
  // settled game.
  return "bad_record";
}

}  // namespace

// Checks the form completely before Open sees it, then turns each outcome into a status word and
// an HTTP code. A call that fails AuthorizeService gets no further answer here.
void ApiService::SessionOpen(const Call& call, svc::HttpReply& reply) {
  if (!AuthorizeService(call, reply)) return;
  const std::string* room = call.form.Find("room");
  const std::string* key = call.form.Find("key");
  const std::string* kind = call.form.Find("kind");
  const std::string* ref = call.form.Find("ref");
  auto seats = ParseList(call.form.Find("seats"), kMaxSeats);
  auto stake = ParseId(call.form.Find("stake"));
  const std::string* game_field = call.form.Find("game");
  // A form without "game" opens a Ludo session, so only cricket has to be named.
  const std::string game = game_field == nullptr || game_field->empty() ? "ludo" : *game_field;
  static const std::set<std::string, std::less<>> kKinds = {"menu",      "private", "contest",
                                                            "challenge", "league",  "tournament"};
  // Each pointer and optional is tested before it is read, so the order of these conditions
  // matters. The stake must be zero for a tournament and above zero for every other kind: "menu"
  // with 0 and "tournament" with 50 are both refused. Cricket takes exactly two seats, Ludo two to
  // four.
  if (room == nullptr || room->empty() || room->size() > 128 || key == nullptr || key->empty() ||
      key->size() > 128 || kind == nullptr || !kKinds.contains(*kind) ||
      (ref != nullptr && ref->size() > 64) || !seats || seats->size() < 2 || !stake ||
      *stake > kMaxStake || (*stake == 0) != (*kind == "tournament") ||
      (game != "ludo" && game != "cricket") || (game == "cricket" && seats->size() != 2)) {
    spdlog::warn("session open from {} refused: malformed", call.request.client_address);
    reply(Message("Bad Request", 400));
    return;
  }
  // One seat per person: the same player twice would be charged twice for one game.
  std::set<int64_t> people;
  // Seat 0 stands for no player and may repeat: "7,0,0" passes with one person, "7,7" is refused,
  // and "0,0" leaves the set empty for the next check.
  for (int64_t seat : *seats) {
    if (seat != 0 && !people.insert(seat).second) {
      spdlog::warn("session open from {} refused: a player holds two seats",
                   call.request.client_address);
      reply(Message("Bad Request", 400));
      return;
    }
  }
  // A table of computer seats only is nobody's game: the house would pay itself.
  if (people.empty()) {
    spdlog::warn("session open from {} refused: no player's seat", call.request.client_address);
    reply(Message("Bad Request", 400));
    return;
  }
  GameOpen open{*key, *room, *seats, *stake, *kind, ref ? *ref : "", game};
  OpenOutcome out = games_.Open(open, clock_());
  // Every case replies once and returns. A refusal and a reused key both come as 409, so the
  // caller has to read "status" to tell them apart.
  switch (out.status) {
    case OpenStatus::kOpened:
      reply(Answer({{"status", "opened"},
                    {"gs", std::to_string(out.session_id)},
                    {"firstPrize", std::to_string(out.first_prize)},
                    {"secondPrize", std::to_string(out.second_prize)}}));
      return;
    case OpenStatus::kRefused:
      spdlog::warn("session open refused: {}", out.refusal);
      reply(Answer({{"status", out.refusal}}, 409));
      return;
    // The answer names the seat that Open reported, so the room service can tell which one stopped
    // the table.
    case OpenStatus::kCannotPay:
      reply(Answer({{"status", "cannot_pay"}, {"seat", std::to_string(out.seat)}}, 402));
      return;
    case OpenStatus::kUnknownContest:
      reply(Answer({{"status", "unknown_contest"}}, 404));
      return;
    case OpenStatus::kUnknownLeague:
      reply(Answer({{"status", "unknown_league"}}, 404));
      return;
    case OpenStatus::kKeyReused:
      spdlog::warn("session open key reused with other content");
      reply(Answer({{"status", "key_reused"},
                    {"message", "this key opened another table's session; use a new key"}},
                   409));
      return;
  }
}

void ApiService::SessionRenew(const Call& call, svc::HttpReply& reply) {
  if (!AuthorizeService(call, reply)) return;
  auto id = ParseId(call.form.Find("gs"));
  if (!id) {
    reply(Message("Bad Request", 400));
    return;
  }
  // False from Renew becomes 409 "not_open", which tells the room service that this session can't
  // be kept going.
  if (games_.Renew(*id, clock_(), settings_.session_void_seconds)) {
    reply(Answer({{"status", "renewed"}}));
  } else {
    reply(Answer({{"status", "not_open"}}, 409));
  }
}

void ApiService::SessionRecord(const Call& call, svc::HttpReply& reply) {
  if (!AuthorizeService(call, reply)) return;
  auto id = ParseId(call.form.Find("gs"));
  auto places = ParseList(call.form.Find("places"), kMaxSeats);
  const std::string* points_text = call.form.Find("points");
  // Starts as an empty list, not nullopt, so that missing points stay valid while a malformed list
  // still fails the check below.
  std::optional<std::vector<int64_t>> points = std::vector<int64_t>{};
  if (points_text != nullptr && !points_text->empty()) points = ParseList(points_text, kMaxSeats);
  const std::string* seed = call.form.Find("seed");
  const std::string* tie = call.form.Find("tie");
  // Absent, empty and "0" all mean no tie; any other text than "1" refuses the record instead of
  // being guessed at.
  const bool tie_ok = tie == nullptr || tie->empty() || *tie == "0" || *tie == "1";
  if (!id || !places || !points || !tie_ok) {
    spdlog::warn("session record from {} refused: malformed", call.request.client_address);
    reply(Answer({{"status", "bad_record"}}, 400));
    return;
  }
  GameRecord record{*id, {}, *points, seed ? *seed : "", tie != nullptr && *tie == "1"};
  // Places are capped at 99 before narrowing to int, so a value such as 5000000000 becomes 99
  // instead of wrapping round to some plausible place.
  for (int64_t p : *places) record.places.push_back(static_cast<int>(std::min<int64_t>(p, 99)));
  RecordStatus status = games_.Record(record, clock_(), settings_.session_void_seconds);
  // A repeated record that was already settled also gets 200, so a room service that resends after
  // a lost reply does not take it for a failure.
  bool accepted = status == RecordStatus::kSettled || status == RecordStatus::kAlreadySettled;
  if (!accepted) {
    spdlog::warn("session {} record refused: {}", *id, RecordStatusText(status));
  }
  reply(Answer({{"status", RecordStatusText(status)}}, accepted ? 200 : 409));
}

// Finds the session named by "gamesession" and returns it only if this player holds a seat. A bad
// id, an unknown session and someone else's session all give nullopt, so callers answer them
// alike. The state is not checked: callers that care about void or open sessions must test it
// themselves.
std::optional<SessionView> ApiService::SeatedSession(const Call& call, int64_t player) {
  auto id = ParseId(call.form.Find("gamesession"));
  if (!id) return std::nullopt;
  auto session = games_.Find(*id);
  if (!session) return std::nullopt;
  for (const SessionSeat& seat : session->seats) {
    if (seat.player_id == player) return session;
  }
  return std::nullopt;
}

void ApiService::JoinGame(const Call& call, svc::HttpReply& reply) {
  JoinAnswer(call, reply, "ludo");
}

void ApiService::GameplayStatus(const Call& call, svc::HttpReply& reply) {
  StatusAnswer(call, reply, "ludo");
}

// The player comes from Authorize, not from a form field, so the balance sent back is the caller's
// own.
void ApiService::JoinAnswer(const Call& call, svc::HttpReply& reply, std::string_view game) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // The stake was charged when the session opened; this only tells the seat its balance.
  // A session of the other game is not this table's.
  auto session = SeatedSession(call, *player);
  if (!session || session->state == "void" || session->game != game) {
    reply(Message("Not Joined"));
    return;
  }
  const std::string balance = std::to_string(store_.PlayerBalance(*player));
  reply(Answer({{"message", "Coin Updated"}, {"notice", "Coin Updated"}, {"totalcoin", balance}}));
}

void ApiService::StatusAnswer(const Call& call, svc::HttpReply& reply, std::string_view game) {
  auto player = Authorize(call, reply);
  if (!player) return;
  auto session = SeatedSession(call, *player);
  // Void is settled here, before the open test, so a voided game reads as not won rather than
  // leaving the client waiting for a result.
  if (!session || session->state == "void" || session->game != game) {
    reply(Message("Not Won"));
    return;
  }
  // The winner is looked at only once the session has left this state; until then the client is
  // told to ask again later.
  if (session->state == "open") {
    reply(Message("Win Pending"));
    return;
  }
  // A tie paid both seats their share (a league's tie paid nobody).
  const bool won = session->tie
                       ? session->kind != "league"
                       : session->winner_seat >= 0 &&
                             static_cast<size_t>(session->winner_seat) < session->seats.size() &&
                             session->seats[session->winner_seat].player_id == *player;
  if (!won) {
    reply(Message("Not Won"));
    return;
  }
  const std::string balance = std::to_string(store_.PlayerBalance(*player));
  reply(Answer({{"message", "User Win Status Update"},
                {"notice", "User Win Status Update"},
                {"totalcoin", balance}}));
}

void ApiService::PlayerHistory(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // The row itself is written when the record settles, from the session's figures; the
  // client's form figures are not read, so a repeat can add nothing.
  if (!SeatedSession(call, *player)) {
    reply(Message("Not Joined"));
    return;
  }
  reply(Message("History Updated"));
}

void ApiService::LeaguePoints(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // Points come from the record, per seat; the posted figure is not trusted.
  auto session = SeatedSession(call, *player);
  // A seat in another kind of session is answered like no seat at all, since only league sessions
  // carry points.
  if (!session || session->kind != "league") {
    reply(Message("Not Joined"));
    return;
  }
  reply(Message("Points Updated"));
}

}  // namespace api
