// A tiny HTTP server on 127.0.0.1 for tests: it answers each request through a
// handler the test gives and records what arrived.
//
// It runs on its own thread (it stands in for a server process), picks a free
// port, keeps connections alive as clients expect, and stops when destroyed.
// A handler may ask for no answer at all (`hang`) to play a server that stalls.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct StubRequest {
  std::string method;                          // "GET", "POST"
  std::string target;                          // "/api/player/details"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string Header(const std::string& lower_name) const;
  // The urlencoded body as fields, in order, decoded.
  std::vector<std::pair<std::string, std::string>> Form() const;
  // The decoded value of one form field, empty when missing.
  std::string Field(const std::string& name) const;
};

struct StubResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool hang = false;  // never answer (the connection stays open until the stub stops)

  static StubResponse Hang() {
    StubResponse r;
    r.hang = true;
    return r;
  }
};

class HttpStub {
 public:
  using Handler = std::function<StubResponse(const StubRequest&)>;

  explicit HttpStub(Handler handler);
  ~HttpStub();
  HttpStub(const HttpStub&) = delete;
  HttpStub& operator=(const HttpStub&) = delete;

  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;
  int Port() const { return port_; }
  std::vector<StubRequest> Requests() const;
  std::size_t RequestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace test_support
