// The competition endpoints: Ludo contests, challenges, tournaments, leagues and the
// leaderboard. Money moves in compete_*.cpp; here the forms are checked and the answers made.
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// The highest entry fee CreateChallenge accepts, itself included; kChallengeMinFee is the lower
// bound.
constexpr int64_t kMaxChallengeFee = 100'000;
constexpr size_t kLeaderboardRows = 50;

std::string Text(int64_t value) { return std::to_string(value); }

// Null, empty, over 64 characters or any character outside letters, digits and "_-:." fails, so
// "room_12:a" passes and "room 12" does not. The cast to unsigned char is needed because isalnum
// is undefined for negative char values.
bool IsRoomName(const std::string* s) {
  if (s == nullptr || s->empty() || s->size() > 64) return false;
  for (char c : *s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ':' &&
        c != '.')
      return false;
  }
  return true;
}

// A competition id as the seed allows them; anything else names no competition.
std::string IdOf(const std::string* s) {
  // The empty string is the refusal, which callers test with id.empty(). A colon is not accepted
  // here, though IsRoomName takes one: the leagues code builds ledger keys such as "ljoin:" + id +
  // ":" + player, and an id holding a colon would blur where the parts end.
  if (s == nullptr || s->empty() || s->size() > 64) return "";
  for (char c : *s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return "";
  }
  return *s;
}

// Gives back the number only when it is one of the listed codes, so a missing field, text ParseId
// refuses and an unlisted number all end as nullopt. With {0, 1, 3}, "3" gives 3 and "2" gives
// nullopt.
std::optional<int> Code(const std::string* s, std::initializer_list<int> allowed) {
  auto value = ParseId(s);
  if (!value) return std::nullopt;
  for (int a : allowed) {
    if (*value == a) return a;
  }
  return std::nullopt;
}

}  // namespace

// Needs no login, as it shows the seed's contests and nothing of a player's. The type is checked
// before the loop, so an unknown one is a 400 and not an empty list.
void ApiService::LudoContests(const Call& call, svc::HttpReply& reply) {
  const std::string* type = call.form.Find("type");
  if (type == nullptr || (*type != "ALL" && *type != "1" && *type != "3")) {
    reply(Message("Bad Request", 400));
    return;
  }
  json rows = json::array();
  for (const SeedPrize& p : seed_.fixed_prizes) {
    if (p.kind != "contest" || p.game != "ludo") continue;
    // Two seats are game type "1"; any other seat count is reported as "3".
    const std::string game_type = p.seats == 2 ? "1" : "3";
    if (*type != "ALL" && *type != game_type) continue;
    // Counted after the filters, so skipped prizes do not use up the list's limit.
    if (rows.size() == kMaxListRows) break;
    // What its sessions pay: each prize within the pot less the commission.
    const int64_t cap = PrizeFromPot(p.entry_fee * p.seats, settings_.commission_micro_percent);
    // The first prize takes from the cap before the second, so the two together never exceed it.
    // With a cap of 180 and prizes of 150 and 50, the first stays 150 and the second becomes
    // min(50, 180 - 150) = 30.
    const int64_t first = std::min(p.first_prize, cap);
    rows.push_back({{"id", p.id},
                    {"entry_fee", Text(p.entry_fee)},
                    {"first_prize", Text(first)},
                    {"second_prize", Text(std::min(p.second_prize, cap - first))},
                    {"game_type", game_type}});
  }
  reply(Answer({{"ludobidlist", rows}}));
}

void ApiService::GetChallenges(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // ChallengesText returns finished JSON text built from the rows this callback renders, so it
  // goes out as it is and not through Answer. For a row that is not the caller's own, the opponent
  // and the room are sent as empty strings; an opponent_id of 0 is sent as empty too.
  reply({200,
         competitions_.ChallengesText(
             *player,
             [](const ChallengeRow& c, bool own) {
               // Who took it and where it is played are its two players' business only.
               return Dump(
                   json{{"id", c.id},
                        {"staus", Text(c.status)},
                        {"entry_fee", c.entry_fee},
                        {"win_amount", c.win_amount},
                        {"room_owner_id", Text(c.owner_id)},
                        {"opoonent_id", own && c.opponent_id != 0 ? Text(c.opponent_id) : ""},
                        {"game_mode", c.game_mode},
                        {"room_id", own ? c.room_id : ""}});
             }),
         "application/json"});
}

