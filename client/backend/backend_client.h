// The one way screens talk to the backend API.
//
// A request is a form post (or, for the two paths that want it, a GET) to the
// base address followed by an "api/..." path, fields in the order the caller
// gives. Player requests start their form with PlayerForm() ("playerid" from the
// preference "PID") and carry the session token from the preference
// "session_token" as "Authorization: Bearer <token>". A task awaits the answer:
//
//   std::optional<BackendAnswer> a = co_await backend.Post("api/player/details",
//                                                          backend.PlayerForm(), Tasks().Ref());
//   if (!a || !a->ok || !a->json) co_return;  // gone, failed (logged), or not JSON
//
// A transport failure or an HTTP status of 400 and above is logged once (path
// and the transfer's error text; never the token or the form) and never retried.
// A 401 means the session is over (unless the token it refused is no longer the
// stored one: its player has signed out): the token and "pavixlogin" are cleared and
// onUnauthorized runs (the app opens "Authentication" there). When the backend said
// why (the player signed in on another device, or is blocked), TakeSignOutNotice()
// gives that text once, for the login screen to show.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"
#include "platform/json_reader.h"
#include "platform/owner.h"
#include "platform/task.h"

namespace platform {
class PreferenceStore;
}  // namespace platform

namespace backend {

// Whether a request carries the stored session token. The sign-in paths, the bots
// and the version check are asked before there is a session (or after it ended),
// so they go without one.
enum class Auth { kSession, kNone };

struct BackendAnswer {
  bool ok = false;  // false: no answer or HTTP status >= 400 (already logged)
  long status = 0;
  std::string text;                    // the answer as it came
  std::optional<platform::Json> json;  // the parsed answer; nullopt when it is not JSON
};

class BackendClient {
 public:
  BackendClient(platform::HttpClient& http, platform::PreferenceStore& prefs, std::string base_url);

  // Runs after a 401 has cleared the session.
  std::function<void()> onUnauthorized;

  // base address + path
  std::string Url(std::string_view path) const;
  // A form that starts with "playerid" = the preference "PID" (empty when missing).
  platform::FormFields PlayerForm() const;

  // Form post, with the stored session token (when there is one) unless `auth` is kNone;
  // `headers` ("Name: value") go along as they are.
  platform::Future<BackendAnswer> Post(std::string_view path, platform::FormFields fields,
                                       platform::OwnerRef owner, Auth auth = Auth::kSession,
                                       std::vector<std::string> headers = {});
  // Multipart post of `fields` and `files`, with the stored session token.
  platform::Future<BackendAnswer> PostFiles(std::string_view path, platform::FormFields fields,
                                            std::vector<platform::FilePart> files,
                                            platform::OwnerRef owner);
  // Form post with the given bearer token instead of the stored one.
  platform::Future<BackendAnswer> PostWithToken(std::string_view path, platform::FormFields fields,
                                                std::string token, platform::OwnerRef owner);
  // GET without a body.
  platform::Future<BackendAnswer> Get(std::string_view path, platform::OwnerRef owner,
                                      Auth auth = Auth::kSession);
  // Picture download from an absolute address; a failure is logged and comes
  // back with ok false.
  platform::Future<BackendAnswer> FetchPicture(std::string url, platform::OwnerRef owner);

  // Forgets the session: token and "pavixlogin" cleared.
  void ForgetSession();
  // Signing out: tells the backend to end the stored session ("api/player/logout", the
  // answer not waited for; `owner` should outlive the screen) and forgets it at once.
  void EndSession(platform::OwnerRef owner);
  // The backend's reason for the last sign-out it forced ("User Used Diffrent Device",
  // "User Banned"), once; empty when there is none.
  std::string TakeSignOutNotice();

  platform::HttpClient& Http() const { return http_; }
  platform::PreferenceStore& Prefs() const { return prefs_; }

 private:
  std::string SessionToken(Auth auth) const;
  platform::Future<BackendAnswer> Send(std::string what, platform::HttpRequest request,
                                       const std::string& token, bool parse,
                                       platform::OwnerRef owner);

  platform::HttpClient& http_;
  platform::PreferenceStore& prefs_;
  std::string base_url_;
  std::string signOutNotice_;
};

}  // namespace backend
