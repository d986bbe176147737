// Relay, numbering, kept windows and the replay of the current game.
#include "rooms/room_relay.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "rooms/cricket_table.h"
#include "rooms/kept_memory.h"
#include "rooms/membership.h"
#include "rooms/paid_table.h"
#include "rooms/table_keys.h"

namespace rooms {

RoomRelay::RoomRelay(ServiceContext& ctx, Membership& members, PaidTable& paid)
    : ctx_(ctx), members_(members), paid_(paid) {}

void RoomRelay::Deliver(Room& room, Member& m, const SharedBytes& frame) {
  ++m.sent;
  m.kept.push_back(frame);
  m.keptBytes += frame->size();
  Charge(m.keptMemory, WindowEntryMemory(frame));
  while (m.keptBytes > ctx_.limits.keptBytes) DropOldest(m);
  // May forget this member's window too, when it is the one away longest.
  KeepWithinBudget();
  if (m.conn) {
    ctx_.outbox.Send(*m.conn, frame);
    return;
  }
  // Even a device that read all it was sent before the loss could not resume now.
  if (m.sent - m.kept.size() > m.sentAtLoss) {
    spdlog::info("rooms: member {} of {} missed too much while away; removed", m.number,
                 Printable(room.name));
    // Removal fans out to the others; this member is no longer among them.
    members_.RemoveMember(room, m.number);
  }
}

void RoomRelay::Fan(Room& room, std::uint16_t sender, Receivers to, const SharedBytes& frame) {
  // Delivery may remove an away member whose queue overflowed: walk a copy of the numbers
  // (on the stack: a room has at most 255 members at once).
  std::array<std::uint16_t, 256> numbers;
  std::size_t count = 0;
  for (const auto& [n, m] : room.members) {
    if (to == Receivers::kOthers && n == sender) continue;
    if (to == Receivers::kMaster && n != room.master) continue;
    if (count < numbers.size()) numbers[count++] = n;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t n = numbers[i];
    auto it = room.members.find(n);
    if (it != room.members.end()) Deliver(room, it->second, frame);
  }
}

void RoomRelay::Renumber(Member& m) {
  m.sent = 0;
  ForgetKept(m);
}

void RoomRelay::ForgetKept(Member& m) {
  m.kept.clear();
  m.keptBytes = 0;
  Release(m.keptMemory, m.keptMemory);
}

void RoomRelay::DropOldest(Member& m) {
  m.keptBytes -= m.kept.front()->size();
  Release(m.keptMemory, WindowEntryMemory(m.kept.front()));
  m.kept.pop_front();
}

void RoomRelay::Charge(std::size_t& holder, std::size_t bytes) {
  holder += bytes;
  kept_ += bytes;
}

void RoomRelay::Release(std::size_t& holder, std::size_t bytes) {
  holder -= bytes;
  kept_ -= bytes;
}

void RoomRelay::ForgetReplay(GameReplay& replay) {
  Release(replay.memory, replay.memory);
  replay.entries.clear();
  replay.entries.shrink_to_fit();
}

void RoomRelay::RoomGone(Room& room) { ForgetReplay(room.replay); }

void RoomRelay::KeepWithinBudget() {
  const std::size_t budget = ctx_.limits.keptMemoryBytes;
  if (kept_ <= budget || evicting_) return;
  // Forgetting fans nothing out, but stay out of nested calls all the same.
  evicting_ = true;
  const std::size_t target = budget - budget / 8;
  const std::size_t before = kept_;
  std::size_t windows = 0;
  std::size_t replays = 0;
  // The away members' windows, the one away longest first: their devices may never come
  // back, and each one's rejoin is refused (as when its window had overflowed).
  std::vector<std::tuple<std::int64_t, Room*, std::uint16_t>> away;
  ctx_.store.ForEach([&](Room& room) {
    for (auto& [n, m] : room.members)
      if (!m.conn && !m.kept.empty()) away.emplace_back(m.awaySinceMs, &room, n);
    return true;
  });
  std::sort(away.begin(), away.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)->name, std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b)->name, std::get<2>(b));
  });
  for (const auto& [since, room, number] : away) {
    if (kept_ <= target) break;
    Member& m = room->members.at(number);
    spdlog::info("rooms: memory budget: forgot what was kept for away member {} of {}", number,
                 Printable(room->name));
    ForgetKept(m);
    ++windows;
  }
  // Then the older half of each connected member's window: a device that is reading has
  // long read those; only a connection that failed unseen needs any of them.
  if (kept_ > target)
    ctx_.store.ForEach([&](Room& room) {
      for (auto& [n, m] : room.members) {
        if (!m.conn || m.kept.empty()) continue;
        for (std::size_t drop = (m.kept.size() + 1) / 2; drop > 0; --drop) DropOldest(m);
        ++windows;
      }
      return kept_ > target;
    });
  // Last the replays, the largest first: their rooms refuse ResumeRoom until the next start.
  if (kept_ > target) {
    std::vector<std::pair<std::size_t, Room*>> largest;
    ctx_.store.ForEach([&](Room& room) {
      if (room.replay.memory > 0) largest.emplace_back(room.replay.memory, &room);
      return true;
    });
    std::sort(largest.begin(), largest.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second->name < b.second->name;
    });
    for (const auto& [memory, room] : largest) {
      if (kept_ <= target) break;
      ForgetReplay(room->replay);
      room->replay = GameReplay{};
      room->replay.overflowed = true;
      ++replays;
    }
  }
  spdlog::warn(
      "rooms: kept windows and replays passed their memory budget of {} bytes: {} windows and "
      "{} replays forgotten or cut, {} bytes down to {}",
      budget, windows, replays, before, kept_);
  evicting_ = false;
}

