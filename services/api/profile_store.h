// What the profile and the push stand-in keep: the player's edited name and e-mail, the one
// re-encoded picture per player, the operator's push messages and, per device of a player,
// the last message it was given (so each message reaches each device once).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/store.h"

namespace api {

struct PushMessage {
  int64_t id = 0;
  std::string title;
  std::string body;
};

class ProfileStore {
 public:
  explicit ProfileStore(Store& store) : store_(store) {}

  // False when there is no such player.
  bool UpdateNameAndEmail(int64_t player_id, const std::string& name, const std::string& email);
  void SavePicture(int64_t player_id, const std::string& jpeg, int64_t now);
  std::optional<std::string> Picture(int64_t player_id);
  bool HasPicture(int64_t player_id);

  // The operator's message; its id.
  int64_t AddPush(const std::string& title, const std::string& body, int64_t now);
  // The messages `device` of `player_id` has not had yet, at most `limit`, each given once
  // even to polls that race. A device seen for the first time is registered and given
  // nothing: it gets the messages sent from then on.
  std::vector<PushMessage> PollPush(int64_t player_id, const std::string& device, int limit = 20);

 private:
  Store& store_;
};

}  // namespace api
