// The settlement outbox: stored requests, their resends and how an answer settles one.
#include "backend/settlement_outbox.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/pref_keys.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace backend {
namespace {

namespace keys = core::pref_keys;

bool KnownPath(std::string_view path) {
  const auto& paths = SettlementOutbox::kPaths;
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The answer's verdict text: "message", or "notice" where an older backend put it.
std::optional<std::string> MessageOf(const platform::Json& json) {
  if (auto m = platform::ReadText(json, "message")) return m;
  return platform::ReadText(json, "notice");
}

}  // namespace

SettlementOutbox::SettlementOutbox(BackendClient& backend)
    : backend_(backend), tasks_(backend.Http().Loop()) {
  Load();
}

// The checks come before any change, so a refused request leaves neither a slot nor a stored
// entry.
bool SettlementOutbox::Enqueue(std::string key, std::string path, platform::FormFields fields) {
  if (!KnownPath(path)) {
    platform::Log::Error("settlement: " + path + " is not a settlement path; not sent");
    return false;
  }
  // Uniqueness covers pending entries only: once an entry is settled and removed, its key would be
  // accepted again.
  if (key.empty() || Find(key) != nullptr) return false;
  std::string player = backend_.Prefs().GetString(keys::kPID);
  if (player.empty()) {
    platform::Log::Error("settlement: " + path + " made with nobody signed in; not sent");
    return false;
  }
  slots_.push_back(Slot{Entry{key, std::move(path), std::move(fields), std::move(player)}});
  Save();  // on the device before it leaves it
  // Send also wants a session token. With a "PID" but no token the entry is stored and waits, and
  // the result is still true.
  Send(key);
  return true;
}

// Keys are collected before anything is sent, because a key stays usable whatever a send does to
// slots_, while a pointer or iterator might not.
void SettlementOutbox::Reconcile() {
  std::vector<std::string> idle;
  for (const Slot& s : slots_)
    if (!s.busy && SignedIn(s.entry.player)) idle.push_back(s.entry.key);
  for (const std::string& key : idle) {
    if (Slot* s = Find(key)) s->sends = 0;
    Send(key);
  }
}

std::size_t SettlementOutbox::PendingFor(std::string_view player) const {
  return static_cast<std::size_t>(std::count_if(
      slots_.begin(), slots_.end(), [player](const Slot& s) { return s.entry.player == player; }));
}

// Both tests are needed: signing out clears the token but leaves "PID", so the id alone would
// still match afterwards.
bool SettlementOutbox::SignedIn(const std::string& player) const {
  const platform::PreferenceStore& prefs = backend_.Prefs();
  return !player.empty() && prefs.GetString(keys::kPID) == player &&
         !prefs.GetString(keys::kSessionToken).empty();
}

std::vector<SettlementOutbox::Entry> SettlementOutbox::Entries() const {
  std::vector<Entry> out;
  out.reserve(slots_.size());
  for (const Slot& s : slots_) out.push_back(s.entry);
  return out;
}

// The pointer is into a vector: it holds only until the next push_back or erase, so look the key
// up again after any wait.
SettlementOutbox::Slot* SettlementOutbox::Find(std::string_view key) {
  for (Slot& s : slots_)
    if (s.entry.key == key) return &s;
  return nullptr;
}

void SettlementOutbox::Remove(std::string_view key) {
  slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                              [key](const Slot& s) { return s.entry.key == key; }),
               slots_.end());
  Save();
}

// Shared by the first send, Reconcile and the resend timer. The key is looked up each time, so a
// timer for an entry that is gone does nothing.
void SettlementOutbox::Send(const std::string& key) {
  Slot* s = Find(key);
  if (s == nullptr) return;
  if (!SignedIn(s->entry.player)) {
    // Never under another player's session: it waits until its player is back.
    if (s->busy)
      platform::Log::Info("settlement " + s->entry.path + ": its player is signed out; kept");
    // A resend timer arrives with `busy` still set. Left so, the entry would be skipped by every
    // later Reconcile in this run.
    s->busy = false;
    return;
  }
  s->busy = true;
  // Counted before the task starts, as SendTask uses the number to choose the next delay.
  ++s->sends;
  tasks_.Start(SendTask(key));
}

