// Seating simulated devices in a room of the service, and the quiet-table runner.
#include "ludo/sim_net/net_sim_table.h"

#include <chrono>
#include <utility>

namespace ludo {

// Counts what a device sends and receives, so the runner knows when all has arrived.
class NetSimTable::Counted final : public match::TableChannel {
 public:
  Counted(NetSimTable& table, int device, match::net::NetTableChannel& inner)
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
    // Codes outside 1 to 199 are passed on without being counted, so Quiet does not wait for
    // copies of them. The count goes up before the send, so the table cannot look quiet while the
    // message is on its way.
    if (code > 0 && code < 200) table_->Expect(device_, to, std::to_string(code));
    inner_->SendEvent(code, payload, to);
  }
  void Call(const std::string& method, const std::string& payload, match::Receivers to,
            bool buffered) override {
    table_->Expect(device_, to, method);
    inner_->Call(method, payload, to, buffered);
  }
  bool ServiceDrawsDice() const override { return inner_->ServiceDrawsDice(); }
  // The service answers with its roll (Event 50 or "SyncBotRoll") to every member.
  void RequestRoll(int seat, bool computer) override {
    table_->Expect(device_, match::Receivers::kAll, "RollRequest");
    inner_->RequestRoll(seat, computer);
  }
  // Wraps only onMessage; the member and master notices pass through uncounted. An empty onMessage
  // stays empty, so the inner channel can still tell that no handler is set.
  void SetHandlers(Handlers handlers) override {
    if (handlers.onMessage) {
      handlers.onMessage = [this,
                            inner = std::move(handlers.onMessage)](const match::TableMessage& msg) {
        // Looks the device up by index at delivery, which works because Seat has put it in
        // devices_ before any game can set handlers.
        ++table_->devices_[device_]->delivered;
        inner(msg);
      };
    }
    inner_->SetHandlers(std::move(handlers));
  }

 private:
  NetSimTable* table_;
  int device_;
  match::net::NetTableChannel* inner_;
};

// Building the SimTable calls Seat once for each device it seats, while table_ is still null. That
// is why Seat gets the loop as an argument and why pump_ and devices_ are already filled when the
// constructor of SimTable returns.
NetSimTable::NetSimTable(const std::string& url, const SimSetup& setup, int game, Options options)
    : url_(url), options_(options), fee_(setup.fee) {
  table_ = std::make_unique<SimTable>(
      setup, game,
      [this](platform::MainLoop& loop, int device, const std::string& nickname,
             const std::string& seed) -> match::TableChannel& {
        return Seat(loop, device, nickname, seed);
      });
  for (int d = 0; d < table_->DeviceCount(); ++d) {
    // Each log keeps a pointer to its stream, so the streams live on the heap, where growth of the
    // vector does not move them.
    streams_.push_back(std::make_unique<std::ostringstream>());
    logs_.push_back(std::make_unique<LudoGameLog>(*streams_.back(), game));
    table_->SetRecorder(d, logs_.back().get());
  }
  // Everyone sees everyone before the games open.
  const std::size_t n = devices_.size();
  ready_ = PumpRoomsUntil(*pump_, table_->Loop(), [&] {
    for (auto& d : devices_)
      if (!d->client->InRoom() || d->client->Members().size() != n || !d->client->Settled())
        return false;
    return true;
  });
  // Has to happen before the games start, since the room line is written after the next start
  // line. A free table gets no room line.
  if (ready_ && fee_ > 0)
    for (auto& log : logs_) log->SetRoom(RoomName(), DiceHash());
}

std::string NetSimTable::RoomName() const {
  return devices_.empty() ? std::string() : devices_[0]->client->RoomName();
}

std::string NetSimTable::DiceHash() const {
  if (devices_.empty()) return {};
  const auto& props = devices_[0]->client->Properties();
  const auto it = props.find("diceHash");
  return it == props.end() ? std::string() : it->second;
}

