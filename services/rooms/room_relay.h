// The relay of a room: events and calls fanned out with the sender's number stamped by
// the service, every room frame to a member numbered and kept (the member's window,
// bounded), and the room's current game kept as its replay for a device that restarted.
//
// A reader must know: delivery may remove an away member that can no longer resume, so
// fanning walks a copy of the receivers; and a member's own events, calls and rolls take
// at most its share of the replay, so no one member can make the game unresumable.
#pragma once

#include <cstdint>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class Membership;
class PaidTable;

class RoomRelay {
 public:
  RoomRelay(ServiceContext& ctx, Membership& members, PaidTable& paid);

  void OnEvent(ConnId id, Conn& c, const SendEvent& f);
  void OnCall(ConnId id, Conn& c, const SendCall& f);
  void OnResume(ConnId id, Conn& c, const ResumeRoom& f);

  // Numbers and keeps `frame` for `m`, and sends it while it is connected.
  void Deliver(Room& room, Member& m, const SharedBytes& frame);
  // Sends to the receivers of `to` as seen from `sender` (0: the service, "others" = all).
  void Fan(Room& room, std::uint16_t sender, Receivers to, const SharedBytes& frame);
  // Numbering starts again (after a Joined): nothing is kept for `m` any more.
  void Renumber(Member& m);
  // Forgets what is kept for `m` (a member that is gone).
  void ForgetKept(Member& m);
  // The room is going: its replay's memory is no longer kept.
  void RoomGone(Room& room);
  // The heap of every window and replay, as charged to Limits::keptMemoryBytes.
  std::size_t KeptMemory() const { return kept_; }

  // Keeps `frame` as part of the room's current game, on the share of member `by` (0: the
  // service's own frame).
  void Replay(Room& room, const SharedBytes& frame, std::uint16_t by = 0);
  // A start: the current game begins again with the room as it is now.
  void RestartReplay(Room& room);
  // Whether `member` may add a frame of `bytes` to the replay within its share.
  bool WithinReplayShare(const Room& room, std::uint16_t member, std::size_t bytes) const;
  // Past its share the member is dropped as a flooder is: told why, closed and removed at
  // once; the table goes on without it, and the others can still resume.
  void DropOverShare(ConnId id, Conn& c, std::uint8_t request);

 private:
  void DropOldest(Member& m);
  void ForgetReplay(GameReplay& replay);
  void Charge(std::size_t& holder, std::size_t bytes);
  void Release(std::size_t& holder, std::size_t bytes);
  // Past the budget, forgets windows and replays in their order (see Limits) until 7/8 of
  // it is in use. Removes no member: Deliver and Rejoin then refuse what cannot resume.
  void KeepWithinBudget();

  ServiceContext& ctx_;
  Membership& members_;
  PaidTable& paid_;
  std::size_t kept_ = 0;  // heap bytes of every window and replay, as charged
  bool evicting_ = false;
};

}  // namespace rooms
