/*
 * Runs HTTP requests as libcurl transfers without blocking the loop, and gives each result to its
 * caller's callback. `Send` turns a request into a `Transfer` and queues it; a frame callback then
 * calls `Poll`, which drives curl, collects ended transfers and only afterwards runs callbacks.
 * `transfers_` owns what is still under way, and a transfer leaves it before its callback runs.
 * Setup failures take the same path, so `Send` itself calls nobody back. `Fetch` wraps this in a
 * promise.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

#include "platform/log.h"

namespace platform {
namespace {

// curl_global_init is not thread-safe; the client only runs on the loop's thread,
// and the first client made does it once for the process.
void InitCurlOnce() {
  // The static's initializer runs at the first call only. A failed init is logged and not tried
  // again, since `done` becomes true either way.
  static const bool done = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::Error("http: curl init failed");
    return true;
  }();
  (void)done;
}

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

std::string SecondsText(Duration d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", ToSeconds(d));
  return buf;
}

}  // namespace

HttpRequest HttpRequest::Form(std::string url, FormFields fields) {
  HttpRequest r;
  r.method = Method::kPost;
  r.url = std::move(url);
  r.fields = std::move(fields);
  return r;
}

HttpRequest HttpRequest::Multipart(std::string url, FormFields fields,
                                   std::vector<FilePart> files) {
  // `Send` chooses multipart by `files` being non-empty, so with no files this goes out as a plain
  // urlencoded form.
  HttpRequest r = Form(std::move(url), std::move(fields));
  r.files = std::move(files);
  return r;
}

HttpRequest HttpRequest::Get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

HttpRequest HttpRequest::Picture(std::string url) {
  HttpRequest r = Get(std::move(url));
  r.headers.push_back("Accept: image/*");
  r.follow_redirects = true;
  return r;
}

// curl holds raw pointers to this object and its `errbuf`, so it must keep its address. The
// `unique_ptr` allows that: the vector may grow or erase while the object stays put.
struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string body;
  std::size_t max_bytes = 0;
  bool too_big = false;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::string setup_error;  // non-empty: never started, fails on the next poll
  OwnerRef owner;
  Callback done;
  TimePoint deadline{};
  bool in_multi = false;

  ~Transfer() {
    // The easy handle goes first because it still refers to the mime data and the header list. It
    // must already be out of the multi handle.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (mime != nullptr) curl_mime_free(mime);
    if (headers != nullptr) curl_slist_free_all(headers);
  }

  static size_t Write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // The cap is inclusive: with `max_bytes` 10 and 8 bytes held, a chunk of 2 is kept and a chunk
    // of 3 ends the transfer.
    if (t->body.size() + n > t->max_bytes) {
      t->too_big = true;
      return 0;  // makes curl end the transfer with a write error
    }
    t->body.append(data, n);
    return n;
  }
};

HttpClient::HttpClient(MainLoop& loop, Options options) : loop_(loop), options_(options) {
  InitCurlOnce();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) Log::Error("http: cannot make a transfer handle set");
  loop_.OnFrame(
      [this](Duration) {
        Poll();
        if (!transfers_.empty()) loop_.PollBy(loop_.Now() + kNetworkPoll);
      },
      owner_.Ref());
}

HttpClient::~HttpClient() {
  // curl wants easy handles removed from the multi handle before they are cleaned up, and the
  // multi handle cleaned up last.
  for (auto& t : transfers_) {
    if (t->in_multi) curl_multi_remove_handle(Multi(multi_), t->easy);
  }
  transfers_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(Multi(multi_));
}

void HttpClient::Send(HttpRequest request, OwnerRef owner, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->owner = std::move(owner);
  t->done = std::move(done);
  t->max_bytes = options_.max_answer_bytes;
  // The limit counts from this call, so connecting and redirects use up the same time.
  t->deadline = loop_.Now() + options_.time_limit;
  t->easy = curl_easy_init();
  if (multi_ == nullptr || t->easy == nullptr) {
    t->setup_error = "cannot start a transfer";
    transfers_.push_back(std::move(t));
    return;
  }
  CURL* e = t->easy;
  // `ok` gathers the settings without which the request must not start; after one fails, the later
  // checked ones are not even tried.
  bool ok = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // Without this a redirect is itself the answer: a 302 arrives as completed, and `Failed()` is
  // false for it.
  if (request.follow_redirects) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
  }
  for (const std::string& h : request.headers)
    t->headers = curl_slist_append(t->headers, h.c_str());
  if (request.method == HttpRequest::Method::kPost) {
    if (!request.files.empty()) {
      t->mime = curl_mime_init(e);
      for (const auto& [name, value] : request.fields) {
        curl_mimepart* part = curl_mime_addpart(t->mime);
        curl_mime_name(part, name.c_str());
        // curl copies the bytes of each part, so `request` may go away when `Send` returns.
        curl_mime_data(part, value.data(), value.size());
      }
      for (const FilePart& f : request.files) {
        curl_mimepart* part = curl_mime_addpart(t->mime);
        curl_mime_name(part, f.field.c_str());
        curl_mime_filename(part, f.file_name.c_str());
        curl_mime_type(part, f.content_type.c_str());
        curl_mime_data(part, reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
    } else {
      std::string form;
      for (const auto& [name, value] : request.fields) {
        // Names and values are escaped separately so that their own "&" and "=" cannot split the
        // form: {"a", "1 2"}, {"b", "&"} becomes "a=1%202&b=%26".
        char* n = curl_easy_escape(e, name.data(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(e, value.data(), static_cast<int>(value.size()));
        if (n == nullptr || v == nullptr) ok = false;
        if (!form.empty()) form += '&';
        form += std::string(n != nullptr ? n : "") + "=" + (v != nullptr ? v : "");
        curl_free(n);
        curl_free(v);
      }
      // The size must be set before the copy, as it tells curl how many bytes to take; the copy is
      // needed because `form` is local.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form.c_str());
      t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
    }
  }
  // curl adds "Expect: 100-continue" to larger posts; servers need not know it.
  t->headers = curl_slist_append(t->headers, "Expect:");
  // curl keeps the list pointer without copying, so this comes after the last append, and the
  // transfer owns the list.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (!ok) {
    t->setup_error = "request could not be set up (address or form)";
  } else if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    t->setup_error = "cannot start a transfer";
  } else {
    t->in_multi = true;
  }
  transfers_.push_back(std::move(t));
}

Future<HttpResponse> HttpClient::Fetch(HttpRequest request, OwnerRef owner) {
  // Shared because a `std::function` must be copyable. If the transfer is abandoned, the callback
  // is destroyed with its promise unset.
  auto promise = std::make_shared<Promise<HttpResponse>>(loop_);
  Future<HttpResponse> future = promise->GetFuture();
  Send(std::move(request), std::move(owner),
       [promise](HttpResponse r) { promise->Set(std::move(r)); });
  return future;
}

void HttpClient::Remove(Transfer* t) {
  if (t->in_multi) curl_multi_remove_handle(Multi(multi_), t->easy);
  t->in_multi = false;
}

void HttpClient::Poll() {
  // `polling_` stops a nested call from changing `transfers_` during the scan; it is cleared
  // before the callbacks run.
  if (polling_ || transfers_.empty()) return;
  polling_ = true;
  int running = 0;
  if (multi_ != nullptr) curl_multi_perform(Multi(multi_), &running);

  // Decide every transfer's fate first, run callbacks after: a callback may
  // start new transfers or end the owners of others.
  std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> finished;
  auto take = [&](Transfer* t, HttpResponse r) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [t](const auto& p) { return p.get() == t; });
    if (it == transfers_.end()) return;
    // Removing the handle invalidates curl's message about it, so everything needed from `msg` is
    // read before `take` is called.
    Remove(t);
    finished.emplace_back(std::move(*it), std::move(r));
    transfers_.erase(it);
  };

  int left = 0;
  while (CURLMsg* msg = multi_ != nullptr ? curl_multi_info_read(Multi(multi_), &left) : nullptr) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    for (auto& p : transfers_) {
      if (p->easy == msg->easy_handle) t = p.get();
    }
    if (t == nullptr) continue;
    HttpResponse r;
    // CURLE_OK means an answer came, whatever its status: a 404 is completed and keeps its body,
    // but also gets an error text.
    if (msg->data.result == CURLE_OK) {
      r.completed = true;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.body = std::move(t->body);
      if (r.status >= 400) r.error = "HTTP status " + std::to_string(r.status);
    } else if (t->too_big) {
      r.error = "answer larger than " + std::to_string(t->max_bytes) + " bytes";
    } else {
      r.error = t->errbuf[0] != '\0' ? std::string(t->errbuf)
                                     : std::string(curl_easy_strerror(msg->data.result));
    }
    take(t, std::move(r));
  }

  const TimePoint now = loop_.Now();
  // Collected first because `take` erases from `transfers_`, which would upset the loop over it.
  // Answers that finished in this poll are already out, so they count even when the deadline has
  // passed.
  std::vector<Transfer*> ended;
  for (auto& p : transfers_) {
    if (!p->owner.Alive() || !p->setup_error.empty() || now >= p->deadline)
      ended.push_back(p.get());
  }
  for (Transfer* t : ended) {
    HttpResponse r;
    // A transfer here only because its owner is gone gets no error text; its callback is skipped
    // below.
    if (!t->setup_error.empty()) {
      r.error = t->setup_error;
    } else if (now >= t->deadline) {
      r.error = "no answer within " + SecondsText(options_.time_limit) + " s";
    }
    take(t, std::move(r));
  }
  polling_ = false;

  if (!finished.empty()) loop_.NoteActivity();  // answers may change the screen
  for (auto& [t, r] : finished) {
    // The owner is asked again because an earlier callback in this loop may have ended it.
    if (t->owner.Alive() && t->done) t->done(std::move(r));
  }
}

void HttpClient::WaitForActivity(int ms) {
  if (multi_ == nullptr || transfers_.empty()) return;
  // This only waits: `Poll` must still run to move data and deliver answers. A negative `ms`
  // counts as 0.
  curl_multi_poll(Multi(multi_), nullptr, 0, std::max(ms, 0), nullptr);
}

}  // namespace platform