// `key` is taken by value: the coroutine outlives the call that started it, and a reference could
// dangle across the wait.
platform::Task SettlementOutbox::SendTask(std::string key) {
  Slot* s = Find(key);
  if (s == nullptr) co_return;
  const std::string path = s->entry.path;
  std::vector<std::string> headers;
  // The entry's own key goes with each resend, so the backend can recognise a request it has
  // already handled.
  headers.push_back("Idempotency-Key: " + key);
  std::optional<BackendAnswer> answer =
      co_await backend_.Post(path, s->entry.fields, tasks_.Ref(), Auth::kSession, headers);
  // Other entries may have been added or removed during the wait, so the earlier pointer can't be
  // used.
  s = Find(key);
  if (!answer || s == nullptr) co_return;  // the outbox is going away
  switch (Judge(s->entry, *answer)) {
    case Outcome::kSettled:
      Remove(key);
      co_return;
    case Outcome::kKeep:
      s->busy = false;
      co_return;
    case Outcome::kResend:
      break;
  }
  const int sends = s->sends;
  // After send 1 the wait is kResendDelays[0], 1 s; after send 5 it is kResendDelays[4], 16 s.
  // Send 6 exceeds the five delays and stops the round, so a round has at most 6 sends and 31 s of
  // waits. This test also keeps the index below in range.
  if (sends > static_cast<int>(kResendDelays.size())) {
    platform::Log::Warning("settlement " + path + ": no answer after " + std::to_string(sends) +
                           " sends; kept for later");
    s->busy = false;
    co_return;
  }
  // `busy` stays true during the wait, which keeps Reconcile from sending the same entry alongside
  // the timer.
  backend_.Http().Loop().CallLater(
      kResendDelays[static_cast<std::size_t>(sends - 1)], [this, key] { Send(key); }, life_.Ref());
}

// Decides what becomes of the entry and, for a join or win that went through, also stores the new
// balance. The slot itself is left to SendTask.
SettlementOutbox::Outcome SettlementOutbox::Judge(const Entry& entry,
                                                  const BackendAnswer& answer) const {
  const std::string& path = entry.path;
  if (!answer.ok) {
    // Already logged by the backend client.
    const long st = answer.status;
    // Must come before the 4xx test below, which would drop the entry.
    if (st == 401) return Outcome::kKeep;  // signed out: sent again once signed in
    // 408 and 429 may pass with time, so they are resent like a 5xx or a transfer that failed
    // without an error status.
    if (st >= 400 && st < 500 && st != 408 && st != 429) {
      platform::Log::Error("settlement " + path + ": refused (HTTP status " + std::to_string(st) +
                           "); dropped");
      return Outcome::kSettled;
    }
    return Outcome::kResend;
  }
  if (!answer.json) return Outcome::kResend;
  // The hand-cricket paths answer as their Ludo twins.
  const bool join = path == "api/join/game" || path == "api/join/handgame";
  const bool win = path == "api/gameplay/status" || path == "api/gameplay/handstatus";
  if (!join && !win) return Outcome::kSettled;  // their answers carry nothing to keep
  // A missing text becomes "", which matches neither expected message, so such a join or win
  // answer is logged and dropped.
  const std::string message = MessageOf(*answer.json).value_or("");
  if (win && message == "Win Pending") return Outcome::kResend;
  const char* expected = join ? "Coin Updated" : "User Win Status Update";
  if (message != expected) {
    platform::Log::Warning("settlement " + path + ": answered \"" + message + "\"; dropped");
    return Outcome::kSettled;
  }
  const std::optional<std::int64_t> coins = platform::ReadInt(*answer.json, "totalcoin");
  // A balance of 0 is valid. Without a usable one the request is asked again, though the message
  // was the expected one.
  if (!coins || *coins < 0) {
    platform::Log::Error("settlement " + path + ": \"totalcoin\" is missing or not a balance");
    return Outcome::kResend;
  }
  if (SignedIn(entry.player))
    backend_.Prefs().SetInt(keys::kCoins, *coins);  // else it is another player's balance
  platform::Log::Info("settlement " + path + ": " + message + ", balance " +
                      std::to_string(*coins));
  return Outcome::kSettled;
}

