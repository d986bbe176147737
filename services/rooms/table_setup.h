// A room's properties and flags, and the rules of the properties a table is set up from:
// who may set them, which are fixed once a paid table starts, which only the service
// writes, and the bounds of them all together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class Membership;
class PaidTable;
class RoomRelay;

// Sets or replaces each of `props`, keeping the order properties were first set in.
void ApplyProperties(Room& room, const std::vector<Property>& props);

class TableSetup {
 public:
  TableSetup(ServiceContext& ctx, Membership& members, RoomRelay& relay, PaidTable& paid);

  // Why `props` cannot be set on `room` (none: a room being created), if they cannot.
  std::optional<std::string> CheckProperties(const Room* room, const std::vector<Property>& props,
                                             bool creating) const;
  void OnSetProperties(ConnId id, Conn& c, const SetProperties& f);
  void OnSetFlags(ConnId id, Conn& c, const SetFlags& f);

 private:
  ServiceContext& ctx_;
  Membership& members_;
  RoomRelay& relay_;
  PaidTable& paid_;
};

}  // namespace rooms
