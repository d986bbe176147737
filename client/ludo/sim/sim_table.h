// One simulated game: the devices of one table on one main loop, each a game
// screen's logic with a seeded simulated person, joined by an in-process table when
// the game is online. The simulator, its benchmark and the multi-device tests build
// their games here, so they all set a table up the way the menu and matchmaking do.
//
// Device 0 is the table's creator (master client online). Online, devices 0 .. humans-1
// are people's devices and the remaining seats are computer seats; offline there is
// one device with the computer seats; in local play one device where people take
// every seat. A device that leaves or disappears is shut down: its game is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ludo/game_gui_controller.h"
#include "ludo/ludo_config.h"
#include "ludo/sim/simulated_person.h"
#include "match/in_process/in_process_table.h"
#include "platform/main_loop.h"

namespace ludo {

struct SimSetup {
  int seats = 2;  // 2 or 4; 3 in local play
  MyGameMode mode = MyGameMode::Classic;
  LudoVariant variant = LudoVariant::kClassic;
  LudoKind kind = LudoKind::kOffline;
  int humans = 1;  // online: devices with a person; the other seats are computer seats
  int fee = 0;     // online entry fee, whole rupees
  std::uint64_t seed = 1;
  SimulatedPerson::Habits habits;
  platform::Duration latency = platform::Seconds(0.05);  // online, table to device
  platform::Duration jitter{0};  // online, extra delay up to this, drawn per copy
  platform::Duration memberTtl = platform::Seconds(10.0);  // online
  BotDifficulty difficulty = BotDifficulty::Hard;
  // Online through a caller's room: build only this device's game (the others play
  // in other processes); every device's draws are made alike all the same. -1: all.
  int onlyDevice = -1;
  // That one device starts again in its game: its own dice draw afresh, as an app would.
  bool resumed = false;
};

// Text forms for options and logs; false/nullopt for an unknown word.
std::optional<MyGameMode> ParseMode(const std::string& text);
std::optional<LudoKind> ParseKind(const std::string& text);

class SimTable {
 public:
  // Seats one online device's member in a room the caller runs, on this table's
  // loop, and gives its channel (alive as long as the table). Called for device 0
  // (the creator, who puts `seed` in the room as its shared seed) and then the others.
  using Join = std::function<match::TableChannel&(
      platform::MainLoop& loop, int device, const std::string& nickname, const std::string& seed)>;

  // Game number `game` of a run: seeds are drawn from setup.seed and `game`.
  SimTable(const SimSetup& setup, int game) : SimTable(setup, game, Join()) {}
  // Online through `join` instead of an in-process table (when `join` is set).
  SimTable(const SimSetup& setup, int game, Join join);
  ~SimTable();
  SimTable(const SimTable&) = delete;
  SimTable& operator=(const SimTable&) = delete;

  // What is wrong with `setup`, or empty when it can be played.
  static std::string Check(const SimSetup& setup);

  void SetRecorder(int device, LudoRecorder* recorder);
  // Every device opens its game screen.
  void Start();
  // Jumps from deadline to deadline until every device still at the table has its
  // result, nothing is left to run, or `limit` of play time has passed. True when
  // every remaining device has its result.
  bool Run(platform::Duration limit = platform::Seconds(6 * 3600.0));
  bool RunUntil(const std::function<bool()>& done, platform::Duration limit);
  bool AllEnded() const;

  int DeviceCount() const { return static_cast<int>(devices_.size()); }
  bool Present(int device) const { return devices_[device].game != nullptr; }
  GameGUIController& Game(int device) { return *devices_[device].game; }
  const GameGUIController& Game(int device) const { return *devices_[device].game; }
  SimulatedPerson& Person(int device) { return *devices_[device].person; }
  const LudoConfig& Config(int device) const { return devices_[device].config; }
  match::InProcessTable* Table() { return table_.get(); }
  int Member(int device) const { return devices_[device].member; }
  platform::MainLoop& Loop() { return loop_; }

  // Online: the device's member leaves the room, or its device stops without
  // leaving (the table notices after the member time-to-live). Its game is gone.
  // With a room run by the caller, only the game goes; the caller tells the room.
  void Leave(int device);
  void Disappear(int device);

 private:
  struct Device {
    LudoConfig config;
    std::unique_ptr<SimulatedPerson> person;
    std::unique_ptr<GameGUIController> game;
    match::TableChannel* channel = nullptr;
    int member = -1;
  };
  void Shut(int device);

  SimSetup setup_;
  platform::MainLoop loop_;
  std::unique_ptr<match::InProcessTable> table_;
  std::vector<Device> devices_;
};

}  // namespace ludo