// Checks the form in the order fee, mode, win amount and stops at the first failure, so the player
// gets one message at a time. Competitions is called only once all three hold.
void ApiService::CreateChallenge(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  auto fee = ParseId(call.form.Find("bidamount"));
  if (!fee || *fee < kChallengeMinFee || *fee > kMaxChallengeFee) {
    reply(Message("Please fill Entry Fee"));
    return;
  }
  const std::string* mode = call.form.Find("game_mode");
  if (mode == nullptr || (*mode != "Classic" && *mode != "Master" && *mode != "Quick")) {
    reply(Message("Please Select a Game Mode"));
    return;
  }
  auto win = ParseId(call.form.Find("win_amount"));
  // The prize is worked out here from the fee; the form's win amount is only compared with it. A
  // client that showed the player another prize is turned away before a challenge exists.
  if (!win || *win != ChallengePrize(*fee)) {
    reply(Message("Wrong Win Amount"));
    return;
  }
  int64_t id = 0;
  const std::string message = competitions_.CreateChallenge(*player, *mode, *fee, clock_(), &id);
  // The message doubles as the status: anything but "Success" is passed on to the player as it
  // stands, and id is used only after this test.
  if (message != "Success") {
    reply(Answer({{"message", message}}));
    return;
  }
  reply(Answer({{"message", "Success"}, {"id", Text(id)}, {"win_amount", Text(*win)}}));
}

// The accepting player brings the room name, so it is checked before the challenge id is even
// parsed. A bad room is a 400, while an id that does not parse gets an ordinary message.
void ApiService::AcceptChallenge(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string* room = call.form.Find("roomid");
  if (!IsRoomName(room)) {
    reply(Message("Bad Request", 400));
    return;
  }
  auto id = ParseId(call.form.Find("id"));
  if (!id) {
    reply(Message("Challange Not Open"));
    return;
  }
  ChallengeRow row;
  const std::string message = competitions_.AcceptChallenge(*player, *id, *room, clock_(), &row);
  if (message != "Success") {
    reply(Answer({{"message", message}}));
    return;
  }
  // The values come from the row the accept call was given to fill, not from the form, and that
  // row is read only after "Success".
  reply(Answer({{"message", "Success"},
                {"room_id", row.room_id},
                {"entry_fee", Text(row.entry_fee)},
                {"win_amount", Text(row.win_amount)}}));
}

void ApiService::GetTournaments(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  auto status = Code(call.form.Find("status"), {0, 1, 2});
  if (!status) {
    reply(Message("Bad Request", 400));
    return;
  }
  // The clock is read once, so the status filter and each row's seconds_left are measured from the
  // same moment.
  const int64_t now = clock_();
  reply({200,
         competitions_.TournamentsText(
             *player, *status, now,
             [now](const TournamentRow& t) {
               // A finished tournament reports its total rounds as the current round. seconds_left
               // stops at 0 once the start has passed: a start at 1000 seen at 1300 gives 0, not
               // -300.
               return Dump(json{{"id", t.id},
                                {"title", t.title},
                                {"prize1", Text(t.prize1)},
                                {"prize2", Text(t.prize2)},
                                {"prize3", Text(t.prize3)},
                                {"bit_amount", Text(t.entry_fee)},
                                {"total_rounds", Text(t.rounds)},
                                {"start_time", FormatUtc(t.start_at)},
                                {"joined", Text(t.joined)},
                                {"no_of_player", Text(t.places)},
                                {"is_joined", t.is_joined ? "1" : "0"},
                                {"round", Text(t.state == "finished" ? t.rounds : t.round)},
                                {"seconds_left", std::max<int64_t>(0, t.start_at - now)}});
             }),
         "application/json"});
}

