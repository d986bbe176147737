// How the service learns that a hello's token belongs to its player id. The check
// may finish later and on another thread; the caller moves the answer back onto
// its own strand.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rooms {

class TokenChecker {
 public:
  using Done = std::function<void(bool valid)>;
  virtual ~TokenChecker() = default;
  virtual void Check(const std::string& playerId, const std::string& token, Done done) = 0;
};

// Development only: every token is valid. The program logs that it runs this way.
class AcceptAnyToken final : public TokenChecker {
 public:
  void Check(const std::string&, const std::string&, Done done) override { done(true); }
};

// Asks the backend: a form post of "playerid" to BASE + "api/player/details" with the
// header "Authorization: Bearer <token>". HTTP 200 whose "message" is
// "All Details Fetched Successfully" is valid; anything else (401, a transport
// failure, another message) is not. Runs the requests on its own small pool.
std::unique_ptr<TokenChecker> MakeBackendTokenChecker(std::string baseUrl);

}  // namespace rooms
