// The Ludo referee: an observer game fed from the relay, on its own virtual clock.
#include "rooms/ludo_referee.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "common/log.h"
#include "ludo/game_gui_controller.h"
#include "ludo/ludo_view.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"

namespace rooms {
namespace {

// Follows a table's game as a silent observer and reads the result from it. Messages, departures
// and master switches first advance the game's virtual clock to the service's time, then reach the
// game through RelayChannel; property changes and joins only update what the channel holds.
// ConfigOf sets the game up from the room, while RollCounter and NoteClock measure its lag for
// Standing. Result translates engine seats into the session's order. Int accepts a property only
// if all of it is a number: "12" gives 12, "12x" gives nothing.
std::optional<int> Int(const std::map<std::string, std::string>& props, const std::string& key) {
  auto it = props.find(key);
  if (it == props.end()) return std::nullopt;
  int v = 0;
  const auto& s = it->second;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The room as the observer game reads it. It sends nothing: a referee that tried to
// would be a fault, so it is logged.
class RelayChannel final : public match::TableChannel {
 public:
  // Members and properties are copied, so the channel keeps its own state and does not need the
  // table after construction.
  explicit RelayChannel(const RefereeTable& table)
      : master_(table.master), members_(table.members), properties_(table.properties) {}

  int LocalMember() const override { return -1; }  // no member number is negative
  int MasterClient() const override { return master_; }
  std::vector<match::TableMember> Members() const override {
    std::vector<match::TableMember> out;
    for (const auto& [n, nick] : members_) out.push_back(match::TableMember{n, nick});
    return out;
  }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    auto it = properties_.find(key);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
  }
  void SetRoomProperty(const std::string& key, const std::string&) override { Refused(key); }
  void SendEvent(int code, const std::string&, match::Receivers) override {
    Refused("event " + std::to_string(code));
  }
  void Call(const std::string& method, const std::string&, match::Receivers, bool) override {
    Refused(method);
  }
  void SetHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }

  void Deliver(const match::TableMessage& msg) {
    // The handlers are empty until the game sets them, and calling an empty std::function throws.
    if (handlers_.onMessage) handlers_.onMessage(msg);
  }
  // Only stores the value: no handler is called, so the game sees it the next time it reads the
  // property.
  void SetProperty(const std::string& key, const std::string& value) { properties_[key] = value; }
  void Joined(std::uint16_t number, const std::string& nickname) { members_[number] = nickname; }
  void Left(std::uint16_t number) {
    auto it = members_.find(number);
    if (it == members_.end()) return;
    // The member is copied and erased before the handler runs, so a game that asks for Members()
    // inside it no longer finds the one who left.
    const match::TableMember gone{it->first, it->second};
    members_.erase(it);
    if (handlers_.onMemberLeft) handlers_.onMemberLeft(gone);
  }
  void MasterSwitched(std::uint16_t master) {
    // Set before the handler runs, so MasterClient() already names the new master there.
    master_ = master;
    if (handlers_.onMasterSwitched) handlers_.onMasterSwitched(master);
  }

 private:
  static void Refused(const std::string& what) {
    spdlog::error("rooms: the referee tried to send {}; dropped", what);
  }