// The caller must be logged in, but the list does not depend on who asks. An unusable league_id
// gives an empty playerlist instead of an error.
void ApiService::TournamentPlayers(const Call& call, svc::HttpReply& reply) {
  if (!Authorize(call, reply)) return;
  const std::string id = IdOf(call.form.Find("league_id"));
  json rows = json::array();
  if (!id.empty()) {
    std::vector<std::pair<int64_t, bool>> players = competitions_.TournamentPlayers(id);
    for (const auto& [player, bot] : players) {
      std::string name;
      std::string pic;
      if (bot) {
        // Computer entrants take the seed's bots' names and pictures in turn.
        if (!seed_.bots.empty()) {
          // Bot ids count down from -1, so -player - 1 turns them into 0, 1, 2 and the remainder
          // wraps round the list. With 3 seed bots, -1 takes index 0, -3 takes index 2 and -4
          // takes index 0 again. The empty check above keeps the remainder from dividing by zero.
          const SeedBot& b = seed_.bots[static_cast<size_t>(-player - 1) % seed_.bots.size()];
          name = b.username;
          pic = b.photo;
        } else {
          name = "Computer";
        }
      } else if (auto p = store_.FindPlayerById(player)) {
        // A player the store does not find is still listed, with an empty name. People have an
        // empty pic_url here; only seed bots bring a picture.
        name = p->name;
      }
      // Bots are sent with player_id "0", so is_bot and the name are what tell them apart for the
      // client.
      rows.push_back({{"player_id", bot ? "0" : Text(player)},
                      {"player_name", name},
                      {"pic_url", pic},
                      {"is_bot", bot ? 1 : 0}});
    }
  }
  reply(Answer({{"playerlist", rows}}));
}

void ApiService::JoinTournament(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // Only players join; computer entrants are the service's own, at the start.
  const std::string* bot = call.form.Find("isbot");
  // A missing, empty or "0" isbot counts as a person; any other value is refused before anything
  // is charged.
  if (bot != nullptr && !bot->empty() && *bot != "0") {
    reply(Message("Bad Request", 400));
    return;
  }
  const std::string id = IdOf(call.form.Find("league_id"));
  if (id.empty()) {
    reply(Message("Unknown Tournament"));
    return;
  }
  JoinOutcome answer = competitions_.JoinTournament(*player, id, clock_());
  // The balance is sent with refusals as well, so the client can refresh its coins on every answer
  // from JoinTournament. The notice is added only when the join took a fee.
  json body = {{"message", answer.message}, {"totalcoin", Text(answer.balance)}};
  if (answer.charged) body["notice"] = "Coin Updated";
  reply(Answer(body));
}

void ApiService::TournamentTable(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string id = IdOf(call.form.Find("league_id"));
  if (id.empty()) {
    reply(Message("Not Joined"));
    return;
  }
  TableAnswer t = competitions_.TournamentTable(*player, id, clock_());
  json body = {{"message", t.message}, {"round", Text(t.round)}};
  // What the body holds depends on the message: room and seats come only with "Success", the
  // countdown only with "Wait", and any other message has just the round.
  if (t.message == "Success") {
    body["room_id"] = t.room_id;
    body["seats"] = t.seats;
  }
  if (t.message == "Wait") body["seconds_left"] = t.seconds_left;
  reply(Answer(body));
}

