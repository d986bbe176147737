// The backend's face: the routing table, the request loop, and who is asking (player tokens,
// the service key). The endpoints live in one file per group (*_endpoints.cpp).
#include "api/api_service.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/cricket_lists.h"
#include "api/endpoint_answers.h"
#include "api/token.h"
#include "common/log.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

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
      games_(store_, settings_.commission_micro_percent),
      wallet_(store_),
      sealer_(Sealer::FromHex(settings_.wallet_key)),
      competitions_(store_, seed_) {
  for (const SeedPrize& p : seed_.fixed_prizes) {
    // A session caps the prize anyway; say so now rather than at the first table.
    const int64_t cap = PrizeFromPot(p.entry_fee * p.seats, settings_.commission_micro_percent);
    if (p.first_prize > cap)
      spdlog::warn("{} {}: first prize {} is above the pot less the commission, {}; {} is paid",
                   p.kind, p.id, p.first_prize, cap, cap);
    games_.SetFixedPrize(p.kind, p.id, p.first_prize, p.game);
  }
  games_.SetLeagues({seed_.leagues.begin(), seed_.leagues.end()});
  competitions_.Install(clock_());
  games_.SetCompetitions(&competitions_);
  routes_ = {
      {"api/mobile/checkuser", {"POST", &ApiService::CheckUser, true}},
      {"api/mobile/resendotp", {"POST", &ApiService::ResendOtp, true}},
      {"api/mobile/verifyotp", {"POST", &ApiService::VerifyOtp, true}},
      {"api/mobile/registration", {"POST", &ApiService::Registration, true}},
      {"api/player/getbots", {"POST", &ApiService::GetBots}},
      {"api/check/app/version", {"GET", &ApiService::AppVersion}},
      {"api/player/details", {"POST", &ApiService::Details}},
      {"api/player/referhistory", {"POST", &ApiService::ReferHistory}},
      {"api/player/banners", {"POST", &ApiService::Banners}},
      {"api/player/logout", {"POST", &ApiService::Logout, true}},
      {"api/player/gameoutcome", {"POST", &ApiService::GameOutcome}},
      {"health", {"GET", &ApiService::Health}},
      {"terms-conditions.php", {"GET", &ApiService::TermsText}},
      {"privacy-policy.php", {"GET", &ApiService::PrivacyText}},
      {"terms-condition", {"GET", &ApiService::TermsPage}},
      {"privacy-policy", {"GET", &ApiService::PrivacyPage}},
      {"contact-us", {"GET", &ApiService::ContactPage}},
      {"download", {"GET", &ApiService::DownloadPage}},
      {"svc/session/open", {"POST", &ApiService::SessionOpen, true}},
      {"svc/session/renew", {"POST", &ApiService::SessionRenew, true}},
      {"svc/session/record", {"POST", &ApiService::SessionRecord, true}},
      {"svc/token/owner", {"POST", &ApiService::TokenOwner}},
      {"api/join/game", {"POST", &ApiService::JoinGame}},
      {"api/gameplay/status", {"POST", &ApiService::GameplayStatus}},
      {"api/player/playerhistory", {"POST", &ApiService::PlayerHistory}},
      {"api/player/updateleaguepoint", {"POST", &ApiService::LeaguePoints}},
      {"api/player/updateleaguepointbot", {"POST", &ApiService::LeaguePoints}},
      {"api/join/handgame", {"POST", &ApiService::JoinHandGame}},
      {"api/gameplay/handstatus", {"POST", &ApiService::HandStatus}},
      {"api/player/getcricketcontest", {"POST", &ApiService::CricketContests}},
      {"api/player/getleagueusers", {"POST", &ApiService::LeagueUsers}},
      {"api/player/updateprofile", {"POST", &ApiService::UpdateProfile, true}},
      {"api/player/profile/image/update", {"POST", &ApiService::UpdateProfileImage, true}},
      {"api/push/poll", {"POST", &ApiService::PushPoll, true}},
      {"api/player/card", {"POST", &ApiService::PlayerCard}},
      {"api/payment/create", {"POST", &ApiService::PaymentCreate, true}},
      {"api/payment/status", {"POST", &ApiService::PaymentStatus}},
      {"api/payment/notify", {"POST", &ApiService::PaymentNotify, true}},
      {"api/payment/history", {"POST", &ApiService::PaymentHistory}},
      {"payment/index.php", {"GET", &ApiService::PaymentPage}},
      {"payment/pay", {"POST", &ApiService::PaymentPay}},
      {"payment/success", {"GET", &ApiService::PaymentSuccessPage}},
      {"payment/failed", {"GET", &ApiService::PaymentFailedPage}},
      {"api/player/updatebank", {"POST", &ApiService::UpdateBank, true}},
      {"api/amount/withdraw", {"POST", &ApiService::Withdraw, true}},
      {"api/player/gamehistory", {"POST", &ApiService::GameHistory}},
      {"api/player/trxhistory", {"POST", &ApiService::TrxHistory}},
      {"api/player/wthhistory", {"POST", &ApiService::WthHistory}},
      {"api/player/getludocontest", {"POST", &ApiService::LudoContests}},
      {"api/player/getchallanges", {"POST", &ApiService::GetChallenges}},
      {"api/player/createchallange", {"POST", &ApiService::CreateChallenge, true}},
      {"api/player/acceptchallange", {"POST", &ApiService::AcceptChallenge, true}},
      {"api/player/get_tournaments", {"POST", &ApiService::GetTournaments}},
      {"api/player/get_tournament_player", {"POST", &ApiService::TournamentPlayers}},
      {"api/join/tournament", {"POST", &ApiService::JoinTournament, true}},
      {"api/player/tournament_table", {"POST", &ApiService::TournamentTable, true}},
      {"api/player/getleague", {"POST", &ApiService::GetLeagues}},
      {"api/join/handleague", {"POST", &ApiService::JoinLeague, true}},
      {"api/player/getleaguedetails", {"POST", &ApiService::LeagueDetails}},
      {"api/player/getleaguepool", {"POST", &ApiService::LeaguePool}},
      {"api/player/leaderboard", {"GET", &ApiService::Leaderboard}},
  };
  cricket_contests_answer_ =
      CricketContestList(seed_.fixed_prizes, settings_.commission_micro_percent);

  json config = seed_.gameconfig;
  config["signup_bonus"] = settings_.signup_bonus;
  config["refer_bonus"] = std::to_string(settings_.refer_bonus);  // paid per invited sign-up
  config["mode"] = settings_.mode;
  config["min_withdraw"] = std::to_string(settings_.min_withdraw);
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

ApiService::~ApiService() {
  provider_pool_.join();
  write_pool_.join();
  sms_pool_.join();
}

int ApiService::SweepSessions() {
  store_.SweepSessions(clock_());
  const int voided = games_.VoidStale(clock_(), settings_.session_void_seconds);
  competitions_.Sweep(clock_());
  return voided;
}

void ApiService::Handle(svc::HttpRequest request, svc::HttpReply reply) {
  // Form values (codes, names) stay out of the log; the token only masked.
  std::string_view bearer = request.Header("authorization");
  spdlog::debug("{} {} from {} token {}", request.method, svc::Printable(request.path),
                request.client_address,
                svc::MaskSecret(bearer.substr(std::min<size_t>(bearer.size(), 7))));
  std::string_view path = request.path;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.starts_with("pics/") && request.method == "GET") {
    ServePicture(path.substr(5), reply);
    return;
  }
  auto route = routes_.find(path);
  if (route == routes_.end()) {
    reply(Message("Not Found", 404));
    return;
  }
  if (request.method != route->second.method) {
    reply(Message("Method Not Allowed", 405));
    return;
  }
  if (route->second.writes) {
    boost::asio::post(write_pool_, [this, endpoint = route->second.endpoint,
                                    request = std::move(request), reply = std::move(reply)] {
      svc::HttpReply answer = reply;
      Run(endpoint, request, answer);
    });
    return;
  }
  Run(route->second.endpoint, request, reply);
}