std::optional<std::string> NetSimTable::RevealDice(double seconds) {
  if (fee_ <= 0) return std::nullopt;
  // Gives a seed only when every live device has received the property, and null when one still
  // lacks it or no device is live. Waiting for all of them means no device's log gets its seed
  // line before that device has seen the seed.
  auto revealed = [&]() -> const std::string* {
    for (const auto& d : devices_) {
      if (!d->live) continue;
      const auto& props = d->client->Properties();
      const auto it = props.find("diceSeed");
      if (it == props.end()) return nullptr;
    }
    for (const auto& d : devices_)
      if (d->live) return &d->client->Properties().at("diceSeed");
    return nullptr;
  };
  // Each client is compared with its own view of the master, so the request comes from the device
  // that holds that role now, which need not be device 0.
  for (const auto& d : devices_)
    if (d->live && d->client->LocalMember() == d->client->MasterClient()) d->client->EndTable();
  if (!PumpRoomsUntil(
          *pump_, table_->Loop(), [&] { return revealed() != nullptr; }, seconds))
    return std::nullopt;
  // Copied, because the pointer leads into a client's property map.
  const std::string seed = *revealed();
  for (std::size_t d = 0; d < devices_.size(); ++d)
    if (devices_[d]->live) logs_[d]->OnDiceSeed(seed);
  return seed;
}

NetSimTable::~NetSimTable() {
  // Games first (they hold the channels), then the connections, then the loop.
  for (int d = 0; d < table_->DeviceCount(); ++d) table_->Disappear(d);
  // Left to the order of the members, table_ and its loop would be destroyed before devices_ and
  // pump_, which were built on that loop.
  devices_.clear();
  pump_.reset();
  table_.reset();
}

// Connects one client and waits until it has entered the room, so the devices enter one after
// another. Device 0 must come first, since the others read the room's name from its client. A wait
// that runs out is not reported here; it shows later as Ready() being false.
match::TableChannel& NetSimTable::Seat(platform::MainLoop& loop, int device,
                                       const std::string& nickname, const std::string& seed) {
  if (!pump_) pump_ = std::make_unique<platform::IoPump>(loop);
  auto dev = std::make_unique<Device>();
  dev->client = std::make_unique<match::net::RoomClient>(*pump_);
  dev->channel = std::make_unique<match::net::NetTableChannel>(loop, *dev->client);
  dev->counted = std::make_unique<Counted>(*this, device, *dev->channel);
  auto& client = *dev->client;
  client.Connect(url_, SimIdentity(nickname));
  PumpRoomsUntil(*pump_, loop, [&] { return client.Settled(); });
  if (device == 0) {
    match::net::CreateOptions o;
    o.memberTtlMs = options_.memberTtlMs;
    o.props = {{"seed", seed, false}};
    if (fee_ > 0) o.props.push_back({"pc", std::to_string(fee_), true});  // the service's dice
    client.CreateRoom(o);
  } else if (!devices_.empty()) {
    client.JoinRoom(devices_[0]->client->RoomName());
  }
  PumpRoomsUntil(*pump_, loop, [&] { return client.InRoom() && client.Settled(); });
  // Added only once the waits are over. The channel returned stays valid as the vector grows,
  // because each Device is held by pointer.
  devices_.push_back(std::move(dev));
  return *devices_.back()->counted;
}

// Adds one expected copy for each live device the message is meant for. With four live devices, a
// kOthers message from device 0 raises devices 1, 2 and 3. For kMaster the sender's view of the
// master decides, and no count changes if the master is not one of the live devices.
void NetSimTable::Expect(int from, match::Receivers to, const std::string& what) {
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

// Leaves no entry in sent_, so Traffic() lists only what the devices themselves sent.
void NetSimTable::ExpectFromOutside() {
  for (auto& d : devices_)
    if (d->live) ++d->expected;
}

// Marked not live first, so Expect and Quiet leave it out. Copies it never received would
// otherwise keep its two counts apart and the table would never be quiet again.
void NetSimTable::Vanish(int device) {
  devices_[device]->live = false;
  devices_[device]->client->Disconnect();
  table_->Disappear(device);
}

// The counts are compared device by device: 5 expected and 4 delivered on one device keeps the
// whole table busy. Settled() covers traffic that the counts do not see.
bool NetSimTable::Quiet() const {
  for (const auto& d : devices_) {
    if (!d->live) continue;
    if (d->expected != d->delivered) return false;
    if (!d->client->Settled()) return false;
  }
  return true;
}

// Two clocks are at work: `seconds` bounds real time, while the loop's clock moves only when a
// deadline is run. The bound is tested once per pass, so a long callback can overrun it.
bool NetSimTable::Run(const std::function<bool()>& done, double seconds) {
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
    // Tested again because the callbacks just run may have ended the play, and the clock should
    // not jump past that point.
    if (finished()) break;
    // Something is still on its way, or the loop has no deadline left. Only the network can bring
    // the next step, so the clock stays where it is.
    if (!Quiet() || !loop.NextDue(&when)) {
      pump_->WaitForActivity(5);
      continue;
    }
    loop.RunNext();
  }
  return true;
}

}  // namespace ludo