namespace {

json LeagueJson(const LeagueRow& l, int64_t now) {
  const SeedLeague& r = l.rules;
  // The first prize is that of the pool row starting at rank 1. ReadLeague sorts the pool by
  // rank_from, so looking at the front is enough; an empty pool, or one whose first row starts at
  // rank 2, shows 0. The empty test must stay first, as front() on an empty pool is undefined.
  const int64_t first =
      r.pool.empty() || r.pool.front().rank_from != 1 ? 0 : r.pool.front().prize_amount;
  return {{"league_id", r.id},
          {"title", r.title},
          {"game", Text(r.game)},
          {"prizepool", Text(r.prizepool)},
          {"entry_fee", Text(r.entry_fee)},
          {"firstprize", Text(first)},
          {"total_spots", Text(r.total_spots)},
          {"joined", l.joined},
          {"is_joined", l.is_joined ? 1 : 0},
          {"status", l.status},
          {"start_time", FormatUtc(r.start.value)},
          {"end_time", FormatUtc(r.end.value)},
          {"result_time", FormatUtc(r.result.value)},
          {"total_chances", Text(r.total_chances)},
          {"seconds_left", std::max<int64_t>(0, r.start.value - now)}};
}

}  // namespace

void ApiService::GetLeagues(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // These codes are the ones StatusAt in the leagues code can return: 0 before the start, 1 while
  // running, 3 after the end. A 2 is refused.
  auto status = Code(call.form.Find("status"), {0, 1, 3});
  auto game = Code(call.form.Find("game"), {1, 2});
  if (!status || !game) {
    reply(Message("Bad Request", 400));
    return;
  }
  const int64_t now = clock_();
  json rows = json::array();
  for (const LeagueRow& l : competitions_.Leagues(*player, *status, *game, now))
    rows.push_back(LeagueJson(l, now));
  reply(Answer({{"leaguelist", rows}}));
}

void ApiService::JoinLeague(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string id = IdOf(call.form.Find("league_id"));
  if (id.empty()) {
    reply(Message("Unknown League"));
    return;
  }
  JoinOutcome answer = competitions_.JoinLeague(*player, id, clock_());
  // The message and balance go out whether or not the join succeeded; charged alone decides on the
  // notice.
  json body = {{"message", answer.message}, {"totalcoin", Text(answer.balance)}};
  if (answer.charged) body["notice"] = "Coin Updated";
  reply(Answer(body));
}

void ApiService::LeagueDetails(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string id = IdOf(call.form.Find("matchid"));
  const int64_t now = clock_();
  json rows = json::array();
  if (!id.empty()) {
    if (auto l = competitions_.League(*player, id, now)) {
      json row = LeagueJson(*l, now);
      // LeagueJson serves both the list and this answer, but three fields differ in type here:
      // joined becomes text, while entry_fee and total_chances become numbers. A change to
      // LeagueJson must keep these overrides in mind.
      row["joined"] = Text(l->joined);
      row["entry_fee"] = l->rules.entry_fee;
      row["total_chances"] = l->rules.total_chances;
      rows.push_back(row);
    }
  }
  reply(Answer({{"leaguedetails", rows}}));
}

void ApiService::LeaguePool(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string id = IdOf(call.form.Find("matchid"));
  json rows = json::array();
  // A bad id and an unknown league both end in an empty leaguepool.
  if (!id.empty()) {
    if (auto l = competitions_.League(*player, id, clock_())) {
      for (const SeedLeagueRank& r : l->rules.pool) {
        // prize_amount is for each rank in the range, not shared among them: ranks 2 to 5 at 100
        // cost the pool 400.
        rows.push_back({{"rank_from", Text(r.rank_from)},
                        {"rank_to", Text(r.rank_to)},
                        {"prize_amount", Text(r.prize_amount)}});
      }
    }
  }
  reply(Answer({{"leaguepool", rows}}));
}

// Open without a login and independent of the form; the rows keep the order the query gives them,
// highest winnings first.
void ApiService::Leaderboard(const Call&, svc::HttpReply& reply) {
  json rows = json::array();
  for (const auto& [name, won] : competitions_.Leaderboard(kLeaderboardRows)) {
    rows.push_back({{"username", name}, {"wincoin", Text(won)}, {"photo", nullptr}});
  }
  reply(Answer({{"leaderboard", rows}}));
}

}  // namespace api