void ApiService::Run(Endpoint endpoint, const svc::HttpRequest& request, svc::HttpReply& reply) {
  auto form = svc::ParseForm(request.Header("content-type"), request.body);
  if (!form) {
    reply(Message("Bad Request", 400));
    return;
  }
  try {
    (this->*endpoint)(Call{request, *form}, reply);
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
  auto token = TokenOf(call, reply);
  if (!token) return std::nullopt;
  if (!SessionAllows(store_.FindSession(token->second), token->first, reply)) return std::nullopt;
  if (token_hash != nullptr) *token_hash = token->second;
  return token->first;
}

std::optional<std::pair<int64_t, std::string>> ApiService::TokenOf(const Call& call,
                                                                   svc::HttpReply& reply) {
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
  if (!IsToken(token)) {
    reply(Message("Unauthorized", 401));
    return std::nullopt;
  }
  return std::make_pair(*id, HashSecret(token));
}

bool ApiService::SessionAllows(const std::optional<api::SessionRecord>& session, int64_t id,
                               svc::HttpReply& reply) {
  if (session && session->player_id == id && session->expires_at > clock_()) {
    // Still 401, so the app signs out; the text says why where the app can show it.
    if (session->banned) {
      reply(Message("User Banned", 401));
      return false;
    }
    if (session->kind == "replaced") {
      reply(Message("User Used Diffrent Device", 401));
      return false;
    }
    if (session->kind == "player") return true;
  }
  reply(Message("Unauthorized", 401));
  return false;
}

std::string ApiService::NewSession(const std::string& kind, int64_t player_id,
                                   const std::string& mobile, int64_t lifetime_seconds) {
  // Only the hash is stored, so the returned string is the one copy of the token and has to reach
  // the client in this answer.
  std::string token = NewToken();
  store_.AddSession(HashSecret(token), {kind, player_id, mobile, clock_() + lifetime_seconds});
  return token;
}

bool ApiService::AuthorizeService(const Call& call, svc::HttpReply& reply) {
  std::string_view key = call.request.Header("x-service-key");
  if (!settings_.service_key.empty() && SameSecret(key, settings_.service_key)) return true;
  spdlog::warn("{} from {} without the service key", svc::Printable(call.request.path),
               call.request.client_address);
  reply(Message("Unauthorized", 401));
  return false;
}

}  // namespace api
