/*
 * Builds a simulated game from one setup and a game number, then drives it on its own loop clock.
 * The constructor derives the seeds, makes the table and, for a paid one, the rig around it, and
 * gives each game its channel. After that SetRecorder may be called, Start sets the games going
 * and Run advances the loop until AllEnded. The channels point into the rig and the table, so the
 * games must go before both.
 */
#include "cricket/sim/cricket_sim_table.h"

#include <utility>

namespace cricket {

std::optional<CricketSimKind> ParseCricketSimKind(const std::string& text) {
  if (text == "offline") return CricketSimKind::kOffline;
  if (text == "inprocess" || text == "in-process") return CricketSimKind::kInProcess;
  if (text == "paid") return CricketSimKind::kPaid;
  return std::nullopt;
}

// A device: the game and the simulated person who watches it.
struct CricketSimTable::Device final : CricketSimPerson {
  using CricketSimPerson::CricketSimPerson;
};

CricketSimTable::CricketSimTable(const CricketSimSetup& setup, int game) : setup_(setup) {
  // Seed 1 and game 2 give 1000005, so games of one setup get different seeds. The order of the
  // Next calls below is part of the result: a paid table takes one more for its jitter, which
  // shifts the people's seeds.
  core::SharedRandom seeds(setup.seed * 1000003ULL + static_cast<std::uint64_t>(game));
  const std::uint64_t tableSeed = seeds.Next();
  if (setup.kind == CricketSimKind::kOffline) {
    auto d = std::make_unique<Device>(loop_, setup.habits, seeds.Next());
    CricketConfig c;
    c.me = {"1000", "You", false};
    c.opponent = {"_BOT0", "Computer", true};
    c.tableSeed = tableSeed;
    d->game = std::make_unique<HandCricketGame>(loop_, c, *d, nullptr);
    devices_.push_back(std::move(d));
    ids_.push_back(c.me.id);
    return;
  }
  match::InProcessTable::Options o;
  o.latency = setup.latency;
  o.jitter = setup.jitter;
  o.seed = tableSeed;
  table_ = std::make_unique<match::InProcessTable>(loop_, o);
  const std::vector<CricketSeat> seats = {{"2001", "Asha", false}, {"2002", "Ravi", false}};
  if (setup.kind == CricketSimKind::kPaid) {
    PaidCricketRig::Options r;
    r.latency = setup.latency;
    r.jitter = setup.jitter;
    r.seedWord = tableSeed;
    r.jitterSeed = seeds.Next();
    rig_ = std::make_unique<PaidCricketRig>(
        loop_, std::array<std::string, 2>{seats[0].id, seats[1].id}, r);
  }
  std::vector<match::TableChannel*> channels;
  for (const CricketSeat& s : seats) {
    // Join order must match device order, since Leave names device 0 as member 1.
    match::TableChannel& member = table_->Join(s.name + "|" + s.id);
    channels.push_back(rig_ ? &rig_->Seat(s.id, member) : &member);
    ids_.push_back(s.id);
  }
  for (int i = 0; i < 2; ++i) {
    auto d = std::make_unique<Device>(loop_, setup.habits, seeds.Next());
    CricketConfig c;
    c.me = seats[i];
    c.opponent = seats[1 - i];
    c.tableSeed = tableSeed;
    d->game = std::make_unique<HandCricketGame>(loop_, c, *d, channels[i]);
    devices_.push_back(std::move(d));
  }
}

// A game goes while the person it was given as its view is still whole, then the rig goes before
// the table its channels stand on.
CricketSimTable::~CricketSimTable() {
  for (auto& d : devices_) d->game.reset();
  rig_.reset();
}

HandCricketGame& CricketSimTable::Game(int device) { return *devices_[device]->game; }

void CricketSimTable::SetRecorder(int device, HandCricketRecorder* recorder) {
  devices_[device]->game->SetRecorder(recorder);
}

void CricketSimTable::Start() {
  for (auto& d : devices_) d->game->Start();
  if (rig_) rig_->Begin();
}

bool CricketSimTable::AllEnded() const {
  // A device without a game counts as ended.
  for (const auto& d : devices_)
    if (d->game && !d->game->Result()) return false;
  return true;
}

bool CricketSimTable::Run(platform::Duration limit) {
  return loop_.RunUntil([this] { return AllEnded(); }, limit);
}

void CricketSimTable::Leave(int device) {
  devices_[device]->game->Leave();
  if (table_) table_->Leave(device + 1);
  // The rig finds the seat by player id because its seats are in sorted order, not device order.
  if (rig_) rig_->Forfeit(ids_[static_cast<std::size_t>(device)]);
}

}  // namespace cricket