void RoomRelay::OnEvent(ConnId id, Conn& c, const SendEvent& f) {
  const std::uint8_t type = Type(ClientType::kEvent);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (f.code == 0 || f.code >= 200)
    return ctx_.Refuse(id, type, ErrorCode::kBadEventCode, "event codes are 1 to 199");
  if (room->dice && f.code == kDiceRollEvent)
    return ctx_.Refuse(id, type, ErrorCode::kForbiddenAtPaidTable,
                       "the service rolls at this table");
  const bool start = f.code == kStartGameEvent || f.code == kBeginPrivateGameEvent;
  const auto frame = Frame(EventDelivery{c.member, f.code, f.payload});
  if (!start && f.to != Receivers::kMaster && !WithinReplayShare(*room, c.member, frame->size()))
    return DropOverShare(id, c, type);
  if (f.code == kAddBotEvent) paid_.ComputerSlotFilled(*room, c.member, f.payload);
  // Nothing starts at a paid table before every stake is charged.
  if (start && paid_.HoldStart(*room, c.member, f)) return;
  if (f.cache) {
    if (room->cachedEvents.size() + room->bufferedCalls.size() >= ctx_.limits.maxCached)
      return ctx_.Refuse(id, type, ErrorCode::kBadProperty, "the room keeps no more events");
    room->cachedEvents.push_back(StoredMessage{c.member, f.to, frame});
  }
  paid_.Note(*room, c.member, "event", std::to_string(f.code) + ":" + f.payload);
  Fan(*room, c.member, f.to, frame);
  // A start begins the game a restarted device plays again; the start itself is not in it.
  if (start) {
    RestartReplay(*room);
    paid_.Started(*room);
  } else if (f.to != Receivers::kMaster) {
    Replay(*room, frame, c.member);
  }
  // The referee sees what a member other than the sender sees; nothing for the master alone.
  if (f.to != Receivers::kMaster)
    paid_.Referee(
        *room, [&](TableReferee& r) { r.OnMessage(ctx_.Now(), c.member, f.code, "", f.payload); });
}

void RoomRelay::OnCall(ConnId id, Conn& c, const SendCall& f) {
  const std::uint8_t type = Type(ClientType::kCall);
  Room* room = members_.RoomOf(c);
  if (room == nullptr) return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "join a room first");
  if (f.method.empty()) return ctx_.Refuse(id, type, ErrorCode::kBadFrame, "a call needs a name");
  if (room->dice && f.method == kBotRollCall)
    return ctx_.Refuse(id, type, ErrorCode::kForbiddenAtPaidTable,
                       "the service rolls at this table");
  // At a paid hand-cricket table the service alone tosses, opens and closes the balls, and
  // numbers go to it sealed: a member's own such call could show or forge one.
  if (CricketTable::IsCricket(*room) && CricketTable::IsTableCall(f.method))
    return ctx_.Refuse(id, type, ErrorCode::kForbiddenAtPaidTable,
                       "the service runs the balls at this table");
  const auto frame = Frame(CallDelivery{c.member, f.method, f.payload});
  if (f.to != Receivers::kMaster && !WithinReplayShare(*room, c.member, frame->size()))
    return DropOverShare(id, c, type);
  if (f.buffered) {
    if (room->cachedEvents.size() + room->bufferedCalls.size() >= ctx_.limits.maxCached)
      return ctx_.Refuse(id, type, ErrorCode::kBadProperty, "the room keeps no more calls");
    room->bufferedCalls.push_back(StoredMessage{c.member, f.to, frame});
  }
  paid_.Note(*room, c.member, "call", f.method + ":" + f.payload);
  Fan(*room, c.member, f.to, frame);
  if (f.to != Receivers::kMaster) Replay(*room, frame, c.member);
  if (f.to != Receivers::kMaster)
    paid_.Referee(
        *room, [&](TableReferee& r) { r.OnMessage(ctx_.Now(), c.member, 0, f.method, f.payload); });
}