  int master_;
  std::map<std::uint16_t, std::string> members_;
  std::map<std::string, std::string> properties_;
  Handlers handlers_;
};

// Shows nothing; counts the rolls the game has begun to play, to tell how far it lags the
// relay.
class RollCounter final : public ludo::LudoView {
 public:
  void OnDiceRollStart(int, platform::Duration) override { ++rolls; }
  std::int64_t rolls = 0;
};

ludo::LudoConfig ConfigOf(const RefereeTable& table) {
  ludo::LudoConfig c;
  c.observer = true;
  const int n = static_cast<int>(table.seats.size());
  // A table of three also uses the four-player type; only an exact two gets the smaller game.
  c.type = n == 2 ? ludo::MyGameType::TwoPlayer : ludo::MyGameType::FourPlayer;
  // The matching key: rule mode, table type, fee, variant label.
  if (auto m = table.properties.find("m"); m != table.properties.end()) {
    const std::string_view key = m->second;
    // The start of the key picks the rule mode and its end the variant, each on its own: a key
    // that starts with "Quick" and ends with "TimerMode" sets both. A part that matches nothing
    // keeps the config's default.
    if (key.starts_with("Master"))
      c.mode = ludo::MyGameMode::Master;
    else if (key.starts_with("Quick"))
      c.mode = ludo::MyGameMode::Quick;
    if (key.ends_with("SkillMode"))
      c.variant = ludo::LudoVariant::kSkill;
    else if (key.ends_with("TimerMode"))
      c.variant = ludo::LudoVariant::kTimer;
  }
  c.firstPlayerInGame = Int(table.properties, "fp").value_or(0);
  // A missing, unreadable or negative amount becomes 0.
  c.payoutCoins = std::max(0, Int(table.properties, "pc").value_or(0));
  c.firstplaceprize = std::max(0, Int(table.properties, "firstPrize").value_or(0));
  // Any seat serves as "mine": the observer plays none of them.
  c.myId = table.seats.front();
  // Seats 1 to 3 fill opponent slots 0 to 2, since seat 0 is already "mine".
  for (int k = 1; k < n && k <= 3; ++k) c.opponentsIDs[k - 1] = table.seats[k];
  return c;
}

class LudoReferee final : public TableReferee {
 public:
  explicit LudoReferee(const RefereeTable& table)
      : seats_(table.seats),
        baseMs_(table.nowMs),
        league_(table.properties.count("tk") != 0 && table.properties.at("tk") == "league"),
        channel_(table),
        game_(loop_, ConfigOf(table), view_, &channel_) {
    // A seatless member may send dozens of messages a second: one line per member and
    // reason per 10 s, with the count.
    game_.ThrottleIgnoredLog(platform::Seconds(10.0));
    game_.Start();
  }

  void OnMessage(std::int64_t nowMs, std::uint16_t sender, int code, const std::string& call,
                 const std::string& payload) override {
    // The clock moves first, so whatever the game had due before this moment runs before the
    // message is handled.
    Advance(nowMs);
    // A relayed roll comes in two forms, event code 50 or the call "SyncBotRoll". Code 0 marks a
    // call, and the call's name is used for no other code.
    if (code == 50 || (code == 0 && call == "SyncBotRoll")) ++relayedRolls_;
    if (code == 0 && call == "SynClock" && sender == channel_.MasterClient())
      NoteClock(nowMs, payload);
    channel_.Deliver(match::TableMessage{sender, code, code == 0 ? call : std::string(), payload});
  }
  void OnProperty(const std::string& key, const std::string& value) override {
    channel_.SetProperty(key, value);
  }
  void OnMemberJoined(std::uint16_t number, const std::string& nickname) override {
    channel_.Joined(number, nickname);
  }
  void OnMemberLeft(std::int64_t nowMs, std::uint16_t number) override {
    Advance(nowMs);
    channel_.Left(number);
  }
  void OnMasterSwitched(std::int64_t nowMs, std::uint16_t master) override {
    Advance(nowMs);
    channel_.MasterSwitched(master);
  }
  // Runs the game's loop up to nowMs, measured from the table's start: with a start of 5000 and a
  // now of 5250, the 250 ms become 250000 loop units. A time before the start counts as 0, and one
  // the loop has already reached changes nothing.
  void Advance(std::int64_t nowMs) override {
    // The service's clock never goes back; the loop's would not either.
    const auto at = platform::Duration(std::max<std::int64_t>(0, nowMs - baseMs_) * 1000);
    if (at > loop_.Now()) loop_.AdvanceTo(at);
  }

