// One simulated hand-cricket game: its devices on one main loop, each a game with
// a seeded simulated person. Offline: one device against the computer seat, no room.
// In process: two people's devices joined by an in-process table (the first is the
// master), with latency and jitter. Paid: the same two devices, the table run by the
// service's authority in process (PaidCricketRig), as at a paid table of the service. The
// simulator, the tests and the benchmark all build their games here.
// Each person's device seats a CricketSimPerson.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "cricket/hand_cricket_game.h"
#include "cricket/sim/cricket_sim_person.h"
#include "cricket/sim/paid_cricket_rig.h"
#include "match/in_process/in_process_table.h"
#include "platform/main_loop.h"

namespace cricket {

enum class CricketSimKind { kOffline, kInProcess, kPaid };
std::optional<CricketSimKind> ParseCricketSimKind(const std::string& text);

struct CricketSimSetup {
  CricketSimKind kind = CricketSimKind::kOffline;
  std::uint64_t seed = 1;
  CricketHabits habits;
  platform::Duration latency = platform::Seconds(0.05);
  platform::Duration jitter{0};
};

class CricketSimTable {
 public:
  CricketSimTable(const CricketSimSetup& setup, int game);
  ~CricketSimTable();
  CricketSimTable(const CricketSimTable&) = delete;
  CricketSimTable& operator=(const CricketSimTable&) = delete;

  void SetRecorder(int device, HandCricketRecorder* recorder);
  void Start();
  // Jumps from deadline to deadline until every device still playing has its
  // result, nothing is left to run, or `limit` of play time has passed.
  bool Run(platform::Duration limit = platform::Seconds(3600.0));
  bool AllEnded() const;

  int DeviceCount() const { return static_cast<int>(devices_.size()); }
  HandCricketGame& Game(int device);
  match::InProcessTable* Table() { return table_.get(); }
  PaidCricketRig* Rig() { return rig_.get(); }
  const std::string& PlayerId(int device) const { return ids_[static_cast<std::size_t>(device)]; }
  platform::MainLoop& Loop() { return loop_; }
  // The device's member leaves the room (in process); its game forfeits first.
  void Leave(int device);

 private:
  struct Device;

  CricketSimSetup setup_;
  platform::MainLoop loop_;
  std::unique_ptr<match::InProcessTable> table_;
  std::unique_ptr<PaidCricketRig> rig_;
  std::vector<std::string> ids_;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace cricket
