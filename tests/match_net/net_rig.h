// The room service as a real process for the client's tests, and a table of
// simulated devices whose channels run over it.
//
// RoomsProcess starts the built ludobrisk-rooms on a free loopback port (read from its
// first output line) and stops it at the end. NetTable seats each SimTable device as
// a member of one room through its own RoomClient and NetTableChannel, and drives the
// loop: it jumps the loop clock to the next deadline only while the table is quiet
// (every message sent has reached every device still at the table, and no client has
// anything on its way); otherwise it waits for socket activity. Both waits are bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "match/net/net_table_channel.h"
#include "match/net/room_client.h"
#include "platform/web_socket.h"

namespace net_test {

class RoomsProcess {
 public:
  RoomsProcess() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {LB_ROOMS_PROGRAM, "--listen", "127.0.0.1:0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, LB_ROOMS_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd pfd{out_, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      char buf[128];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    const std::string prefix = "listening on 127.0.0.1:";
    const auto at = line.find(prefix);
    if (at == std::string::npos) return;
    const auto end = line.find('\n', at);
    url_ = "ws://127.0.0.1:" + line.substr(at + prefix.size(), end - at - prefix.size()) + "/";
  }
  ~RoomsProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  RoomsProcess(const RoomsProcess&) = delete;
  RoomsProcess& operator=(const RoomsProcess&) = delete;

  // Empty when the service did not start.
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

// Pumps until `done` or `seconds` of real time; waits for sockets between polls.
inline bool PumpUntil(platform::IoPump& pump, platform::MainLoop& loop,
                      const std::function<bool()>& done, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pump.WaitForActivity(5);
    loop.RunFrame(platform::Duration(0));
  }
  return true;
}

inline match::net::RoomClient::Identity Identity(const std::string& nickname) {
  match::net::RoomClient::Identity id;
  id.playerId = match::IdOfNickname(nickname);
  id.token = "token-" + id.playerId;
  id.nickname = nickname;
  return id;
}

// One simulated table whose devices meet in a room of the real service.
class NetTable {
 public:
  struct Options {
    std::uint32_t memberTtlMs = 120000;
  };

  NetTable(const std::string& url, const ludo::SimSetup& setup, int game)
      : NetTable(url, setup, game, Options{}) {}
  NetTable(const std::string& url, const ludo::SimSetup& setup, int game, Options options)
      : url_(url), options_(options) {
    table_ = std::make_unique<ludo::SimTable>(
        setup, game,
        [this](platform::MainLoop& loop, int device, const std::string& nickname,
               const std::string& seed) -> match::TableChannel& {
          return Seat(loop, device, nickname, seed);
        });
    for (int d = 0; d < table_->DeviceCount(); ++d) {
      streams_.push_back(std::make_unique<std::ostringstream>());
      logs_.push_back(std::make_unique<ludo::LudoGameLog>(*streams_.back(), game));
      table_->SetRecorder(d, logs_.back().get());
    }
    // Everyone sees everyone before the games open.
    const std::size_t n = devices_.size();
    ready_ = PumpUntil(*pump_, table_->Loop(), [&] {
      for (auto& d : devices_)
        if (d->client->Members().size() != n || !d->client->Settled()) return false;
      return true;
    });
  }

  ~NetTable() {
    for (int d = 0; d < table_->DeviceCount(); ++d) table_->Disappear(d);
    devices_.clear();
    pump_.reset();
    table_.reset();
  }

  bool Ready() const { return ready_ && !devices_.empty(); }
  ludo::SimTable& Table() { return *table_; }
  match::net::RoomClient& Client(int device) { return *devices_[device]->client; }
  std::string Log(int device) const { return streams_[device]->str(); }
  platform::IoPump& Pump() { return *pump_; }

  // A member that is not one of the devices sends to all: every live device is to
  // get it.
  void ExpectFromOutside() {
    for (auto& d : devices_)
      if (d->live) ++d->expected;
  }

  // What the devices sent, in send order: event codes in decimal, calls by name.
  struct Sent {
    int device;
    std::string what;
  };
  const std::vector<Sent>& Traffic() const { return sent_; }

  // The device's connection is cut for good (no leave): the game stops there and the
  // room removes the member after its time-to-live.
  void Vanish(int device) {
    devices_[device]->live = false;
    devices_[device]->client->Disconnect();
    table_->Disappear(device);
  }

  // Every message sent has reached every live device, and no live client has
  // anything on its way. A device that is reconnecting is not waited for: the others
  // play on meanwhile, and what it missed comes after its rejoin.
  bool Quiet() const {
    using State = match::net::RoomClient::State;
    for (const auto& d : devices_) {
      if (!d->live) continue;
      const auto state = d->client->GetState();
      if (state == State::kWaitingToRetry || (state == State::kConnecting && d->dropped)) continue;
      if (d->expected != d->delivered) return false;
      if (!d->client->Settled()) return false;
    }
    return true;
  }

