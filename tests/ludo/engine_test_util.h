// Small helpers for the engine tests: scripted dice, a recorder that writes the
// game's course as short text lines, a view that plays the people at a device, a
// table channel whose traffic a test writes and reads by hand, and a settlement
// that keeps what the game asked to be paid.
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ludo/dice_source.h"
#include "ludo/game_gui_controller.h"
#include "ludo/ludo_recorder.h"
#include "ludo/ludo_settlement.h"
#include "ludo/ludo_view.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"

namespace ludo::test {

// Hands out the scripted values in order, then `fallback`.
class ScriptedDice final : public DiceSource {
 public:
  void Draw(RollKind /*kind*/, int /*seat*/, std::function<void(int)> deliver) override {
    int v = fallback;
    if (!values.empty()) {
      v = values.front();
      values.pop_front();
    }
    deliver(v);
  }
  std::deque<int> values;
  int fallback = 1;
};

// "roll s v", "move s p v from>to [joint] [x s:p ...] [home]", "pass s why", "turn s",
// "missed s n", "end why places".
class LineRecorder final : public LudoRecorder {
 public:
  void OnGameStart(const GameGUIController& /*game*/) override { lines.push_back("start"); }
  void OnRoll(int seat, int value) override {
    Add("roll " + std::to_string(seat) + " " + std::to_string(value));
  }
  void OnMove(const LudoMoveRecord& m) override {
    std::string s = "move " + std::to_string(m.seat) + " " + std::to_string(m.pawn) + " " +
                    std::to_string(m.value) + " " + std::to_string(m.from) + ">" +
                    std::to_string(m.to);
    if (m.joint) s += " joint";
    for (const auto& c : m.captures)
      s += " x" + std::to_string(c.seat) + ":" + std::to_string(c.pawn);
    if (m.home) s += " home";
    Add(s);
  }
  void OnPass(int seat, PassWhy why) override {
    Add("pass " + std::to_string(seat) + " " + std::string(PassWhyText(why)));
  }
  void OnTurn(int seat) override { Add("turn " + std::to_string(seat)); }
  void OnMissed(int seat, int count) override {
    Add("missed " + std::to_string(seat) + " " + std::to_string(count));
  }
  void OnEnd(const LudoResult& r) override {
    std::string s = "end " + std::string(EndWhyText(r.why));
    for (int p : r.places) s += " " + std::to_string(p);
    Add(s);
    ++ends;
  }
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::string Last() const { return lines.empty() ? std::string() : lines.back(); }
  void Add(std::string s) { lines.push_back(std::move(s)); }

  std::vector<std::string> lines;
  int ends = 0;
};

// Plays every person at this device: rolls when asked, taps the first highlighted
// pawn. Actions are posted on the loop, never made inside a hook.
class AutoPeople final : public LudoView {
 public:
  AutoPeople(platform::MainLoop& loop) : loop_(&loop) {}
  void Attach(GameGUIController& game) { game_ = &game; }
  void OnRollEnabled(int /*seat*/, bool enabled) override {
    if (enabled && rolls) loop_->Post([this] { game_->RollDice(); }, life_.Ref());
  }
  void OnChoosePawn(int seat, const std::vector<int>& pawns) override {
    if (!taps) return;
    const int p = pawns.front();
    loop_->Post([this, seat, p] { game_->TapPawn(seat, p); }, life_.Ref());
  }
  void OnResult(const LudoResult& /*r*/) override { ++results; }
  void OnSound(LudoSound sound) override { sounds.push_back(sound); }
  int Played(LudoSound sound) const {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
  }

  bool rolls = true;
  bool taps = true;
  int results = 0;
  std::vector<LudoSound> sounds;

 private:
  platform::MainLoop* loop_;
  GameGUIController* game_ = nullptr;
  platform::Owner life_;
};

// A channel for one device whose incoming traffic the test writes (Deliver) and
// whose outgoing traffic it reads (sent).
class FakeChannel final : public match::TableChannel {
 public:
  struct Sent {
    int code;
    std::string call;
    std::string payload;
    match::Receivers to;
  };
  int LocalMember() const override { return local; }
  int MasterClient() const override { return master; }
  std::vector<match::TableMember> Members() const override { return members; }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    auto it = props.find(key);
    if (it == props.end()) return std::nullopt;
    return it->second;
  }
  void SetRoomProperty(const std::string& key, const std::string& value) override {
    props[key] = value;
  }
  void SendEvent(int code, const std::string& payload, match::Receivers to) override {
    sent.push_back({code, "", payload, to});
  }
  void Call(const std::string& method, const std::string& payload, match::Receivers to,
            bool /*buffered*/) override {
    sent.push_back({0, method, payload, to});
  }
  void SetHandlers(Handlers h) override { handlers = std::move(h); }
  bool ServiceDrawsDice() const override { return serviceDice; }
  void RequestRoll(int seat, bool computer) override { rollsAsked.emplace_back(seat, computer); }
  void SetRollRefused(RollRefused h) override { rollRefused = std::move(h); }
  void RefuseRoll(match::RollRefusal why) {
    const auto [seat, computer] = rollsAsked.back();
    rollRefused(seat, computer, why);
  }

