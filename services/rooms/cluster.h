// What a room node asks of the other nodes of its cluster: where a room or an open seat
// lives, whether a room name is free everywhere, what the others list in their lobby and
// how many connections they hold from an address.
// The room service reports its own rooms when asked (a heartbeat); answers come later, on
// the service's thread, and may say the others cannot be reached now.
//
// A reader must know: a node keeps serving its own rooms whatever the directory says; the
// directory only adds the others' rooms, so without one (or while it is down) the node is
// exactly a lone node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rooms/wire.h"

namespace rooms {

// What one node reports at a heartbeat: only what changed since the last report, unless
// `full` (then everything, after what the cluster held of this node was dropped).
struct NodeReport {
  bool full = false;
  std::vector<std::pair<std::string, Bytes>> changed;  // room: its listing (all properties)
  std::vector<std::string> gone;
  std::vector<std::pair<std::string, std::string>> seats;      // matching key, room: open now
  std::vector<std::pair<std::string, std::string>> seatsGone;  // no longer open
  bool lobbyChanged = false;
  Bytes lobby;  // a RoomList frame: the visible rooms with members, as this node lists them
  std::uint32_t online = 0;
  // Open connections by client address that changed (0: none left), every one when `full`.
  std::vector<std::pair<std::string, std::uint32_t>> addresses;
};

struct RemoteRoom {
  std::string node;
  std::string path;  // where the client connects to reach that node
  std::string room;
};

enum class Reach { kFound, kNone, kUnavailable };

class ClusterDirectory {
 public:
  using Found = std::function<void(Reach, RemoteRoom)>;
  virtual ~ClusterDirectory() = default;

  virtual const std::string& Node() const = 0;
  // False while the cluster's store does not answer: only this node's rooms then.
  virtual bool Reachable() const = 0;
  // Wall-clock milliseconds (tickets cross processes).
  virtual std::int64_t WallMs() const = 0;

  // An open, visible room of another node whose matching key is `key` and whose
  // properties hold every one of `expected`.
  virtual void FindSeat(const std::string& key, const std::vector<Property>& expected,
                        Found done) = 0;
  // The room of that name on another node.
  virtual void FindRoom(const std::string& name, Found done) = 0;
  // Takes the name for this node across the cluster: kFound taken, kNone held by another
  // node's live room.
  virtual void Claim(const std::string& name, std::function<void(Reach)> done) = 0;
  // A claimed name whose room was not made after all.
  virtual void Release(const std::string& name) = 0;

  // The service's report, asked for at each heartbeat on the service's thread.
  virtual void SetReporter(std::function<NodeReport(bool full)> report) = 0;
  // The other nodes' lobby lists and players online, as of the last heartbeat.
  virtual const std::vector<RoomListing>& OthersListed() const = 0;
  virtual std::uint32_t OthersOnline() const = 0;
  // The other nodes' open connections from an address this node holds connections from,
  // as of the last heartbeat (0 while the store does not answer).
  virtual std::uint32_t OthersAt(const std::string& address) const = 0;
};

}  // namespace rooms