  std::string Standing() const override {
    // The reasons go from the earliest stage to the latest, so the text names the first one the
    // game did not get past.
    if (!game_.SeatsBuilt()) return "its game never built its seats (no names from the master)";
    if (!game_.AllPlayersReady()) return "not every seat said it was ready";
    // With 12 rolls relayed and 9 begun this reads "3 of 12". The difference is held at 0 in case
    // the game has begun more rolls than were relayed.
    std::string out = "its game is at turn " + std::to_string(game_.TurnsTaken()) + " with " +
                      std::to_string(std::max<std::int64_t>(0, relayedRolls_ - view_.rolls)) +
                      " of " + std::to_string(relayedRolls_) + " relayed rolls not yet played";
    if (clockAheadS_ > 0)
      out += "; the master's game clock ran " + std::to_string(clockAheadS_) +
             " s ahead of the service's";
    if (relayedRolls_ > view_.rolls || clockAheadS_ > 0)
      out += " (the devices played faster than real time)";
    return out;
  }

  std::optional<Outcome> Result() const override {
    const auto& r = game_.Result();
    // No outcome until the game has both a result and its seats, as the mapping below needs the
    // seat ids.
    if (!r || !game_.SeatsBuilt()) return std::nullopt;
    // Engine seats by id, mapped onto the session's order by id.
    const auto& state = game_.State();
    // Maps an engine seat to its session seat by id. If the engine holds {B, A} and the session
    // {A, B}, the map is {1, 0}, and engine places {0, 1} come out as {1, 0}.
    std::vector<int> sessionSeat(state.SeatCount(), -1);
    for (int s = 0; s < state.SeatCount(); ++s) {
      auto it = std::find(seats_.begin(), seats_.end(), state.seats[s].id);
      // One id the session does not know voids the whole outcome, so no partial ranking is
      // reported.
      if (it == seats_.end()) return std::nullopt;
      sessionSeat[s] = static_cast<int>(it - seats_.begin());
    }
    Outcome out;
    for (const int s : r->places)
      if (s >= 0 && s < state.SeatCount()) out.places.push_back(sessionSeat[s]);
    // Points are given only for league tables and stay empty otherwise. They are indexed by
    // session seat, unlike places, which lists seats in finishing order; a negative score becomes
    // 0.
    if (league_) {
      out.points.assign(seats_.size(), 0);
      for (int s = 0; s < state.SeatCount() && s < 4; ++s)
        out.points[sessionSeat[s]] = std::max(0, r->scores[s]);
    }
    return out;
  }

 private:
  // The master's time left against the time the service saw pass since the table began.
  void NoteClock(std::int64_t nowMs, const std::string& payload) {
    int left = 0;
    const auto end = payload.data() + payload.size();
    const auto [p, ec] = std::from_chars(payload.data(), end, left);
    // Times outside 1 to kGameClockSeconds are ignored. The end of the parse is not compared with
    // the end of the payload, so text after the number is allowed: "95.5" reads as 95.
    if (ec != std::errc() || left <= 0 || left > ludo::kGameClockSeconds) return;
    const std::int64_t shown = ludo::kGameClockSeconds - left;
    const std::int64_t passed = std::max<std::int64_t>(0, nowMs - baseMs_) / 1000;
    // If the master's clock shows 40 s gone and the service saw 25 pass, the lead is 15. The
    // largest lead is kept, and a master that runs behind gives a negative number, which never
    // lowers it.
    clockAheadS_ = std::max(clockAheadS_, shown - passed);
  }

  std::vector<std::string> seats_;
  std::int64_t baseMs_;
  bool league_;
  std::int64_t relayedRolls_ = 0;
  std::int64_t clockAheadS_ = 0;
  // The loop, view and channel are declared before the game, which takes them in its constructor.
  // Members are built in this order and destroyed in reverse, so all three outlive the game.
  platform::MainLoop loop_;
  RollCounter view_;
  RelayChannel channel_;
  ludo::GameGUIController game_;
};

}  // namespace

std::unique_ptr<TableReferee> MakeLudoReferee(const RefereeTable& table) {
  // ConfigOf relies on this range: it reads the first seat without a check and has places for
  // three opponents. Callers must expect a null referee for other sizes.
  if (table.seats.size() < 2 || table.seats.size() > 4) {
    spdlog::warn("rooms: no referee for {}: {} seats", svc::Printable(table.room),
                 table.seats.size());
    return nullptr;
  }
  return std::make_unique<LudoReferee>(table);
}

}  // namespace rooms
