// HTTP transfers on libcurl's multi interface, driven by the main loop.
//
// No thread: every frame the loop calls Poll(), which lets curl move the bytes
// that are ready and hands finished transfers to their callers. A transfer
// belongs to an owner (a screen's task scope); once the owner is gone the
// transfer is abandoned at the next poll and its answer is never delivered.
// Each transfer has a time limit on the loop clock (default 20 s): past it the
// transfer ends as a transport failure, so a server that never answers cannot
// hold a screen for ever. Only http and https are spoken, answers are capped in
// size, and nothing of a request (headers, form) is logged here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/task.h"

namespace platform {

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct FilePart {
  std::string field;         // form field name
  std::string file_name;     // name sent with the part
  std::string content_type;  // e.g. "image/png"
  std::vector<std::uint8_t> bytes;
};

struct HttpRequest {
  enum class Method { kGet, kPost };
  Method method = Method::kGet;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  FormFields fields;                 // POST body
  std::vector<FilePart> files;       // non-empty: multipart/form-data
  bool follow_redirects = false;     // pictures may be redirected; backend calls are not

  // POST as application/x-www-form-urlencoded (an empty form is an empty body).
  static HttpRequest Form(std::string url, FormFields fields);
  // POST as multipart/form-data: the fields, then the file parts.
  static HttpRequest Multipart(std::string url, FormFields fields, std::vector<FilePart> files);
  // GET without a body.
  static HttpRequest Get(std::string url);
  // GET of a picture: asks for an image and follows a few http(s) redirects.
  static HttpRequest Picture(std::string url);
};

struct HttpResponse {
  bool completed = false;  // false: no answer (connection, name, time limit, size cap)
  long status = 0;         // HTTP status when completed
  std::string body;
  std::string error;  // what went wrong, for the log (never holds request data)

  // A transport failure in the backend's sense: no answer, or status 400 and above.
  bool Failed() const { return !completed || status >= 400; }
};

class HttpClient {
 public:
  struct Options {
    Duration time_limit = Seconds(20);
    std::size_t max_answer_bytes = 16u << 20;
  };
  using Callback = std::function<void(HttpResponse)>;

  // Registers its poll as a frame callback of `loop`.
  HttpClient(MainLoop& loop, Options options);
  explicit HttpClient(MainLoop& loop) : HttpClient(loop, Options()) {}
  ~HttpClient();  // abandons every transfer (no callback runs)
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a transfer; `done` runs on the loop (from Poll) once it ends, unless
  // `owner` is gone by then. A request that cannot even be set up (bad address)
  // ends as a failure on the next poll.
  void Send(HttpRequest request, OwnerRef owner, Callback done);
  // The same as an awaitable: `co_await http.Fetch(req, Tasks().Ref())` yields
  // the response, or nullopt when the transfer was abandoned.
  Future<HttpResponse> Fetch(HttpRequest request, OwnerRef owner);

  // Moves what is ready without blocking, ends transfers past their time limit
  // or whose owner is gone, and runs the callbacks of finished ones.
  void Poll();
  // Waits up to `ms` for socket activity of the running transfers (tests use it
  // between polls instead of spinning); returns at once when none is running.
  void WaitForActivity(int ms);

  std::size_t InFlight() const { return transfers_.size(); }
  const Options& GetOptions() const { return options_; }
  MainLoop& Loop() const { return loop_; }

 private:
  struct Transfer;
  void Remove(Transfer* t);

  MainLoop& loop_;
  Options options_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Transfer>> transfers_;
  bool polling_ = false;
  Owner owner_;
};

}  // namespace platform
