// The replay loop and the room as it stood at each of its steps.
#include "ludo/ludo_catch_up.h"

#include <map>
#include <string>
#include <vector>

#include "ludo/ludo_messages.h"
#include "platform/log.h"

namespace ludo {
namespace {

// The room as it stood at a point of a replay: its members and master then. What a
// game does not change (this device's number, the properties, who draws the dice) is
// the live room's. A game catching up sends nothing; anything it tried would be a fault.
class HistoryChannel final : public match::TableChannel {
 public:
  HistoryChannel(match::TableChannel& live, const match::TableReplay& replay)
      : live_(&live), master_(replay.master) {
    for (const auto& m : replay.members) members_[m.number] = m.nickname;
  }

  int LocalMember() const override { return live_->LocalMember(); }
  int MasterClient() const override { return master_; }
  std::vector<match::TableMember> Members() const override {
    std::vector<match::TableMember> out;
    for (const auto& [n, nick] : members_) out.push_back(match::TableMember{n, nick});
    return out;
  }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    return live_->RoomProperty(key);
  }
  void SetRoomProperty(const std::string& key, const std::string&) override { Refused(key); }
  void SendEvent(int code, const std::string&, match::Receivers) override {
    Refused("event " + std::to_string(code));
  }
  void Call(const std::string& method, const std::string&, match::Receivers, bool) override {
    Refused(method);
  }
  void SetHandlers(Handlers) override {}
  bool ServiceDrawsDice() const override { return live_->ServiceDrawsDice(); }
  void RequestRoll(int seat, bool) override { Refused("a roll for seat " + std::to_string(seat)); }

  // The master is the lowest number in the room: the first to come into an empty one.
  void Joined(const match::TableMember& m) {
    members_[m.number] = m.nickname;
    if (master_ <= 0 || m.number < master_) master_ = m.number;
  }
  void Left(int number) { members_.erase(number); }
  void SetMaster(int master) { master_ = master; }

 private:
  static void Refused(const std::string& what) {
    platform::Log::Error("ludo: catching up, the game tried to send " + what + "; dropped");
  }

  match::TableChannel* live_;
  int master_;
  std::map<int, std::string> members_;
};

}  // namespace

// Every seat's messages are the table's, none is this device's to answer. Nothing waits
// for the clock: each delay runs at once, in the order it was asked for.
void LudoCatchUp::Run(const match::TableReplay& replay, match::TableChannel& live,
                      DiceSource* dice) {
  HistoryChannel history(live, replay);
  match::TableChannel* liveChannel = host_->SwapChannel(&history);
  LudoView* liveView = host_->SwapView(&quietView_);
  active_ = true;
  using Kind = match::TableReplay::Entry::Kind;
  // How long ago the game clock was last set (its start, or the master's last time).
  std::int64_t clockSetAgoMs = 0;
  for (const auto& e : replay.entries) {
    const bool wasUnderWay = host_->GameUnderWay();
    switch (e.kind) {
      case Kind::kMessage:
        host_->ReplayMessage(e.message);
        break;
      case Kind::kJoined:
        history.Joined(e.member);
        break;
      case Kind::kLeft:
        history.Left(e.member.number);
        host_->ReplayMemberLeft(e.member);
        break;
      case Kind::kMaster:
        history.SetMaster(e.master);
        host_->ReplayMasterSwitched(e.master);
        break;
    }
    RunDue();
    if ((!wasUnderWay && host_->GameUnderWay()) ||
        (e.kind == Kind::kMessage && e.message.code == 0 && e.message.call == kCallSynClock))
      clockSetAgoMs = e.ageMs;
  }
  // The game clock goes on from where the table's stands now.
  host_->ElapseGameClock(static_cast<int>(clockSetAgoMs / 1000));
  active_ = false;
  done_ = true;
  host_->SwapChannel(liveChannel);
  host_->SwapView(liveView);
  if (dice != nullptr) dice->ResumeSchedule(ownRollsSinceSix_, ownSix_);
}

void LudoCatchUp::RunDue() {
  while (!due_.empty()) {
    auto [call, owner] = std::move(due_.front());
    due_.pop_front();
    if (owner.Alive()) call();
  }
}

}  // namespace ludo
