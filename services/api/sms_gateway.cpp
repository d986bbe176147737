/*
 * Sends a sign-in code by one of three routes, chosen by name in MakeGateway(): a local log, a
 * form POST or a GET with a query. The two live routes only build their request and share
 * Deliver(), which sets the timeout and reduces the reply to true or false.
 */
#include "api/sms_gateway.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <utility>

#include "common/http_call.h"
#include "common/log.h"

namespace api {

namespace {

// Runs the call; true on a 2xx answer (the answer itself is not read).
bool Deliver(svc::HttpCall call, long timeout_seconds, const char* gateway) {
  call.timeoutMs = timeout_seconds * 1000;
  call.maxAnswer = 0;
  call.what = std::string("sms gateway ") + gateway;
  const svc::CallReply reply = svc::Perform(call);
  if (reply.status < 200 || reply.status >= 300) {
    // Status 0 is not an HTTP status, so only real answers are logged here.
    if (reply.status != 0) spdlog::warn("sms gateway {} failed: HTTP {}", gateway, reply.status);
    return false;
  }
  return true;
}

}  // namespace

bool SandboxGateway::Send(const std::string& mobile, const std::string& code) {
  std::string line = mobile + " " + kOtpTextPrefix + code;
  // One sender at a time, so lines from different threads do not mix in the file or on the
  // console.
  std::lock_guard lock(mutex_);
  std::ofstream log(log_path_, std::ios::app | std::ios::binary);
  if (!log) return false;
  log << line << '\n';
  // Flushed before the state is tested, so a failed write, such as on a full disk, turns into
  // false.
  log.flush();
  std::cout << line << std::endl;
  return static_cast<bool>(log);
}

bool FormPostGateway::Send(const std::string& mobile, const std::string& code) {
  svc::HttpCall call;
  call.url = settings_.a_url;
  call.post = true;
  call.body = svc::UrlEncode({{"message", kOtpTextPrefix + code},
                              {"mobile_number", mobile},
                              {"device", settings_.a_device}});
  call.headers = {"apikey: " + settings_.a_key, "Content-Type: application/x-www-form-urlencoded"};
  return Deliver(std::move(call), static_cast<long>(settings_.timeout_seconds), "A");
}

bool QueryGetGateway::Send(const std::string& mobile, const std::string& code) {
  svc::HttpCall call;
  // Unlike the form, the query carries the bare code without the text prefix. UrlEncode() takes
  // the values as pairs, so none is pasted into the address by hand.
  call.url = settings_.b_url + "?" +
             svc::UrlEncode({{"authorization", settings_.b_key},
                             {"variables_values", code},
                             {"route", "otp"},
                             {"flash", "0"},
                             {"numbers", mobile}});
  call.headers = {"Content-Type: application/json"};
  return Deliver(std::move(call), static_cast<long>(settings_.timeout_seconds), "B");
}

std::unique_ptr<SmsGateway> MakeGateway(const std::string& kind, const GatewaySettings& settings,
                                        const std::string& data_dir) {
  if (kind == "sandbox") return std::make_unique<SandboxGateway>(data_dir + "/sms.log");
  if (kind == "a" && !settings.a_url.empty()) return std::make_unique<FormPostGateway>(settings);
  if (kind == "b" && !settings.b_url.empty()) return std::make_unique<QueryGetGateway>(settings);
  return nullptr;
}

}  // namespace api
