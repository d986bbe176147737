// Building a simulated table the way the menu and matchmaking would, then running it.
#include "ludo/sim/sim_table.h"

#include <array>
#include <utility>

#include "core/shared_random.h"

namespace ludo {
namespace {

// The salt is multiplied by an odd constant, so for one seed two different salts can never give
// the generator the same start. Neighbouring game numbers therefore get separate draw sequences,
// and game 5 can be built again without building games 1 to 4.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t salt) {
  core::SharedRandom r(seed ^ (salt * 0xD1B54A32D192ED03ULL));
  return r.Next();
}

std::string PersonId(int k) { return "p" + std::to_string(k + 1); }
std::string PersonName(int k) { return "Person" + std::to_string(k + 1); }

}  // namespace

std::optional<MyGameMode> ParseMode(const std::string& text) {
  if (text == "classic" || text == "Classic") return MyGameMode::Classic;
  if (text == "master" || text == "Master") return MyGameMode::Master;
  if (text == "quick" || text == "Quick") return MyGameMode::Quick;
  return std::nullopt;
}

std::optional<LudoKind> ParseKind(const std::string& text) {
  if (text == "offline") return LudoKind::kOffline;
  if (text == "local") return LudoKind::kLocal;
  if (text == "online") return LudoKind::kOnline;
  return std::nullopt;
}

// Tests the rules in order and returns the text of the first one broken. The constructor does not
// repeat these tests, yet it sizes its name lists and opponent slots from seats and humans, so a
// setup has to pass here first.
std::string SimTable::Check(const SimSetup& s) {
  if (s.kind == LudoKind::kLocal) {
    if (s.seats < 2 || s.seats > 4) return "local play takes 2, 3 or 4 seats";
  } else if (s.seats != 2 && s.seats != 4) {
    return "offline and online tables take 2 or 4 seats";
  }
  if (s.kind == LudoKind::kOnline && (s.humans < 1 || s.humans > s.seats))
    return "an online table takes 1 to seats human devices";
  if (s.fee < 0) return "the entry fee cannot be negative";
  if (s.habits.idle < 0 || s.habits.idle > 1) return "idle is a chance from 0 to 1";
  // With two humans, -1, 0 and 1 pass while -2 and 2 are refused. Offline the default of one human
  // leaves -1 and 0.
  if (s.onlyDevice < -1 || (s.onlyDevice >= 0 && s.onlyDevice >= s.humans))
    return "the one device is one of the people's devices";
  return {};
}

