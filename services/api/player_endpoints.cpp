// The player's details and the pages: bots, version, health, details, referrals, legal
// texts and pages, banners.
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// The "player_id" of a legal text request: 16 upper-case hexadecimal characters.
bool LegalPlayerIdOk(std::string_view query) {
  constexpr std::string_view kKey = "player_id=";
  if (query.substr(0, kKey.size()) != kKey) return false;
  const std::string_view id = query.substr(kKey.size());
  if (id.size() != 16) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// `text` as a small web page: escaped, paragraphs at blank lines, line breaks kept.
std::string WebPage(const std::string& text) {
  std::string title = text.substr(0, text.find('\n'));
  auto escape = [](std::string_view in) {
    std::string out;
    for (char c : in) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  std::string body;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\n\n", start);
    const std::string_view para = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    std::string p = escape(para);
    for (std::size_t i = 0; (i = p.find('\n', i)) != std::string::npos; i += 5)
      p.replace(i, 1, "<br>\n");
    if (!p.empty()) body += "<p>" + p + "</p>\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width\"><title>" +
         escape(title) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

}  // namespace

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
  // The token and the details in one query: this is the busiest read of the app.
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
  const Player& p = details->player;
  const std::string balance = std::to_string(details->balance);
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
      {"GamePlayed", "0"},
      {"twoPlayWin", "0"},
      {"FourPlayWin", "0"},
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

void ApiService::TermsText(const Call& call, svc::HttpReply& reply) {
  if (!LegalPlayerIdOk(call.request.query)) {
    reply(Message("Bad Request", 400));
    return;
  }
  reply({200, seed_.pages.terms, "text/plain; charset=utf-8"});
}

void ApiService::PrivacyText(const Call& call, svc::HttpReply& reply) {
  if (!LegalPlayerIdOk(call.request.query)) {
    reply(Message("Bad Request", 400));
    return;
  }
  reply({200, seed_.pages.privacy, "text/plain; charset=utf-8"});
}

void ApiService::TermsPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.terms), "text/html; charset=utf-8"});
}

void ApiService::PrivacyPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.privacy), "text/html; charset=utf-8"});
}

void ApiService::ContactPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.contact), "text/html; charset=utf-8"});
}

void ApiService::Banners(const Call& call, svc::HttpReply& reply) {
  if (!Authorize(call, reply)) return;
  reply({200, banners_answer_, "application/json"});
}

}  // namespace api
