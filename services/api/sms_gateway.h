// Where OTP texts go. The sandbox (default) appends "<number> <text>" to DIR/sms.log and prints
// the same line on standard output, so a developer can sign in at once; gateway A posts a
// form with an "apikey" header, gateway B sends a GET whose query carries the code. Send()
// blocks for at most the configured timeout, so callers run it off the request threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "api/api_settings.h"

namespace api {

inline constexpr const char* kOtpTextPrefix = "Your OTP for Pavix is ";

class SmsGateway {
 public:
  virtual ~SmsGateway() = default;
  // True when the gateway took the message.
  virtual bool Send(const std::string& mobile, const std::string& code) = 0;
};

class SandboxGateway : public SmsGateway {
 public:
  explicit SandboxGateway(std::string log_path) : log_path_(std::move(log_path)) {}
  bool Send(const std::string& mobile, const std::string& code) override;

 private:
  std::string log_path_;
  std::mutex mutex_;
};

class FormPostGateway : public SmsGateway {  // gateway A
 public:
  explicit FormPostGateway(GatewaySettings settings) : settings_(std::move(settings)) {}
  bool Send(const std::string& mobile, const std::string& code) override;

 private:
  GatewaySettings settings_;
};

class QueryGetGateway : public SmsGateway {  // gateway B
 public:
  explicit QueryGetGateway(GatewaySettings settings) : settings_(std::move(settings)) {}
  bool Send(const std::string& mobile, const std::string& code) override;

 private:
  GatewaySettings settings_;
};

// "sandbox", "a" or "b"; nullptr for another name or a live gateway without its address.
std::unique_ptr<SmsGateway> MakeGateway(const std::string& kind, const GatewaySettings& settings,
                                        const std::string& data_dir);

}  // namespace api
