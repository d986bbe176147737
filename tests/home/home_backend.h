// A loopback backend for the home and menu tests: answers by path from JSON the
// test sets (and may change while the test runs), counts requests per path.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_stub.h"

namespace test_support {

// The stub's handler and the test both reach the answers and the counts, possibly from different
// threads, so each access to the two maps holds the mutex. That is what lets a test change an
// answer while requests are coming in.
class JsonBackend {
 public:
  JsonBackend()
      : http_([this](const StubRequest& r) {
          std::lock_guard<std::mutex> lock(mu_);
          // Paths are stored without the leading slash and without the query: "/api/x?room=7" is
          // looked up as "api/x". The target must not be empty, or substr would throw.
          std::string path = r.target.substr(1);
          const std::size_t q = path.find('?');
          if (q != std::string::npos) path = path.substr(0, q);
          // Counted before the lookup, so a request to a path with no answer set is counted too,
          // although it gets a 404.
          ++counts_[path];
          auto it = answers_.find(path);
          if (it == answers_.end()) return StubResponse{404, R"({"message":"Not Found"})"};
          return it->second;
        }) {}

  // Replaces the whole answer for the path, status and type included: a later call that gives only
  // a body goes back to 200 and JSON.
  void Set(const std::string& path, std::string body, int status = 200,
           std::string type = "application/json") {
    std::lock_guard<std::mutex> lock(mu_);
    answers_[path] = StubResponse{status, std::move(body), std::move(type)};
  }
  int Count(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    // Indexing adds a zero entry for a path not asked for yet, so the result is 0 and the method
    // can't be const.
    return counts_[path];
  }
  std::string BaseUrl() const { return http_.BaseUrl(); }
  // Every request that came to `path`, in order.
  std::vector<StubRequest> RequestsTo(const std::string& path) const {
    std::vector<StubRequest> out;
    for (StubRequest& r : http_.Requests()) {
      // Compares the whole target, query included. A request for "/api/x?room=7" is not returned
      // for "api/x", although Count() counts it there.
      if (r.target == "/" + path) out.push_back(std::move(r));
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::map<std::string, StubResponse> answers_;
  std::map<std::string, int> counts_;
  HttpStub http_;  // last: stops before the maps go
};

// A details answer with every member, "playcoin" 150 unless replaced.
inline std::string DetailsJson(
    const std::map<std::string, std::string>& player = {},
    const std::map<std::string, std::string>& config = {},
    const std::string& bidvalues = R"([{"entry_fee":"5"},{"entry_fee":"10"},{"entry_fee":"25"}])",
    const std::string& message = "All Details Fetched Successfully") {
  std::map<std::string, std::string> p = {{"username", "Meera"},
                                          {"useremail", "m@example.test"},
                                          {"userphone", "9876543210"},
                                          {"playcoin", "150"},
                                          {"totalcoin", "150"},
                                          {"wincoin", "40"},
                                          {"refrelCoin", "10"},
                                          {"game_played_amount", "300"},
                                          {"game_win_amount", "120"},
                                          {"refer_code", "55123"},
                                          {"accountHolder", "Meera K"},
                                          {"accountNumber", "1234567890"},
                                          {"ifsc", "SBIN0001"},
                                          {"bankname", "SBI"},
                                          {"photo", "null"},
                                          {"GamePlayed", "8"},
                                          {"twoPlayWin", "3"},
                                          {"FourPlayWin", "1"},
                                          {"HandGamePlayed", "2"},
                                          {"hg_win", "1"}};
  std::map<std::string, std::string> c = {{"signup_bonus", "100"},
                                          {"game_time", "600"},
                                          {"website_name", "Ludo Brisk"},
                                          {"min_withdraw", "200"},
                                          {"bot_win_per", "40"},
                                          {"commission", "12.5"},
                                          {"bot_status", "1"},
                                          {"notification", "Welcome to the tables!"}};
  // A given member replaces the default of the same name, and an unknown name is added. Members
  // can't be left out this way.
  for (const auto& [k, v] : player) p[k] = v;
  for (const auto& [k, v] : config) c[k] = v;
  // Each value is written as quoted text with no escaping, so it must not contain a quote or a
  // backslash. A value of null becomes the string "null", not a JSON null.
  auto object = [](const std::map<std::string, std::string>& m) {
    std::string s = "{";
    for (const auto& [k, v] : m) {
      // The text starts as the opening brace alone, so a length above 1 means a pair is already
      // there and a comma is due.
      if (s.size() > 1) s += ",";
      s += "\"" + k + "\":\"" + v + "\"";
    }
    return s + "}";
  };
  // The bid values go in as they are, so they must already be valid JSON.
  return "{\"message\":\"" + message + "\",\"playerdata\":" + object(p) +
         ",\"gameconfig\":" + object(c) + ",\"bidvalues\":" + bidvalues + "}";
}

}  // namespace test_support
