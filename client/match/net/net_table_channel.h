// The table channel over the room service: the game screen talks to the room the
// same way whether its table is in this process or across devices.
//
// The sender of every message is the member number the service stamped on it, never
// a field a client wrote. Messages, member departures and master switches reach the
// handlers in the order the service sent them; what arrives before the handlers are
// set is held and delivered after. A lost connection is the room client's business:
// the channel keeps its handlers, sends wait for the rejoin, and the frames missed
// meanwhile arrive in order once the device is back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "match/net/room_client.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace match::net {

class NetTableChannel final : public TableChannel, private RoomClient::Listener {
 public:
  // `client` must outlive the channel; the channel listens from now on.
  NetTableChannel(platform::MainLoop& loop, RoomClient& client);
  ~NetTableChannel() override;
  NetTableChannel(const NetTableChannel&) = delete;
  NetTableChannel& operator=(const NetTableChannel&) = delete;

  int LocalMember() const override;
  int MasterClient() const override;
  std::vector<TableMember> Members() const override;
  std::optional<std::string> RoomProperty(const std::string& key) const override;
  void SetRoomProperty(const std::string& key, const std::string& value) override;
  void SendEvent(int code, const std::string& payload, Receivers to) override;
  void Call(const std::string& method, const std::string& payload, Receivers to,
            bool buffered = false) override;
  void SetHandlers(Handlers handlers) override;
  bool ServiceDrawsDice() const override;
  void RequestRoll(int seat, bool computer) override;
  void SetRollRefused(RollRefused handler) override { rollRefused_ = std::move(handler); }
  void SendCricketChoice(int ball, int number) override;
  std::optional<TableReplay> TakeReplay() override;

 private:
  void OnEvent(int sender, int code, const std::string& payload) override;
  void OnCall(int sender, const std::string& method, const std::string& payload) override;
  void OnMemberLeft(const RoomMemberInfo& member) override;
  void OnMemberAway(const RoomMemberInfo& member, std::uint32_t leftMs) override;
  void OnMemberJoined(const RoomMemberInfo& member) override;
  void OnMasterSwitched(int master) override;
  void OnJoined(bool created, bool rejoined) override;
  void OnRefused(int request, int code, const std::string& message) override;
  void OnRoomLost() override;
  void OnReplay(const TableReplay& replay) override;

  void Arrive(std::function<void(Handlers&)> what);
  void Flush();

  platform::MainLoop* loop_;
  RoomClient* client_;
  Handlers handlers_;
  RollRefused rollRefused_;
  std::deque<std::function<void(Handlers&)>> held_;
  // The master as the delivered messages know it: a switch counts from its delivery,
  // so messages of the old master that were held or missed are still judged as its.
  int masterView_;
  // This device's roll requests the service has not yet answered, oldest first: it
  // answers in order, with the roll (sent by this device's member) or an error.
  std::deque<std::pair<int, bool>> pendingRolls_;
  std::uint32_t computerRolls_ = 0;  // the service's computer rolls received in this room
  // Back by a replay, the count of the room's earlier games is unknown: a request then
  // carries none, so the service draws as for an old client.
  bool rollsCounted_ = true;
  std::optional<TableReplay> replay_;  // the game so far, until the game takes it
  std::set<int> away_;                 // members whose connection the service said was lost
  platform::Owner life_;
};

}  // namespace match::net
