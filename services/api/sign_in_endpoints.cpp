// Sign-in: the number check, codes sent and checked, registration and logout.
#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"
#include "api/token.h"
#include "names/player_name.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

const char* IssueText(OtpIssue issue) {
  return issue == OtpIssue::kPleaseWait ? "Please Wait" : "Too Many Requests";
}

}  // namespace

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
  int64_t tries_left = 0;
  switch (otp_.Verify(*mobile, *code, &tries_left)) {
    case OtpCheck::kWrong:
      // How many more the code takes, so the app can say so (0: ask for a new one).
      reply(Answer(
          {{"message", "OTP Verification Failed!"}, {"tries_left", std::to_string(tries_left)}}));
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
  std::optional<std::string> clean = names::CleanPlayerName(name ? *name : "", &why);
  if (!clean) {
    // The text the app shows for a refused registration, and the reason beside it.
    reply(Answer({{"message", "Something is wrong"}, {"error", why}}));
    return;
  }
  // The terms admit only players of 18 or older: the form must say the player confirmed it.
  const std::string* adult = call.form.Find("adult");
  if (adult == nullptr || *adult != "1") {
    reply(Answer({{"message", "Something is wrong"}, {"error", "Confirm you are 18 or older"}}));
    return;
  }
  NewPlayer player{*mobile, *clean, email ? *email : "", device ? *device : "", std::nullopt, true};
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

void ApiService::Logout(const Call& call, svc::HttpReply& reply) {
  std::string hash;
  if (!Authorize(call, reply, &hash)) return;
  store_.EndSession(hash);
  reply(Message("Logged Out"));
}

}  // namespace api

namespace api {}  // namespace api
