// How the service learns whose a hello's token is. The check may finish later and on
// another thread; the caller moves the answer back onto its own strand. The answer is the
// player id the token belongs to ("" when it is no live token); the service admits the
// hello only when that is the id the hello names.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rooms {

class TokenChecker {
 public:
  using Done = std::function<void(std::string owner)>;
  virtual ~TokenChecker() = default;
  // `playerId` is the id the hello names, for checkers that cannot tell an owner themselves.
  virtual void Check(const std::string& playerId, const std::string& token, Done done) = 0;
};

// Development only: every token is the named player's. The program logs that it runs so.
class AcceptAnyToken final : public TokenChecker {
 public:
  void Check(const std::string& playerId, const std::string&, Done done) override {
    done(playerId);
  }
};

// True for a token of the backend's own form (64 lowercase hex characters); nothing else is
// ever sent to the backend.
bool IsBackendToken(const std::string& token);

// Asks the backend: a form post of "token" to BASE + "svc/token/owner" with the header
// "X-Service-Key: <key>". HTTP 200 with "status" "valid" names the owner in "playerid";
// anything else (404, 401, a transport failure, a token of the wrong form) has no owner.
// Runs the requests on its own small pool.
std::unique_ptr<TokenChecker> MakeBackendTokenChecker(std::string baseUrl, std::string serviceKey);

}  // namespace rooms