void RoomRelay::OnResume(ConnId id, Conn& c, const ResumeRoom& f) {
  const std::uint8_t type = Type(ClientType::kResumeRoom);
  if (!c.room.empty()) return ctx_.Refuse(id, type, ErrorCode::kAlreadyInRoom, "leave first");
  Room* room = ctx_.store.Find(f.name);
  if (room == nullptr)
    return ctx_.Refuse(id, type, ErrorCode::kRoomNotFound, "Game does not exist");
  auto it = std::find_if(room->members.begin(), room->members.end(),
                         [&](const auto& e) { return e.second.playerId == c.hello.playerId; });
  if (it == room->members.end())
    return ctx_.Refuse(id, type, ErrorCode::kNotInRoom, "no seat of yours in that room");
  if (room->replay.overflowed)
    return ctx_.Refuse(id, type, ErrorCode::kReplayUnavailable, "the game is too long to replay");
  Member& m = it->second;
  members_.Reseat(id, c, *room, m);
  ctx_.Answer(id, members_.JoinedFrame(*room, m, false, true));
  // The replay stands for everything this member was sent before: nothing kept is resent.
  Renumber(m);
  const GameReplay& replay = room->replay;
  ctx_.Answer(id, ReplayBegin{replay.master, replay.members,
                              static_cast<std::uint32_t>(replay.entries.size())});
  const std::int64_t now = ctx_.Now();
  for (const auto& e : replay.entries) {
    const auto age = std::clamp<std::int64_t>(now - e.atMs, 0, 0xFFFFFFFF);
    ctx_.Answer(id, Replayed{static_cast<std::uint32_t>(age), *e.frame});
  }
  const auto back = Frame(MemberJoined{MemberInfo{m.number, true, m.nickname}});
  Fan(*room, m.number, Receivers::kOthers, back);
  Replay(*room, back);
  paid_.Referee(*room, [&](TableReferee& r) { r.OnMemberJoined(m.number, RefereeNickname(m)); });
}

void RoomRelay::Replay(Room& room, const SharedBytes& frame, std::uint16_t by) {
  GameReplay& replay = room.replay;
  if (replay.overflowed) return;
  if (by != 0) {
    auto& [entries, bytes] = replay.shares[by];
    ++entries;
    bytes += frame->size();
  }
  if (replay.entries.size() >= ctx_.limits.maxReplayEntries ||
      replay.bytes + frame->size() > ctx_.limits.maxReplayBytes) {
    spdlog::info("rooms: the game of {} is past what is kept for a replay", Printable(room.name));
    ForgetReplay(replay);
    replay = GameReplay{};
    replay.overflowed = true;
    return;
  }
  replay.bytes += frame->size();
  const std::size_t capacity = replay.entries.capacity();
  replay.entries.push_back(ReplayEntry{ctx_.Now(), frame});
  Charge(replay.memory,
         (replay.entries.capacity() - capacity) * sizeof(ReplayEntry) + ReplayFrameMemory(frame));
  KeepWithinBudget();
}

// A member's share: the replay's bounds over the room's maximum members, and at least a
// quarter of them (a table seats at most four).
bool RoomRelay::WithinReplayShare(const Room& room, std::uint16_t member, std::size_t bytes) const {
  const GameReplay& replay = room.replay;
  if (replay.overflowed) return true;  // nothing left to keep for the others
  const std::size_t parts = std::clamp<std::size_t>(room.maxMembers, 1, 4);
  auto it = replay.shares.find(member);
  const std::size_t usedEntries = it == replay.shares.end() ? 0 : it->second.first;
  const std::size_t usedBytes = it == replay.shares.end() ? 0 : it->second.second;
  return usedEntries + 1 <= ctx_.limits.maxReplayEntries / parts &&
         usedBytes + bytes <= ctx_.limits.maxReplayBytes / parts;
}

void RoomRelay::DropOverShare(ConnId id, Conn& c, std::uint8_t request) {
  Room* room = members_.RoomOf(c);
  spdlog::warn("rooms: member {} of {} sent more than its share of the game so far; dropped",
               c.member, room == nullptr ? std::string() : Printable(room->name));
  ctx_.Refuse(id, request, ErrorCode::kReplayShareUsed, "too much sent for this game");
  members_.Expel(id, c);
}

void RoomRelay::RestartReplay(Room& room) {
  ForgetReplay(room.replay);
  room.replay = GameReplay{};
  room.replay.master = room.master;
  for (const auto& [n, m] : room.members)
    room.replay.members.push_back(MemberInfo{n, m.conn.has_value(), m.nickname});
}

}  // namespace rooms
