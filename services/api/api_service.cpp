#include "api/api_service.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>
#include <set>

#include "api/player_games.h"
#include "api/player_name.h"
#include "api/token.h"
#include "common/log.h"

namespace api {

using nlohmann::json;

namespace {

// Names and e-mails keep whatever bytes they were given; bytes that are not UTF-8 cannot be
// written in JSON and are shown as U+FFFD instead of failing the answer.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

svc::HttpResponse Answer(const json& j, int status = 200) {
  return {status, Dump(j), "application/json"};
}

svc::HttpResponse Message(const char* text, int status = 200) {
  return Answer(json{{"message", text}}, status);
}

bool IsMobile(const std::string* s) {
  if (s == nullptr || s->size() != 10) return false;
  for (char c : *s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<int64_t> ParseId(const std::string* s) {
  if (s == nullptr || s->empty() || s->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : *s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr int64_t kMaxStake = 1'000'000'000;
constexpr size_t kMaxSeats = 4;

// "a,b,c" of decimal integers, at most `max` of them; nullopt for anything else.
std::optional<std::vector<int64_t>> ParseList(const std::string* s, size_t max) {
  if (s == nullptr || s->empty()) return std::nullopt;
  std::vector<int64_t> out;
  size_t start = 0;
  while (start <= s->size()) {
    size_t comma = s->find(',', start);
    if (comma == std::string::npos) comma = s->size();
    std::string item = s->substr(start, comma - start);
    auto value = ParseId(&item);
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
  return "bad_record";
}

const char* IssueText(OtpIssue issue) {
  return issue == OtpIssue::kPleaseWait ? "Please Wait" : "Too Many Requests";
}

}  // namespace

ApiService::ApiService(Store& store, SeedData seed, ApiSettings settings,
                       std::unique_ptr<SmsGateway> send, std::unique_ptr<SmsGateway> resend,
                       Clock clock)
    : store_(store),
      seed_(std::move(seed)),
      settings_(std::move(settings)),
      send_(std::move(send)),
      resend_(std::move(resend)),
      clock_(std::move(clock)),
      otp_(store_, clock_, settings_.otp),
      games_(store_, settings_.commission_micro_percent) {
  for (const SeedPrize& p : seed_.fixed_prizes) {
    // A session caps the prize anyway; say so now rather than at the first table.
    const int64_t cap = PrizeFromPot(p.entry_fee * p.seats, settings_.commission_micro_percent);
    if (p.first_prize > cap)
      spdlog::warn("{} {}: first prize {} is above the pot less the commission, {}; {} is paid",
                   p.kind, p.id, p.first_prize, cap, cap);
    games_.SetFixedPrize(p.kind, p.id, p.first_prize);
  }
  games_.SetLeagues({seed_.leagues.begin(), seed_.leagues.end()});
  routes_ = {
      {"api/mobile/checkuser", {"POST", &ApiService::CheckUser}},
      {"api/mobile/resendotp", {"POST", &ApiService::ResendOtp}},
      {"api/mobile/verifyotp", {"POST", &ApiService::VerifyOtp}},
      {"api/mobile/registration", {"POST", &ApiService::Registration}},
      {"api/player/getbots", {"POST", &ApiService::GetBots}},
      {"api/check/app/version", {"GET", &ApiService::AppVersion}},
      {"api/player/details", {"POST", &ApiService::Details}},
      {"api/player/referhistory", {"POST", &ApiService::ReferHistory}},
      {"api/player/banners", {"POST", &ApiService::Banners}},
      {"api/player/logout", {"POST", &ApiService::Logout}},
      {"api/player/gameoutcome", {"POST", &ApiService::GameOutcome}},
      {"health", {"GET", &ApiService::Health}},
      {"terms-conditions.php", {"GET", &ApiService::TermsText}},
      {"privacy-policy.php", {"GET", &ApiService::PrivacyText}},
      {"terms-condition", {"GET", &ApiService::TermsPage}},
      {"privacy-policy", {"GET", &ApiService::PrivacyPage}},
      {"contact-us", {"GET", &ApiService::ContactPage}},
      {"download", {"GET", &ApiService::DownloadPage}},
      {"svc/session/open", {"POST", &ApiService::SessionOpen}},
      {"svc/session/renew", {"POST", &ApiService::SessionRenew}},
      {"svc/session/record", {"POST", &ApiService::SessionRecord}},
      {"svc/token/owner", {"POST", &ApiService::TokenOwner}},
      {"api/join/game", {"POST", &ApiService::JoinGame}},
      {"api/gameplay/status", {"POST", &ApiService::GameplayStatus}},
      {"api/player/playerhistory", {"POST", &ApiService::PlayerHistory}},
      {"api/player/updateleaguepoint", {"POST", &ApiService::LeaguePoints}},
      {"api/player/updateleaguepointbot", {"POST", &ApiService::LeaguePoints}},
  };

  json config = seed_.gameconfig;
  config["signup_bonus"] = settings_.signup_bonus;
  json bids = json::array();
  // Each stake's first prize at a menu table, by the rule a session opens with.
  for (int64_t fee : seed_.stakes) {
    bids.push_back(
        {{"entry_fee", std::to_string(fee)},
         {"first_prize", std::to_string(PrizeFromPot(fee * 2, settings_.commission_micro_percent))},
         {"first_prize_four",
          std::to_string(PrizeFromPot(fee * 4, settings_.commission_micro_percent))}});
  }
  details_tail_ = ",\"gameconfig\":" + Dump(config) + ",\"bidvalues\":" + Dump(bids) + "}";

  json bots = json::array();
  for (const SeedBot& b : seed_.bots) {
    bots.push_back({{"username", b.username}, {"playerid", b.playerid}, {"photo", b.photo}});
  }
  bots_answer_ = Dump(json{{"bots", bots}});
  version_answer_ = Dump(json{
      {"gameconfig", {{"app_version", seed_.app_version}, {"website_url", seed_.website_url}}}});
  json banners = json::array();
  for (const SeedBanner& b : seed_.banners) {
    banners.push_back({{"url", b.url}, {"target_url", b.target_url}});
  }
  banners_answer_ = Dump(json{{"banners", banners}});
}

ApiService::~ApiService() { sms_pool_.join(); }

int ApiService::SweepSessions() {
  store_.SweepSessions(clock_());
  return games_.VoidStale(clock_(), settings_.session_void_seconds);
}

void ApiService::Handle(svc::HttpRequest request, svc::HttpReply reply) {
  // Form values (codes, names) stay out of the log; the token only masked.
  std::string_view bearer = request.Header("authorization");
  spdlog::debug("{} {} from {} token {}", request.method, svc::Printable(request.path),
                request.client_address,
                svc::MaskSecret(bearer.substr(std::min<size_t>(bearer.size(), 7))));
  std::string_view path = request.path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  auto route = routes_.find(path);
  if (route == routes_.end()) {
    reply(Message("Not Found", 404));
    return;
  }
  if (request.method != route->second.method) {
    reply(Message("Method Not Allowed", 405));
    return;
  }
  auto form = svc::ParseForm(request.Header("content-type"), request.body);
  if (!form) {
    reply(Message("Bad Request", 400));
    return;
  }
  try {
    (this->*route->second.endpoint)(Call{request, *form}, reply);
  } catch (const DbConflict& e) {
    // The database kept giving the transaction up (deadlocks, conflicts): nothing changed, and
    // the same request later may well go through.
    spdlog::warn("{} {} busy: {}", request.method, request.path, e.what());
    reply(Message("Server Busy", 503));
  } catch (const std::exception& e) {
    // The answer tells nothing of the inside; the log says what broke, without form values.
    spdlog::error("{} {} failed: {}", request.method, svc::Printable(request.path), e.what());
    reply(Message("Server Error", 500));
  }
}

std::optional<int64_t> ApiService::Authorize(const Call& call, svc::HttpReply& reply,
                                             std::string* token_hash) {
  auto id = ParseId(call.form.Find("playerid"));
  if (!id) {
    reply(Message("Bad Request", 400));
    return std::nullopt;
  }
  std::string_view header = call.request.Header("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  std::string_view token = header.substr(0, kBearer.size()) == kBearer
                               ? header.substr(kBearer.size())
                               : std::string_view();
  if (IsToken(token)) {
    const std::string hash = HashSecret(token);
    auto session = store_.FindSession(hash);
    if (session && session->player_id == *id && session->expires_at > clock_()) {
      // Still 401, so the app signs out; the text says why where the app can show it.
      if (session->banned) {
        reply(Message("User Banned", 401));
        return std::nullopt;
      }
      if (session->kind == "replaced") {
        reply(Message("User Used Diffrent Device", 401));
        return std::nullopt;
      }
      if (session->kind == "player") {
        if (token_hash != nullptr) *token_hash = hash;
        return id;
      }
    }
  }
  reply(Message("Unauthorized", 401));
  return std::nullopt;
}

std::string ApiService::NewSession(const std::string& kind, int64_t player_id,
                                   const std::string& mobile, int64_t lifetime_seconds) {
  std::string token = NewToken();
  store_.AddSession(HashSecret(token), {kind, player_id, mobile, clock_() + lifetime_seconds});
  return token;
}

void ApiService::SendCode(const std::string& mobile, const std::string& client, SmsGateway& gateway,
                          std::function<svc::HttpResponse(OtpIssue, bool)> finish,
                          svc::HttpReply reply) {
  auto issued = otp_.Issue(mobile, client);
  if (issued.outcome != OtpIssue::kIssued) {
    reply(finish(issued.outcome, false));
    return;
  }
  boost::asio::post(sms_pool_, [&gateway, mobile, code = issued.code, finish = std::move(finish),
                                reply = std::move(reply)] {
    bool sent = gateway.Send(mobile, code);
    reply(finish(OtpIssue::kIssued, sent));
  });
}

void ApiService::CheckUser(const Call& call, svc::HttpReply& reply) {
  const std::string* mobile = call.form.Find("mobilenumber");
  if (!IsMobile(mobile)) {
    reply(Message("Invalid Mobile Number", 400));
    return;
  }
  const std::string* mode_field = call.form.Find("mode");
  std::string mode = mode_field ? *mode_field : "1";
  if (mode != "1" && mode != "2") {
    reply(Message("Bad Request", 400));
    return;
  }
  auto player = store_.FindPlayerByMobile(*mobile);
  json answer;
  if (player && player->banned) {
    answer = {{"message", "User Banned"}, {"otp_sent", "0"}};
    reply(Answer(answer));
    return;
  }
  // Only whether the number is known: the name comes with the verified code, so nobody
  // learns whose number it is by asking.
  if (player) {
    answer = {{"message", "User Already Exist !"}};
  } else {
    answer = {{"message", "User Not Exist !"}};
  }
  // The flow goes on (and a code goes out) for a known number logging in or a new number
  // registering; otherwise the client stops at the message.
  bool continues = (mode == "1") == player.has_value();
  if (!continues) {
    answer["otp_sent"] = "0";
    reply(Answer(answer));
    return;
  }
  SendCode(
      *mobile, call.request.client_address, *send_,
      [answer](OtpIssue issue, bool sent) mutable {
        answer["otp_sent"] = sent ? "1" : "0";
        if (issue != OtpIssue::kIssued) {
          answer["otp_error"] = IssueText(issue);
        } else if (!sent) {
          answer["otp_error"] = "SMS Failed";
        }
        return Answer(answer);
      },
      std::move(reply));
}

void ApiService::ResendOtp(const Call& call, svc::HttpReply& reply) {
  const std::string* mobile = call.form.Find("mobilenumber");
  if (!IsMobile(mobile)) {
    reply(Message("Invalid Mobile Number", 400));
    return;
  }
  SendCode(
      *mobile, call.request.client_address, *resend_,
      [](OtpIssue issue, bool sent) {
        if (issue != OtpIssue::kIssued) return Message(IssueText(issue));
        return Message(sent ? "OTP Sent" : "SMS Failed");
      },
      std::move(reply));
}

void ApiService::VerifyOtp(const Call& call, svc::HttpReply& reply) {
  const std::string* mobile = call.form.Find("mobilenumber");
  const std::string* code = call.form.Find("otp");
  if (!IsMobile(mobile)) {
    reply(Message("Invalid Mobile Number", 400));
    return;
  }
  if (code == nullptr) {
    reply(Message("Bad Request", 400));
    return;
  }
  switch (otp_.Verify(*mobile, *code)) {
    case OtpCheck::kWrong:
      reply(Message("OTP Verification Failed!"));
      return;
    case OtpCheck::kExpired:
      reply(Message("OTP Expired"));
      return;
    case OtpCheck::kVerified:
      break;
  }
  auto player = store_.FindPlayerByMobile(*mobile);
  if (player && player->banned) {
    reply(Message("User Banned"));
    return;
  }
  if (player) {
    // One signed-in device per player: this sign-in ends the tokens of every earlier one.
    std::string token = NewToken();
    store_.AddPlayerSession(HashSecret(token), {"player", player->id, *mobile,
                                                clock_() + settings_.session_days * 24 * 3600});
    reply(Answer({{"message", "OTP Verified"},
                  {"playerid", std::to_string(player->id)},
                  {"playername", player->name},
                  {"token", token}}));
    return;
  }
  // A verified new number gets a token good only for registering that number.
  std::string token = NewSession("registration", 0, *mobile, settings_.registration_minutes * 60);
  reply(Answer(
      {{"message", "OTP Verified"}, {"playerid", ""}, {"playername", ""}, {"token", token}}));
}

void ApiService::Registration(const Call& call, svc::HttpReply& reply) {
  const std::string* mobile = call.form.Find("mobilenumber");
  std::string_view header = call.request.Header("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  std::string_view token = header.substr(0, kBearer.size()) == kBearer
                               ? header.substr(kBearer.size())
                               : std::string_view();
  std::string registration_hash;
  bool allowed = false;
  if (IsToken(token) && IsMobile(mobile)) {
    registration_hash = HashSecret(token);
    auto session = store_.FindSession(registration_hash);
    allowed = session && session->kind == "registration" && session->mobile == *mobile &&
              session->expires_at > clock_();
  }
  if (!allowed) {
    reply(Message("Unauthorized", 401));
    return;
  }
  const std::string* name = call.form.Find("playername");
  const std::string* email = call.form.Find("email");
  const std::string* device = call.form.Find("device_token");
  const std::string* refer = call.form.Find("refer_code");
  std::string why;
  std::optional<std::string> clean = CleanPlayerName(name ? *name : "", &why);
  if (!clean) {
    // The text the app shows for a refused registration, and the reason beside it.
    reply(Answer({{"message", "Something is wrong"}, {"error", why}}));
    return;
  }
  NewPlayer player{*mobile, *clean, email ? *email : "", device ? *device : "", std::nullopt};
  if (refer != nullptr && !refer->empty()) {
    player.referred_by = store_.FindPlayerByReferCode(*refer);
    if (!player.referred_by) {
      reply(Message("Invalid Refer Code"));
      return;
    }
  }
  std::string session_token = NewToken();
  int64_t now = clock_();
  auto id = store_.CreatePlayer(player, settings_.signup_bonus, settings_.refer_bonus,
                                HashSecret(session_token), now + settings_.session_days * 24 * 3600,
                                registration_hash, now);
  if (!id) {
    reply(Message("Something is wrong"));
    return;
  }
  reply(Answer({{"message", "User Created Successfully !"},
                {"playerid", std::to_string(*id)},
                {"token", session_token}}));
}

void ApiService::GetBots(const Call&, svc::HttpReply& reply) {
  reply({200, bots_answer_, "application/json"});
}

void ApiService::AppVersion(const Call&, svc::HttpReply& reply) {
  reply({200, version_answer_, "application/json"});
}

void ApiService::Health(const Call&, svc::HttpReply& reply) {
  reply({200, R"({"status":"ok"})", "application/json"});
}

void ApiService::Details(const Call& call, svc::HttpReply& reply) {
  auto id = Authorize(call, reply);
  if (!id) return;
  auto details = store_.Details(*id);
  if (!details) {
    reply(Message("Unauthorized", 401));
    return;
  }
  const Player& p = details->player;
  const std::string balance = std::to_string(details->balance);
  PlayerGameCounts games;
  {
    auto db = store_.Pool().Acquire();
    games = CountGames(*db, *id);
  }
  json data = {
      {"username", p.name},
      {"useremail", p.email},
      {"userphone", p.mobile},
      {"playcoin", balance},
      {"totalcoin", balance},
      // Winnings are what games paid in, as far as the balance still holds them.
      {"wincoin", std::to_string(std::min(details->game_won, details->balance))},
      {"refrelCoin", std::to_string(details->refer_coin)},
      {"game_played_amount", std::to_string(details->game_staked)},
      {"game_win_amount", std::to_string(details->game_won)},
      {"refer_code", p.refer_code},
      {"accountHolder", ""},
      {"accountNumber", ""},
      {"ifsc", ""},
      {"bankname", ""},
      {"photo", nullptr},
      {"GamePlayed", std::to_string(games.played)},
      {"twoPlayWin", std::to_string(games.two_seat_wins)},
      {"FourPlayWin", std::to_string(games.four_seat_wins)},
      {"HandGamePlayed", "0"},
      {"hg_win", "0"},
  };
  std::string body = R"({"message":"All Details Fetched Successfully","playerdata":)";
  body += Dump(data);
  body += details_tail_;
  reply({200, std::move(body), "application/json"});
}

void ApiService::ReferHistory(const Call& call, svc::HttpReply& reply) {
  auto id = Authorize(call, reply);
  if (!id) return;
  json list = json::array();
  for (const Referral& r : store_.Referrals(*id)) {
    list.push_back({{"photo", ""}, {"username", r.username}, {"amount", std::to_string(r.amount)}});
  }
  reply(Answer({{"referraldata", list}}));
}

void ApiService::Banners(const Call& call, svc::HttpReply& reply) {
  if (!Authorize(call, reply)) return;
  reply({200, banners_answer_, "application/json"});
}

void ApiService::Logout(const Call& call, svc::HttpReply& reply) {
  std::string hash;
  if (!Authorize(call, reply, &hash)) return;
  store_.EndSession(hash);
  reply(Message("Logged Out"));
}

}  // namespace api

namespace api {

bool ApiService::AuthorizeService(const Call& call, svc::HttpReply& reply) {
  std::string_view key = call.request.Header("x-service-key");
  if (!settings_.service_key.empty() && SameSecret(key, settings_.service_key)) return true;
  spdlog::warn("{} from {} without the service key", svc::Printable(call.request.path),
               call.request.client_address);
  reply(Message("Unauthorized", 401));
  return false;
}

void ApiService::SessionOpen(const Call& call, svc::HttpReply& reply) {
  if (!AuthorizeService(call, reply)) return;
  const std::string* room = call.form.Find("room");
  const std::string* key = call.form.Find("key");
  const std::string* kind = call.form.Find("kind");
  const std::string* ref = call.form.Find("ref");
  auto seats = ParseList(call.form.Find("seats"), kMaxSeats);
  auto stake = ParseId(call.form.Find("stake"));
  static const std::set<std::string, std::less<>> kKinds = {"menu", "private", "contest",
                                                            "challenge", "league"};
  if (room == nullptr || room->empty() || room->size() > 128 || key == nullptr || key->empty() ||
      key->size() > 128 || kind == nullptr || !kKinds.contains(*kind) ||
      (ref != nullptr && ref->size() > 64) || !seats || seats->size() < 2 || !stake ||
      *stake <= 0 || *stake > kMaxStake) {
    spdlog::warn("session open from {} refused: malformed", call.request.client_address);
    reply(Message("Bad Request", 400));
    return;
  }
  // One seat per person: the same player twice would be charged twice for one game.
  std::set<int64_t> people;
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
  GameOpen open{*key, *room, *seats, *stake, *kind, ref ? *ref : ""};
  OpenOutcome out = games_.Open(open, clock_());
  switch (out.status) {
    case OpenStatus::kOpened:
      reply(Answer({{"status", "opened"},
                    {"gs", std::to_string(out.session_id)},
                    {"firstPrize", std::to_string(out.first_prize)}}));
      return;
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
  std::optional<std::vector<int64_t>> points = std::vector<int64_t>{};
  if (points_text != nullptr && !points_text->empty()) points = ParseList(points_text, kMaxSeats);
  const std::string* seed = call.form.Find("seed");
  if (!id || !places || !points) {
    spdlog::warn("session record from {} refused: malformed", call.request.client_address);
    reply(Answer({{"status", "bad_record"}}, 400));
    return;
  }
  GameRecord record{*id, {}, *points, seed ? *seed : ""};
  for (int64_t p : *places) record.places.push_back(static_cast<int>(std::min<int64_t>(p, 99)));
  RecordStatus status = games_.Record(record, clock_(), settings_.session_void_seconds);
  bool accepted = status == RecordStatus::kSettled || status == RecordStatus::kAlreadySettled;
  if (!accepted) {
    spdlog::warn("session {} record refused: {}", *id, RecordStatusText(status));
  }
  reply(Answer({{"status", RecordStatusText(status)}}, accepted ? 200 : 409));
}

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
  auto player = Authorize(call, reply);
  if (!player) return;
  // The stake was charged when the session opened; this only tells the seat its balance.
  auto session = SeatedSession(call, *player);
  if (!session || session->state == "void") {
    reply(Message("Not Joined"));
    return;
  }
  const std::string balance = std::to_string(store_.Balance(PlayerAccount(*player)));
  reply(Answer({{"message", "Coin Updated"}, {"notice", "Coin Updated"}, {"totalcoin", balance}}));
}

void ApiService::GameplayStatus(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  auto session = SeatedSession(call, *player);
  if (!session || session->state == "void") {
    reply(Message("Not Won"));
    return;
  }
  if (session->state == "open") {
    reply(Message("Win Pending"));
    return;
  }
  const bool won = session->winner_seat >= 0 &&
                   static_cast<size_t>(session->winner_seat) < session->seats.size() &&
                   session->seats[session->winner_seat].player_id == *player;
  if (!won) {
    reply(Message("Not Won"));
    return;
  }
  const std::string balance = std::to_string(store_.Balance(PlayerAccount(*player)));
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
  if (!session || session->kind != "league") {
    reply(Message("Not Joined"));
    return;
  }
  reply(Message("Points Updated"));
}

}  // namespace api