// Every random choice of the game comes from the one generator `draw`, so the order of the calls
// is part of the result: an added, removed or skipped draw changes all that follow it. Processes
// that each build one device of the same game agree on names and first player only because they
// make the same draws in the same order.
SimTable::SimTable(const SimSetup& setup, int game, Join join) : setup_(setup) {
  const std::uint64_t gameSeed = Mix(setup.seed, static_cast<std::uint64_t>(game));
  core::SharedRandom draw(gameSeed);
  const int seats = setup.seats;
  const MyGameType type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;

  LudoConfig base;
  base.type = type;
  base.mode = setup.mode;
  base.variant = setup.variant;
  base.botDifficulty = setup.difficulty;

  if (setup.kind == LudoKind::kOnline) {
    match::InProcessTable::Options options;
    options.latency = setup.latency;
    options.memberTtl = setup.memberTtl;
    options.jitter = setup.jitter;
    // Drawn even when `join` replaces the in-process table, because the room seed further down is
    // derived from it.
    options.seed = draw.Next();
    if (!join) table_ = std::make_unique<match::InProcessTable>(loop_, options);
    const int firstPlayer = draw.Int(0, seats - 1);  // the creator's "fp"
    std::vector<std::string> botNames;
    // Gives seats minus humans names: with 4 seats and 2 humans, i runs over 1 and 2. They are
    // drawn once, before the device loop, so a computer seat has the same name on every device.
    for (int i = setup.humans - 1; i < seats - 1; ++i) botNames.push_back(DrawStockBotName(draw));
    for (int d = 0; d < setup.humans; ++d) {
      Device dev;
      dev.config = base;
      dev.config.roomOwner = d == 0;
      dev.config.payoutCoins = setup.fee;
      dev.config.myId = PersonId(d);
      dev.config.nameMy = PersonName(d);
      dev.config.firstPlayerInGame = firstPlayer;
      int slot = 0;
      // The other people fill the first slots in device order, leaving out the device itself. With
      // three humans, device 1 puts p1 in slot 0 and p3 in slot 1, so a slot number means
      // different people on different devices.
      for (int o = 0; o < setup.humans; ++o) {
        if (o == d) continue;
        dev.config.opponentsIDs[slot] = PersonId(o);
        dev.config.opponentsNames[slot] = PersonName(o);
        ++slot;
      }
      // The computer seats take the slots after the people. With 4 seats and 2 humans these are
      // slots 1 and 2, so the ids are _BOT1 and _BOT2 and the names have indices 0 and 1, alike on
      // both devices.
      for (; slot < seats - 1; ++slot) {
        dev.config.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
        dev.config.opponentsNames[slot] =
            botNames[static_cast<std::size_t>(slot - (setup.humans - 1))];
      }
      dev.config.deviceSeed = draw.Next();
      // Mixes the seed already drawn instead of drawing again, so the seeds of the later devices
      // and persons stay as they were in the first run.
      if (setup.resumed && setup.onlyDevice == d)
        dev.config.deviceSeed = Mix(dev.config.deviceSeed, 7);
      devices_.push_back(std::move(dev));
    }
    // The games take their shared seed from the room's "seed" property, which the
    // in-process table draws from its seed the same way.
    const std::string roomSeed = std::to_string(core::SharedRandom(options.seed).Next());
    for (std::size_t d = 0; d < devices_.size(); ++d) {
      auto& dev = devices_[d];
      // A skipped device keeps its entry with a null channel, so device numbers still match
      // indices in devices_.
      if (join && setup.onlyDevice >= 0 && setup.onlyDevice != static_cast<int>(d)) continue;
      const std::string nickname = dev.config.nameMy + "|" + dev.config.myId;
      dev.channel =
          join ? &join(loop_, static_cast<int>(d), nickname, roomSeed) : &table_->Join(nickname);
      dev.member = dev.channel->LocalMember();
    }
  } else {
    Device dev;
    dev.config = base;
    dev.config.myId = "p1";
    dev.config.nameMy = "Person1";
    dev.config.isLocalMultiplayer = true;
    dev.config.isPlayingWithComputer = true;
    if (setup.kind == LudoKind::kOffline) {
      dev.config.offlineMode = true;
      dev.config.roomOwner = true;
      for (int i = 0; i < seats - 1; ++i) {
        dev.config.opponentsIDs[i] = "_BOT" + std::to_string(i);
        dev.config.opponentsNames[i] = DrawStockBotName(draw);
      }
    } else {
      dev.config.isLocalPLay = true;
      for (int i = 0; i < seats - 1; ++i) {
        dev.config.opponentsIDs[i] = kLocalSeatIds[i];
        dev.config.opponentsNames[i] = "Friend" + std::to_string(i + 1);
      }
    }
    // Without a room there is no "seed" property to read, so the shared seed goes straight into
    // the config.
    dev.config.tableSeed = draw.Next();
    dev.config.deviceSeed = draw.Next();
    devices_.push_back(std::move(dev));
  }

  for (auto& dev : devices_) {
    // The person's seed is drawn before the test for a device played elsewhere, which keeps the
    // draws of the devices after it the same in every process.
    dev.person = std::make_unique<SimulatedPerson>(loop_, draw.Next(), setup.habits);
    if (setup.kind == LudoKind::kOnline && dev.channel == nullptr) continue;  // elsewhere
    dev.game = std::make_unique<GameGUIController>(loop_, dev.config, *dev.person, dev.channel);
    dev.person->Attach(*dev.game);
  }
}

SimTable::~SimTable() {
  // Games first: they may still talk to the table and the loop while closing.
  for (auto& dev : devices_) {
    // The game was given a reference to the person as its view, so the person has to outlive it.
    dev.game.reset();
    dev.person.reset();
  }
}

void SimTable::SetRecorder(int device, LudoRecorder* recorder) {
  if (Present(device)) devices_[device].game->SetRecorder(recorder);
}

void SimTable::Start() {
  for (auto& dev : devices_)
    if (dev.game) dev.game->Start();
}

// Devices whose game is gone do not count. When no game remains at all the answer is false, so an
// abandoned table does not pass for a finished one.
bool SimTable::AllEnded() const {
  bool any = false;
  for (const auto& dev : devices_) {
    if (!dev.game) continue;
    any = true;
    if (!dev.game->Result().has_value()) return false;
  }
  return any;
}

bool SimTable::RunUntil(const std::function<bool()>& done, platform::Duration limit) {
  return loop_.RunUntil(done, limit);
}

bool SimTable::Run(platform::Duration limit) {
  return loop_.RunUntil([this] { return AllEnded(); }, limit);
}

// The person is stopped before the game it points to is destroyed, but is kept, so its counts can
// still be read afterwards.
void SimTable::Shut(int device) {
  auto& dev = devices_[device];
  if (dev.person) dev.person->Stop();
  dev.game.reset();
}

// Does nothing for a device without a channel or one already shut, so a second call is harmless.
// The table hears of it first, which makes the member's removal immediate; Disappear instead
// leaves the member silent until its time-to-live ends.
void SimTable::Leave(int device) {
  if (devices_[device].channel == nullptr || !Present(device)) return;
  if (table_) table_->Leave(devices_[device].member);
  Shut(device);
}

void SimTable::Disappear(int device) {
  if (devices_[device].channel == nullptr || !Present(device)) return;
  if (table_) table_->Disappear(devices_[device].member);
  Shut(device);
}

}  // namespace ludo
