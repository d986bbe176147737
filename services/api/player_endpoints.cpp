// The player's details and what the app loads beside them: bots, version, health, details,
// referrals, banners (the site's pages are in site_pages.cpp).
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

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
  // The token and the details (game counts and picture included) in one query: this is the
  // busiest read of the app.
  auto token = TokenOf(call, reply);
  if (!token) return;
  std::optional<PlayerDetails> details;
  if (!SessionAllows(store_.SessionAndDetails(token->second, token->first, &details), token->first,
                     reply)) {
    return;
  }
  if (!details) {
    reply(Message("Unauthorized", 401));
    return;
  }
  if (settings_.mode == "practice") {
    // The day's first details carry the day's grant already.
    const int64_t before = details->bonus;
    GrantPracticeDay(token->first);
    if (auto again = store_.Details(token->first); again && again->bonus != before) details = again;
  }
  const Player& p = details->player;
  const std::string balance = std::to_string(details->balance);
  json data = {
      {"username", p.name},
      {"useremail", p.email},
      {"userphone", p.mobile},
      {"playcoin", balance},
      {"totalcoin", balance},
      {"wincoin", std::to_string(details->winnings)},
      // The app shows this as the bonus part of the balance.
      {"refrelCoin", std::to_string(details->bonus)},
      {"game_played_amount", std::to_string(details->game_staked)},
      {"game_win_amount", std::to_string(details->game_won)},
      {"refer_code", p.refer_code},
      {"accountHolder", details->bank.holder},
      {"accountNumber", details->bank.account_masked},
      {"ifsc", details->bank.ifsc},
      {"bankname", details->bank.bank_name},
      {"photo", nullptr},  // the address, below, once the player has a picture
      {"GamePlayed", std::to_string(details->games_played)},
      {"twoPlayWin", std::to_string(details->two_seat_wins)},
      {"FourPlayWin", std::to_string(details->four_seat_wins)},
      {"HandGamePlayed", "0"},
      {"hg_win", "0"},
  };
  if (details->has_picture) {
    std::string photo = PictureAddress(call, token->first);
    if (!photo.empty()) data["photo"] = photo;
  }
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

}  // namespace api