  void Deliver(int sender, int code, const std::string& payload) {
    handlers.onMessage(match::TableMessage{sender, code, "", payload});
  }
  void DeliverCall(int sender, const std::string& call, const std::string& payload) {
    handlers.onMessage(match::TableMessage{sender, 0, call, payload});
  }
  void Leave(int member) {
    match::TableMember gone;
    for (auto it = members.begin(); it != members.end(); ++it)
      if (it->number == member) {
        gone = *it;
        members.erase(it);
        break;
      }
    handlers.onMemberLeft(gone);
  }
  void SwitchMaster(int to) {
    master = to;
    handlers.onMasterSwitched(to);
  }
  int CountSent(int code, const std::string& call = "") const {
    int n = 0;
    for (const auto& s : sent) n += (s.code == code && s.call == call) ? 1 : 0;
    return n;
  }
  // The payloads sent with `code` and `call`, in order.
  std::vector<std::string> Payloads(int code, const std::string& call = "") const {
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.code == code && s.call == call) out.push_back(s.payload);
    return out;
  }

  int local = 1;
  int master = 1;
  std::vector<match::TableMember> members;
  std::map<std::string, std::string> props;
  std::vector<Sent> sent;
  Handlers handlers;
  bool serviceDice = false;                      // the room service draws the dice
  std::vector<std::pair<int, bool>> rollsAsked;  // seat, computer
  RollRefused rollRefused;
};

// Keeps every settlement call: the tables opened (and the fees of paid ones), wins,
// league points, histories.
class SettlementSpy final : public LudoSettlement {
 public:
  void OpenTable(const LudoConfig& table) override {
    ++tables;
    if (table.payoutCoins > 0) fees.push_back(table.payoutCoins);
  }
  void ReportWin(int prize) override { wins.push_back(prize); }
  void ReportLeaguePoints(int p) override { points.push_back(p); }
  void RecordHistory(bool /*left*/) override { ++histories; }
  std::vector<int> fees, wins, points;
  int tables = 0;
  int histories = 0;
};

// Puts a pawn at a path index of its own seat (-1 the base).
inline void Put(LudoTableState& t, int seat, int pawn, int pos) {
  t.AddInstantly(t.Pawn(seat, pawn), pos);
}
inline void Joint(LudoTableState& t, int seat, int a, int b) {
  LudoTableState::MakeJoint(t.Pawn(seat, a), t.Pawn(seat, b));
}
// Seat 1's path index of the cell that is seat 0's path index `pos`, when seat 0
// starts on track cell 0 and seat 1 on track cell 26.
inline int Seat1At(int pos) { return (pos - 26 + 52) % 52; }

// The skill variant with a limit of `limit` turns.
inline LudoConfig Skill(LudoConfig c, int limit) {
  c.variant = LudoVariant::kSkill;
  c.totalTurnCount = limit;
  return c;
}

// One device's game and the fakes around it; the benches of the tests derive from it.
struct DeviceRig {
  // Builds the game on `config`, on the fake channel when `online`, and starts it; with
  // the scripted `dice`, or the device's own dice when not `scripted_dice`.
  void Build(const LudoConfig& config, bool online, bool scripted_dice = true) {
    game = std::make_unique<GameGUIController>(loop, config, people, online ? &ch : nullptr,
                                               scripted_dice ? &dice : nullptr);
    people.Attach(*game);
    game->SetRecorder(&log);
    game->SetSettlement(&money);
    game->Start();
  }
  // Builds this device as "B" ("Bee", member 2) at an online room whose master is "A"
  // ("Ay", member 1): the room's `seed`, the other seats' `ids` and `names`, the room's
  // `members`; then the master's names (`syncNames`) arrive and every member is ready.
  // `tweak` changes the config before the game is built.
  void OpenBesideMaster(const std::string& seed, const std::array<std::string, 3>& ids,
                        const std::array<std::string, 3>& names,
                        const std::vector<match::TableMember>& members,
                        const std::string& syncNames,
                        const std::function<void(LudoConfig&)>& tweak = {}) {
    LudoConfig c;
    c.myId = "B";
    c.nameMy = "Bee";
    c.opponentsIDs = ids;
    c.opponentsNames = names;
    c.type = MyGameType::FourPlayer;
    if (tweak) tweak(c);
    ch.members = members;
    ch.local = 2;
    ch.master = 1;
    ch.props["seed"] = seed;
    Build(c, /*online=*/true);
    ch.DeliverCall(1, "SyncNames", syncNames);
    for (const auto& m : members) ch.Deliver(m.number, kEventReadyToPlay, "0");
  }
  LudoTableState& T() { return game->EditState(); }
  void Put(int seat, int pawn, int pos) { test::Put(T(), seat, pawn, pos); }
  // Log lines that start with `prefix`.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : log.lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  SettlementSpy money;
  platform::MainLoop loop;
  FakeChannel ch;
  ScriptedDice dice;
  AutoPeople people{loop};
  LineRecorder log;
  std::unique_ptr<GameGUIController> game;
};

// Runs the loop from deadline to deadline until `done` or `limit` of loop time.
inline bool RunUntil(platform::MainLoop& loop, const std::function<bool()>& done,
                     platform::Duration limit = platform::Seconds(3600)) {
  return loop.RunUntil(done, limit);
}

}  // namespace ludo::test