// Stored as one JSON array under "settlement_outbox":
// [{"key": "...", "path": "api/...", "player": "...", "fields": [["name", "value"], ...]}, ...]
// An entry stored without "player" (an older run) belongs to its "playerid" field.
void SettlementOutbox::Load() {
  platform::PreferenceStore& prefs = backend_.Prefs();
  // Nothing stored yet is a normal start, not an unreadable outbox, so it is not logged.
  if (!prefs.HasKey(keys::kSettlementOutbox)) return;
  const std::optional<platform::Json> json =
      platform::ParseJsonBody(prefs.GetString(keys::kSettlementOutbox), "settlement outbox");
  if (!json || !json->is_array()) {
    platform::Log::Error("settlement: the stored outbox is unreadable; starting empty");
    return;
  }
  for (const platform::Json& item : *json) {
    const platform::Json* key = platform::FindMember(item, "key");
    const platform::Json* path = platform::FindMember(item, "path");
    const platform::Json* fields = platform::FindArray(item, "fields");
    // The order matters: get_ref throws on a value of another type, so the is_string tests come
    // first. Of two entries with the same key the first is kept.
    if (key == nullptr || path == nullptr || fields == nullptr || !key->is_string() ||
        !path->is_string() || key->get_ref<const std::string&>().empty() ||
        !KnownPath(path->get_ref<const std::string&>()) ||
        Find(key->get_ref<const std::string&>()) != nullptr) {
      // Dropped from memory only: the stored text keeps the entry until the next Save writes the
      // whole list anew.
      platform::Log::Warning("settlement: a stored entry is unreadable; dropped");
      continue;
    }
    Entry e{key->get<std::string>(), path->get<std::string>(), {}, {}};
    if (const platform::Json* player = platform::FindMember(item, "player");
        player != nullptr && player->is_string())
      e.player = player->get<std::string>();
    bool good = true;
    for (const platform::Json& f : *fields) {
      // One bad field condemns the whole entry, so a request is never sent with part of its form
      // missing.
      if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_string()) {
        good = false;
        break;
      }
      e.fields.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
    }
    if (e.player.empty())
      for (const auto& [name, value] : e.fields)
        if (name == "playerid" && e.player.empty()) e.player = value;
    // An entry without a player could never pass SignedIn and would wait for ever.
    if (!good || e.player.empty()) {
      platform::Log::Warning("settlement: a stored entry is unreadable; dropped");
      continue;
    }
    // A new slot starts idle with no sends counted, which is what lets Reconcile pick it up.
    slots_.push_back(Slot{std::move(e)});
  }
  if (!slots_.empty())
    platform::Log::Info("settlement: " + std::to_string(slots_.size()) + " requests pending");
}

// Rewrites the whole list each time. `sends` and `busy` are not stored, so after a restart each
// entry begins a fresh round.
void SettlementOutbox::Save() const {
  platform::Json all = platform::Json::array();
  for (const Slot& s : slots_) {
    platform::Json fields = platform::Json::array();
    for (const auto& [name, value] : s.entry.fields)
      fields.push_back(platform::Json::array({name, value}));
    all.push_back({{"key", s.entry.key},
                   {"path", s.entry.path},
                   {"player", s.entry.player},
                   {"fields", std::move(fields)}});
  }
  // A name from the room may not be valid UTF-8: replaced, never thrown over.
  const std::string text = all.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
  if (!backend_.Prefs().SetString(keys::kSettlementOutbox, text))
    platform::Log::Error("settlement: the outbox could not be stored; it holds for this run only");
}

}  // namespace backend
