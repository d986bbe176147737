// The referee's rig: a device (the client's game logic with a simulated person) that plays
// a paid table through a RoomRig's service and its dice, on the rig's loop.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <random>

#include "ludo/game_gui_controller.h"
#include "ludo/ludo_seating.h"
#include "ludo/sim/simulated_person.h"
#include "room_rig.h"
#include "rooms/ludo_referee.h"

namespace rooms::test {

constexpr auto kLatency = platform::Seconds(0.05);

// A device's view of the room through the service: what it sends goes in as its frames;
// what the service sent it reaches it `kLatency` later on the loop. The service rolls
// at a paid table, so the device's own roll comes back to its dice, not to its game.
class Device final : public match::TableChannel, public ludo::DiceSource {
 public:
  Device(RoomRig& rig, platform::MainLoop& loop, ConnId conn, std::string room)
      : rig_(rig), loop_(loop), conn_(conn), room_(std::move(room)) {
    for (const auto& [n, m] : rig_.service.FindRoom(room_)->members)
      if (m.conn == conn_) member_ = n;
  }

  int LocalMember() const override { return member_; }
  int MasterClient() const override { return rig_.service.FindRoom(room_)->master; }
  std::vector<match::TableMember> Members() const override {
    std::vector<match::TableMember> out;
    for (const auto& [n, m] : rig_.service.FindRoom(room_)->members) out.push_back({n, m.nickname});
    return out;
  }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    const Property* p = rig_.service.FindRoom(room_)->FindProperty(key);
    if (p == nullptr) return std::nullopt;
    return p->value;
  }
  void SetRoomProperty(const std::string& key, const std::string& value) override {
    rig_.Send(conn_, SetProperties{{{key, value, false}}});
  }
  void SendEvent(int code, const std::string& payload, match::Receivers to) override {
    if (code == 50) return;  // the service's roll is already out
    rig_.Send(conn_, rooms::SendEvent{static_cast<std::uint8_t>(code), To(to), false, payload});
  }
  void Call(const std::string& method, const std::string& payload, match::Receivers to,
            bool buffered) override {
    if (method == "SyncBotRoll") return;
    rig_.Send(conn_, SendCall{method, To(to), buffered, payload});
  }
  void SetHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }

  void Draw(ludo::RollKind, int seat, std::function<void(int)> deliver) override {
    roll_ = std::move(deliver);
    const bool computer = game->State().seats[seat].isBot;
    rig_.Send(conn_, RollRequest{static_cast<std::uint8_t>(seat), computer});
  }

  // Takes what the service sent this device.
  void Pump() {
    auto frames = std::move(rig_.out.got[conn_]);
    rig_.out.got[conn_].clear();
    for (const auto& f : frames) {
      match::TableMessage msg;
      if (const auto* e = std::get_if<EventDelivery>(&f)) {
        msg = {e->sender, e->code, "", e->payload};
      } else if (const auto* c = std::get_if<CallDelivery>(&f)) {
        msg = {c->sender, 0, c->method, c->payload};
      } else if (const auto* left = std::get_if<MemberLeft>(&f)) {
        const match::TableMember gone{left->number, left->nickname};
        loop_.CallLater(kLatency, [this, gone] {
          if (handlers_.onMemberLeft) handlers_.onMemberLeft(gone);
        });
        continue;
      } else if (const auto* master = std::get_if<MasterSwitched>(&f)) {
        const int to = master->master;
        loop_.CallLater(kLatency, [this, to] {
          if (handlers_.onMasterSwitched) handlers_.onMasterSwitched(to);
        });
        continue;
      } else {
        continue;
      }
      const bool ownRoll = msg.sender == member_ && (msg.code == 50 || msg.call == "SyncBotRoll");
      if (ownRoll && roll_) {
        int value = 0;
        std::from_chars(msg.payload.data(), msg.payload.data() + msg.payload.size(), value);
        loop_.CallLater(kLatency, [deliver = std::move(roll_), value] { deliver(value); });
        roll_ = nullptr;
        continue;
      }
      loop_.CallLater(kLatency, [this, msg] {
        if (handlers_.onMessage) handlers_.onMessage(msg);
      });
    }
  }

  ludo::GameGUIController* game = nullptr;

 private:
  static Receivers To(match::Receivers to) {
    return to == match::Receivers::kAll      ? Receivers::kAll
           : to == match::Receivers::kOthers ? Receivers::kOthers
                                             : Receivers::kMaster;
  }

  RoomRig& rig_;
  platform::MainLoop& loop_;
  ConnId conn_;
  std::string room_;
  int member_ = -1;
  Handlers handlers_;
  std::function<void(int)> roll_;
};

inline Limits QuietLimits() {
  Limits l;
  l.idleTimeoutMs = 1'000'000'000;  // the simulated devices do not ping
  return l;
}

}  // namespace rooms::test
