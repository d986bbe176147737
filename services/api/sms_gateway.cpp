#include "api/sms_gateway.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "common/log.h"

namespace api {

namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

std::string Escape(CURL* curl, const std::string& text) {
  char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  std::string out = escaped ? escaped : "";
  curl_free(escaped);
  return out;
}

// Runs a prepared transfer; true on a 2xx answer.
bool Perform(CURL* curl, long timeout_seconds, const char* gateway) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK || status < 200 || status >= 300) {
    spdlog::warn("sms gateway {} failed: {} (HTTP {})", gateway, curl_easy_strerror(rc), status);
    return false;
  }
  return true;
}

}  // namespace

bool SandboxGateway::Send(const std::string& mobile, const std::string& code) {
  std::string line = mobile + " " + kOtpTextPrefix + code;
  std::lock_guard lock(mutex_);
  std::ofstream log(log_path_, std::ios::app | std::ios::binary);
  if (!log) return false;
  log << line << '\n';
  log.flush();
  std::cout << line << std::endl;
  return static_cast<bool>(log);
}

bool FormPostGateway::Send(const std::string& mobile, const std::string& code) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  std::string body = "message=" + Escape(curl, kOtpTextPrefix + code) +
                     "&mobile_number=" + Escape(curl, mobile) +
                     "&device=" + Escape(curl, settings_.a_device);
  std::string key_header = "apikey: " + settings_.a_key;
  curl_slist* headers = curl_slist_append(nullptr, key_header.c_str());
  headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(curl, CURLOPT_URL, settings_.a_url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  bool ok = Perform(curl, static_cast<long>(settings_.timeout_seconds), "A");
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

bool QueryGetGateway::Send(const std::string& mobile, const std::string& code) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  std::string url = settings_.b_url + "?authorization=" + Escape(curl, settings_.b_key) +
                    "&variables_values=" + Escape(curl, code) +
                    "&route=otp&flash=0&numbers=" + Escape(curl, mobile);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  bool ok = Perform(curl, static_cast<long>(settings_.timeout_seconds), "B");
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

std::unique_ptr<SmsGateway> MakeGateway(const std::string& kind, const GatewaySettings& settings,
                                        const std::string& data_dir) {
  if (kind == "sandbox") return std::make_unique<SandboxGateway>(data_dir + "/sms.log");
  if (kind == "a" && !settings.a_url.empty()) return std::make_unique<FormPostGateway>(settings);
  if (kind == "b" && !settings.b_url.empty()) return std::make_unique<QueryGetGateway>(settings);
  return nullptr;
}

}  // namespace api
