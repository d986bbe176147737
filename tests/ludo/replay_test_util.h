// A table's replay for the tests of a device that starts again: a silent member that
// records what the room relays, and the room of the restarted device that hands the
// replay over once and keeps whatever the game sends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/in_process/in_process_table.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"

namespace ludo::test {

using Kind = match::TableReplay::Entry::Kind;

// A member that only listens, and keeps what the room relayed as a replay.
class Spectator {
 public:
  Spectator(platform::MainLoop& loop, match::InProcessTable& table)
      : loop_(&loop), channel_(&table.Join("Spectator|spectator")) {
    replay_.master = channel_->MasterClient();
    replay_.members = channel_->Members();
    match::TableChannel::Handlers h;
    h.onMessage = [this](const match::TableMessage& msg) { Add(Kind::kMessage).message = msg; };
    h.onMemberLeft = [this](const match::TableMember& m) { Add(Kind::kLeft).member = m; };
    h.onMasterSwitched = [this](int master) { Add(Kind::kMaster).master = master; };
    channel_->SetHandlers(std::move(h));
  }
  // The replay as sent now: each entry with its age.
  match::TableReplay Replay() const {
    match::TableReplay out = replay_;
    for (std::size_t i = 0; i < out.entries.size(); ++i)
      out.entries[i].ageMs = (loop_->Now() - at_[i]).count() / 1000;
    return out;
  }
  match::TableChannel& Channel() { return *channel_; }

 private:
  match::TableReplay::Entry& Add(Kind kind) {
    at_.push_back(loop_->Now());
    replay_.entries.emplace_back();
    replay_.entries.back().kind = kind;
    return replay_.entries.back();
  }
  platform::MainLoop* loop_;
  match::TableChannel* channel_;
  match::TableReplay replay_;
  std::vector<platform::TimePoint> at_;
};

// The room of a device started again as member `member`: the live room as the spectator
// sees it, the replay once, and whatever the game sends kept.
class RestartedChannel final : public match::TableChannel {
 public:
  RestartedChannel(match::TableChannel& room, int member, match::TableReplay replay)
      : room_(&room), member_(member), replay_(std::move(replay)) {}
  int LocalMember() const override { return member_; }
  int MasterClient() const override { return room_->MasterClient(); }
  std::vector<match::TableMember> Members() const override { return room_->Members(); }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    return room_->RoomProperty(key);
  }
  void SetRoomProperty(const std::string& key, const std::string&) override {
    sent.push_back("property " + key);
  }
  void SendEvent(int code, const std::string&, match::Receivers) override {
    sent.push_back("event " + std::to_string(code));
  }
  void Call(const std::string& method, const std::string&, match::Receivers, bool) override {
    sent.push_back("call " + method);
  }
  void SetHandlers(Handlers) override {}
  std::optional<match::TableReplay> TakeReplay() override {
    auto out = std::move(replay_);
    replay_.reset();
    return out;
  }

  std::vector<std::string> sent;

 private:
  match::TableChannel* room_;
  int member_;
  std::optional<match::TableReplay> replay_;
};

}  // namespace ludo::test