  // The device's connection fails as a network would; its client reconnects.
  void Drop(int device) {
    devices_[device]->dropped = true;
    devices_[device]->client->DropConnection();
  }

  // Plays until `done` (or every game has its result), within `seconds` of real time.
  bool Run(const std::function<bool()>& done = {}, double seconds = 120) {
    auto& loop = table_->Loop();
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    auto finished = [&] { return done ? done() : table_->AllEnded(); };
    while (!finished()) {
      if (std::chrono::steady_clock::now() > until) return false;
      pump_->Poll();
      platform::TimePoint when{};
      // What is due now runs at once; the clock jumps only over a quiet table.
      while (loop.NextDue(&when) && when <= loop.Now()) loop.RunNext();
      if (finished()) break;
      if (!Quiet() || !loop.NextDue(&when)) {
        pump_->WaitForActivity(5);
        continue;
      }
      loop.RunNext();
    }
    return true;
  }

 private:
  // Counts what a device sends, so the runner knows when everything has arrived.
  class Counted final : public match::TableChannel {
   public:
    Counted(NetTable& table, int device, match::net::NetTableChannel& inner)
        : table_(&table), device_(device), inner_(&inner) {}
    int LocalMember() const override { return inner_->LocalMember(); }
    int MasterClient() const override { return inner_->MasterClient(); }
    std::vector<match::TableMember> Members() const override { return inner_->Members(); }
    std::optional<std::string> RoomProperty(const std::string& key) const override {
      return inner_->RoomProperty(key);
    }
    void SetRoomProperty(const std::string& key, const std::string& value) override {
      inner_->SetRoomProperty(key, value);
    }
    void SendEvent(int code, const std::string& payload, match::Receivers to) override {
      if (code > 0 && code < 200) table_->Expect(device_, to, std::to_string(code));
      inner_->SendEvent(code, payload, to);
    }
    void Call(const std::string& method, const std::string& payload, match::Receivers to,
              bool buffered) override {
      table_->Expect(device_, to, method);
      inner_->Call(method, payload, to, buffered);
    }
    void SetHandlers(Handlers handlers) override {
      if (handlers.onMessage) {
        handlers.onMessage =
            [this, inner = std::move(handlers.onMessage)](const match::TableMessage& msg) {
              ++table_->devices_[device_]->delivered;
              inner(msg);
            };
      }
      inner_->SetHandlers(std::move(handlers));
    }

   private:
    NetTable* table_;
    int device_;
    match::net::NetTableChannel* inner_;
  };

  struct Device {
    std::unique_ptr<match::net::RoomClient> client;
    std::unique_ptr<match::net::NetTableChannel> channel;
    std::unique_ptr<Counted> counted;
    std::uint64_t expected = 0;
    std::uint64_t delivered = 0;
    bool live = true;
    bool dropped = false;
  };

  void Expect(int from, match::Receivers to, const std::string& what) {
    sent_.push_back(Sent{from, what});
    const int master = devices_[from]->client->MasterClient();
    for (std::size_t d = 0; d < devices_.size(); ++d) {
      auto& dev = *devices_[d];
      if (!dev.live) continue;
      const bool self = static_cast<int>(d) == from;
      if (to == match::Receivers::kAll || (to == match::Receivers::kOthers && !self) ||
          (to == match::Receivers::kMaster && dev.client->LocalMember() == master))
        ++dev.expected;
    }
  }

  match::TableChannel& Seat(platform::MainLoop& loop, int device, const std::string& nickname,
                            const std::string& seed) {
    if (!pump_) pump_ = std::make_unique<platform::IoPump>(loop);
    auto dev = std::make_unique<Device>();
    dev->client = std::make_unique<match::net::RoomClient>(*pump_);
    dev->channel = std::make_unique<match::net::NetTableChannel>(loop, *dev->client);
    dev->counted = std::make_unique<Counted>(*this, device, *dev->channel);
    auto& client = *dev->client;
    client.Connect(url_, Identity(nickname));
    PumpUntil(*pump_, loop, [&] { return client.Settled(); });
    if (device == 0) {
      match::net::CreateOptions o;
      o.memberTtlMs = options_.memberTtlMs;
      o.props = {{"seed", seed, false}};
      client.CreateRoom(o);
    } else {
      client.JoinRoom(devices_[0]->client->RoomName());
    }
    PumpUntil(*pump_, loop, [&] { return client.InRoom() && client.Settled(); });
    devices_.push_back(std::move(dev));
    return *devices_.back()->counted;
  }

  std::string url_;
  Options options_;
  std::unique_ptr<platform::IoPump> pump_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::unique_ptr<ludo::SimTable> table_;
  std::vector<std::unique_ptr<std::ostringstream>> streams_;
  std::vector<std::unique_ptr<ludo::LudoGameLog>> logs_;
  bool ready_ = false;
  std::vector<Sent> sent_;
};

}  // namespace net_test
