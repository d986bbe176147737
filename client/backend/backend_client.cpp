/*
 * Turns a path and a form into an HTTP request, and the reply into a BackendAnswer. The request
 * methods differ in the body they build, the token they choose and whether the answer is parsed;
 * they all end in Send, which adds the bearer header and fills the future from the transfer's
 * callback. The session token is read from the preferences again for each request, so a sign-in or
 * sign-out counts from the next one. That same callback ends the session when the backend refuses
 * the token still stored, and leaves the reason in signOutNotice_ to be taken once.
 */
#include "backend/backend_client.h"

#include <memory>
#include <utility>

#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace backend {

namespace keys = core::pref_keys;

BackendClient::BackendClient(platform::HttpClient& http, platform::PreferenceStore& prefs,
                             std::string base_url)
    : http_(http), prefs_(prefs), base_url_(std::move(base_url)) {}

// Joined as they are: no slash is added, so for a path like "api/player/logout" the base address
// must end with its own.
std::string BackendClient::Url(std::string_view path) const {
  return base_url_ + std::string(path);
}

platform::FormFields BackendClient::PlayerForm() const {
  return {{"playerid", prefs_.GetString(keys::kPID)}};
}

platform::Future<BackendAnswer> BackendClient::Post(std::string_view path,
                                                    platform::FormFields fields,
                                                    platform::OwnerRef owner, Auth auth,
                                                    std::vector<std::string> headers) {
  platform::HttpRequest request = platform::HttpRequest::Form(Url(path), std::move(fields));
  request.headers = std::move(headers);
  return Send(std::string(path), std::move(request), SessionToken(auth), true, std::move(owner));
}

platform::Future<BackendAnswer> BackendClient::PostFiles(std::string_view path,
                                                         platform::FormFields fields,
                                                         std::vector<platform::FilePart> files,
                                                         platform::OwnerRef owner) {
  return Send(std::string(path),
              platform::HttpRequest::Multipart(Url(path), std::move(fields), std::move(files)),
              SessionToken(Auth::kSession), true, std::move(owner));
}

// An empty `token` sends the request with no Authorization header; it doesn't fall back to the
// stored one.
platform::Future<BackendAnswer> BackendClient::PostWithToken(std::string_view path,
                                                             platform::FormFields fields,
                                                             std::string token,
                                                             platform::OwnerRef owner) {
  return Send(std::string(path), platform::HttpRequest::Form(Url(path), std::move(fields)), token,
              true, std::move(owner));
}

platform::Future<BackendAnswer> BackendClient::Get(std::string_view path, platform::OwnerRef owner,
                                                   Auth auth) {
  return Send(std::string(path), platform::HttpRequest::Get(Url(path)), SessionToken(auth), true,
              std::move(owner));
}

// The body stays as received in `text` and `json` stays empty, so callers must test `ok` alone.
// With no token sent, a 401 from a picture's host can't end the session.
platform::Future<BackendAnswer> BackendClient::FetchPicture(std::string url,
                                                            platform::OwnerRef owner) {
  // Picture addresses come from answers and may point anywhere: no token goes there.
  return Send("picture", platform::HttpRequest::Picture(std::move(url)), {}, false,
              std::move(owner));
}

// Empty stands both for "none wanted" and "none stored"; Send treats the two alike.
std::string BackendClient::SessionToken(Auth auth) const {
  return auth == Auth::kSession ? prefs_.GetString(keys::kSessionToken) : std::string();
}

// The preference "PID" stays, so a "PID" alone doesn't prove that somebody is signed in.
void BackendClient::ForgetSession() {
  prefs_.DeleteKey(keys::kSessionToken);
  prefs_.SetInt(keys::kPavixLogin, 0);
}

void BackendClient::EndSession(platform::OwnerRef owner) {
  // The form and the token are taken now, before they are cleared; a refusal of the
  // token sent (already ended) signs nobody out, as it is no longer the stored one.
  if (!prefs_.GetString(keys::kSessionToken).empty()) {
    Post("api/player/logout", PlayerForm(), std::move(owner));
  }
  ForgetSession();
}

std::string BackendClient::TakeSignOutNotice() { return std::exchange(signOutNotice_, {}); }

platform::Future<BackendAnswer> BackendClient::Send(std::string what, platform::HttpRequest request,
                                                    const std::string& token, bool parse,
                                                    platform::OwnerRef owner) {
  const bool withSession = !token.empty();
  if (withSession) request.headers.push_back("Authorization: Bearer " + token);
  auto promise = std::make_shared<platform::Promise<BackendAnswer>>(http_.Loop());
  platform::Future<BackendAnswer> future = promise->GetFuture();
  // The callback copies `token` and `what` because it runs after the arguments are gone. It holds
  // a bare `this`, so none may run once the client is destroyed.
  http_.Send(std::move(request), std::move(owner),
             [this, promise, what, parse, token](platform::HttpResponse r) {
               BackendAnswer a;
               a.status = r.status;
               if (r.Failed()) {
                 platform::Log::Error("backend " + what + ": " + r.error);
                 // Only a refusal of the session we sent, and still hold, signs out: a
                 // request made without it (another player's details) just failed, and a
                 // token replaced since (its player signed out) ends nobody's session.
                 if (r.completed && r.status == 401 && !token.empty() &&
                     token == prefs_.GetString(keys::kSessionToken)) {
                   // Cleared first: when several requests in flight are refused together, the
                   // first one gets here, and the others then carry a token that differs from the
                   // stored one.
                   ForgetSession();
                   // Otherwise a 401 without a reason would show the reason of an earlier
                   // sign-out.
                   signOutNotice_.clear();
                   // With exceptions off, a body that is not JSON gives a discarded value, which
                   // is no object, so `why` ends up empty.
                   const platform::Json j = platform::Json::parse(r.body, nullptr, false);
                   const std::string why =
                       j.is_object() ? platform::ReadTextOr(j, "message", "") : std::string();
                   if (why == "User Used Diffrent Device" || why == "User Banned") {
                     signOutNotice_ = why;
                   }
                   platform::Log::Warning("backend " + what + ": session refused; signing out");
                   if (onUnauthorized) onUnauthorized();
                 }
                 // A failed answer carries the status alone: `text` and `json` stay empty even if
                 // the error came with a body.
                 promise->Set(std::move(a));
                 return;
               }
               a.ok = true;
               a.text = std::move(r.body);
               // `ok` is already true here, so a good status with an unreadable body leaves `ok`
               // set and `json` empty; callers test both.
               if (parse) a.json = platform::ParseJsonBody(a.text, what);
               promise->Set(std::move(a));
             });
  return future;
}

}  // namespace backend
