// The backend the login tests talk to, found by its base address.
//
// The flow tests need only a base address and the folder where the sandbox SMS
// gateway writes "sms.log" ("<number> Your OTP for Pavix is NNNNN" per line), so
// the same tests run against this in-process stand-in or against the real
// `ludobrisk-api` process started with --listen 127.0.0.1:0 --data DIR. The
// stand-in speaks the login part of the contract: checkuser with "mode",
// resendotp, verifyotp with session and registration tokens (a sign-in ends the
// player's earlier sessions; a wrong code says its tries left), registration (only
// with "adult" = 1), details and logout behind the bearer
// token (401 otherwise, saying so for a token a later sign-in ended), getbots and
// the version.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "support/http_stub.h"

namespace test_support {

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;
  virtual std::string BaseUrl() const = 0;
  virtual std::string DataDir() const = 0;
  // The code in the last SMS to `number`, read from DataDir()/sms.log.
  std::optional<std::string> LastOtp(const std::string& number) const;
  // Lines in sms.log for `number`.
  int SmsCount(const std::string& number) const;
};

class ContractStub : public BackendUnderTest {
 public:
  ContractStub();
  ~ContractStub() override;

  std::string BaseUrl() const override { return http_->BaseUrl(); }
  std::string DataDir() const override { return dir_; }

  // An account made outside the app (another device registered it).
  void AddPlayer(const std::string& number, const std::string& name, long balance);
  void Ban(const std::string& number);
  // Every later send fails at the gateway.
  void FailSms();
  // The next answer to `path` ("api/...") is this one instead.
  void OverrideOnce(const std::string& path, StubResponse answer);
  HttpStub& Http() { return *http_; }

 private:
  struct Player {
    std::string id;
    std::string name;
    std::string number;
    long balance = 0;
  };
  StubResponse Handle(const StubRequest& r);
  void SendOtp(const std::string& number);
  std::string NewToken();

  std::string dir_;
  mutable std::mutex mu_;
  std::map<std::string, Player> players_;          // by number
  std::map<std::string, std::string> otps_;        // number -> live code
  std::map<std::string, int> tries_;               // number -> wrong tries
  std::map<std::string, std::string> sessions_;    // token -> player id
  std::map<std::string, std::string> replaced_;    // ended by a later sign-in: token -> id
  std::map<std::string, std::string> reg_tokens_;  // token -> verified number
  std::map<std::string, StubResponse> overrides_;
  std::set<std::string> banned_;
  bool sms_fails_ = false;
  int next_id_ = 1001;
  unsigned next_code_ = 40321;
  unsigned next_token_ = 1;
  std::unique_ptr<HttpStub> http_;  // last: stops before the state above goes
};

// The real service as a child process: `program --listen 127.0.0.1:0 --data DIR`,
// ready once it printed "listening on 127.0.0.1:PORT"; stopped when destroyed.
class ApiProcess : public BackendUnderTest {
 public:
  // nullptr (and `*error`) when it does not start or print its port within 10 s.
  static std::unique_ptr<ApiProcess> Start(const std::string& program, std::string* error);
  ~ApiProcess() override;

  std::string BaseUrl() const override { return base_url_; }
  std::string DataDir() const override { return dir_; }

 private:
  ApiProcess() = default;
  int pid_ = -1;
  int out_ = -1;  // its standard output
  std::string dir_;
  std::string base_url_;
};

// The backend the flow tests use: the program named by LB_API_BIN when that is
// set (the real service), else the in-process stand-in.
std::unique_ptr<BackendUnderTest> MakeBackendUnderTest();

}  // namespace test_support
