// The app's outbox of game settlement requests: each is kept on the device until
// the backend has answered it, so a lost answer, a closed screen or a restart
// loses no request.
//
// A request is written to the preference store before it is first sent and is
// cleared when an answer settles it. A failed transfer, a 5xx (or 408, 429), an
// answer that is not JSON, and "Win Pending" send it again with the same
// idempotency key ("Idempotency-Key" header) after 1, 2, 4, 8 and 16 s; after
// that it stays pending until Reconcile(), which the home screen calls when it
// opens. Entries an earlier run stored also wait for Reconcile(). A 401 ends the
// session (the backend client signs out) and leaves the entry pending; any other
// 4xx, or an answer with another message than the one expected, is logged and
// the entry cleared: sending it again would be answered the same.
//
// An entry belongs to the player who was signed in when it was made (the preference
// "PID"): it only ever goes with that player's session. While another player or nobody
// is signed in it waits, kept on the device, and goes again at the first Reconcile()
// with its player signed in (the home screen opens after each sign-in). A balance in an
// answer is stored only while its player is still the one signed in.
//
// The outbox belongs to the app and lives for its whole run; its transfers and
// waits end with it (what is stored stays for the next run).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend_client.h"
#include "platform/http_client.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/task.h"

namespace backend {

class SettlementOutbox {
 public:
  // Waits before the resends of one request; after the last, the entry is kept pending.
  static constexpr std::array<platform::Duration, 5> kResendDelays = {
      platform::Seconds(1), platform::Seconds(2), platform::Seconds(4), platform::Seconds(8),
      platform::Seconds(16)};
  // The paths the outbox carries; a stored entry for another path is dropped on load.
  static constexpr std::array<std::string_view, 7> kPaths = {"api/join/game",
                                                             "api/gameplay/status",
                                                             "api/join/handgame",
                                                             "api/gameplay/handstatus",
                                                             "api/player/playerhistory",
                                                             "api/player/updateleaguepoint",
                                                             "api/player/updateleaguepointbot"};

  struct Entry {
    std::string key;  // idempotency key, unique in the outbox
    std::string path;
    platform::FormFields fields;
    std::string player;  // the player id whose session sends it
  };

  // Loads what an earlier run left in `backend`'s preference store; those entries
  // wait for Reconcile().
  explicit SettlementOutbox(BackendClient& backend);
  SettlementOutbox(const SettlementOutbox&) = delete;
  SettlementOutbox& operator=(const SettlementOutbox&) = delete;

  // Stores the request for the signed-in player and sends it. False (nothing changes)
  // when `path` is not one of kPaths, nobody is signed in, or an entry with `key` is
  // pending already: a request is made once.
  bool Enqueue(std::string key, std::string path, platform::FormFields fields);
  // Sends every pending entry of the signed-in player that is neither in flight nor
  // waiting for its next resend, each with a fresh round of resends.
  void Reconcile();

  std::size_t Pending() const { return slots_.size(); }
  // Pending entries of `player`.
  std::size_t PendingFor(std::string_view player) const;
  BackendClient& Backend() const { return backend_; }
  std::vector<Entry> Entries() const;

 private:
  struct Slot {
    Entry entry;
    int sends = 0;      // in the current round
    bool busy = false;  // in flight or waiting for a resend
  };
  enum class Outcome { kSettled, kResend, kKeep };

  void Load();
  void Save() const;
  Slot* Find(std::string_view key);
  void Remove(std::string_view key);
  void Send(const std::string& key);
  // The signed-in player (with a session) is `player`.
  bool SignedIn(const std::string& player) const;
  platform::Task SendTask(std::string key);
  Outcome Judge(const Entry& entry, const BackendAnswer& answer) const;

  BackendClient& backend_;
  std::vector<Slot> slots_;  // in the order they were made
  platform::Owner life_;     // the resend waits
  platform::TaskScope tasks_;
};

}  // namespace backend
