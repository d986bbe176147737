// The game screen's logic: seats, turns, messages between devices and the end.
//
// Every device of a table applies the same steps in the same order: messages wait at
// the head of the inbox while a roll, a move or a hand-over delay plays here, and
// during a computer seat's turn (which every device plays itself from the master's
// rolls). Whatever decides a game's course is either computed from the shared state
// alone or travels as a message from the one device entitled to send it.
#include "ludo/game_gui_controller.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <map>
#include <utility>

#include "ludo/ludo_ranking.h"
#include "ludo/ludo_seating.h"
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

GameGUIController::GameGUIController(platform::MainLoop& loop, LudoConfig config, LudoView& view,
                                     match::TableChannel* channel, DiceSource* dice)
    : loop_(&loop),
      config_(std::move(config)),
      view_(&view),
      channel_(channel),
      ownDice_(dice == nullptr ? std::make_unique<DeviceDiceSource>(config_.deviceSeed) : nullptr),
      diceSource_(dice == nullptr ? ownDice_.get() : dice),
      ludo_(*this),
      shared_(config_.tableSeed),
      turnClock_(loop, view, config_.playerTime, [this] { OnTurnClockEnd(); }),
      gameClock_(loop, view, *this),
      botRolls_(loop, shared_, botIntel_, *diceSource_, *this) {
  botIntel_.botDifficulty = config_.botDifficulty;
}

// The channel outlives the game; its handlers also check the game's life.
GameGUIController::~GameGUIController() {
  if (started_ && Online()) {
    channel_->SetHandlers({});
    channel_->SetRollRefused({});
  }
}

void GameGUIController::Start() {
  if (started_) return;
  started_ = true;
  if (!Online()) {
    Proceed();
    return;
  }
  auto replay = Observer() ? std::nullopt : channel_->TakeReplay();
  if (replay) {
    CatchUp(*replay);
    GoLive();
  }
  const auto ref = Life();
  match::TableChannel::Handlers handlers;
  handlers.onMessage = [this, ref](const match::TableMessage& msg) {
    if (ref.Alive()) OnMessage(msg);
  };
  handlers.onMemberLeft = [this, ref](const match::TableMember& member) {
    if (ref.Alive()) OnMemberLeft(member);
  };
  handlers.onMasterSwitched = [this, ref](int master) {
    if (ref.Alive()) OnMasterSwitched(master);
  };
  handlers.onMemberAway = [this, ref](const match::TableMember& member, std::int64_t leftMs) {
    if (ref.Alive()) OnMemberAway(member, leftMs);
  };
  handlers.onMemberBack = [this, ref](const match::TableMember& member) {
    if (ref.Alive()) OnMemberBack(member);
  };
  channel_->SetHandlers(std::move(handlers));
  channel_->SetRollRefused([this, ref](int seat, bool computer, match::RollRefusal why) {
    if (ref.Alive()) OnRollRefused(seat, computer, why);
  });
  if (Observer() || replay) return;  // the seats are built when the master's names arrive
  channel_->SendEvent(kEventReadyToPlay, ReadyToPlayMessage{}.Format(), match::Receivers::kAll);
  if (!channel_->IsMasterClient()) return;  // the seats are built when the master's names arrive
  SendNames();
  Proceed();
}

void GameGUIController::SendNames() {
  if (!channel_->RoomProperty("seed"))
    channel_->SetRoomProperty("seed", std::to_string(config_.tableSeed));
  SyncNamesCall names;
  for (int k = 0; k < 3; ++k)
    if (core::PlayerObject::IsBotId(config_.opponentsIDs[k]))
      names.seats.emplace_back(config_.opponentsIDs[k], config_.opponentsNames[k]);
  channel_->Call(kCallSyncNames, names.Format(), match::Receivers::kOthers, true);
}

bool GameGUIController::RollDice() {
  if (!state_ || halted_) return false;
  return dice_[currentPlayerIndex_].RollDice();
}

bool GameGUIController::TapPawn(int seat, int pawn) {
  if (!state_ || halted_ || phase_ != LudoTurnPhase::kAwaitChoice || seat != currentPlayerIndex_)
    return false;
  const auto& choice = ludo_.PawnsToChoose();
  if (std::find(choice.begin(), choice.end(), pawn) == choice.end()) return false;
  ludo_.MakeMove(state_->Pawn(seat, pawn));
  return true;
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  if (!state_) return -1;
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (state_->seats[s].id == id) return s;
  return -1;
}

bool GameGUIController::SeatMemberGone(int seat) const {
  return seat >= 0 && seat < static_cast<int>(gone_.size()) && gone_[seat];
}

bool GameGUIController::Busy() const {
  switch (phase_) {
    case LudoTurnPhase::kRolling:
    case LudoTurnPhase::kMoveDelay:
    case LudoTurnPhase::kMoving:
    case LudoTurnPhase::kPassPending:
      return true;
    default:
      return !allPlayersReady_;
  }
}

void GameGUIController::AfterInTurn(platform::Duration delay, std::function<void()> call) {
  Later(delay, std::move(call), TurnLife());
}

void GameGUIController::Later(platform::Duration delay, std::function<void()> call,
                              platform::OwnerRef owner) {
  if (catchingUp_)
    catchUpDue_.emplace_back(std::move(call), std::move(owner));
  else
    loop_->CallLater(delay, std::move(call), std::move(owner));
}

void GameGUIController::SendMove(const PawnMoveMessage& move) {
  if (Silent()) return;
  channel_->SendEvent(kEventPawnMove, move.Format(), match::Receivers::kOthers);
}

void GameGUIController::RecordMove(const LudoMoveRecord& move) {
  if (recorder_ != nullptr) recorder_->OnMove(move);
}

void GameGUIController::SendClock(const SynClockCall& call) {
  if (Silent()) return;
  channel_->Call(kCallSynClock, call.Format(), match::Receivers::kOthers);
}

void GameGUIController::SendBotRoll(const SyncBotRollCall& call) {
  if (Silent() || ServiceRolls()) return;
  channel_->Call(kCallSyncBotRoll, call.Format(), match::Receivers::kOthers);
}

// ---------------------------------------------------------------------------
// Seats

void GameGUIController::SyncNames(const SyncNamesCall& names) {
  for (const auto& [id, name] : names.seats)
    for (int k = 0; k < 3; ++k)
      if (config_.opponentsIDs[k] == id) config_.opponentsNames[k] = name;
  Proceed();
}

void GameGUIController::Proceed() {
  if (state_) return;
  auto seating = LudoSeating::FromConfig(config_);
  const int n = static_cast<int>(seating.seats.size());
  myIndex_ = seating.myIndex;
  if (Online()) {
    seating.MatchMembers(channel_->Members(), Observer() ? -1 : channel_->LocalMember());
    if (const auto seed = channel_->RoomProperty("seed")) {
      std::uint64_t v = 0;
      const auto res = std::from_chars(seed->data(), seed->data() + seed->size(), v);
      if (res.ec == std::errc())
        shared_.Seed(v);
      else
        platform::Log::Warning("ludo: the room's seed is not a number; using the table seed");
    }
    ReadSession();
  }
  state_ = std::make_unique<LudoTableState>(
      std::move(seating.seats), LudoBoard::AssignSlots(n, myIndex_, config_.SecondPlayerOnDiagonal),
      config_.mode);
  auto& table = *state_;
  table.needToKillOpponentToEnterHome =
      config_.mode == MyGameMode::Quick || config_.mode == MyGameMode::Master;
  dice_.clear();
  dice_.reserve(n);
  for (int s = 0; s < n; ++s) dice_.emplace_back(static_cast<LudoTurnHost&>(*this), s);
  gone_.assign(n, false);
  goneOrder_.clear();
  seatTurns_.assign(n, 0);
  for (int s = 0; s < n; ++s) {
    if (Online()) {
      // Online every pawn starts on its start cell; a seat without a member is not waited for.
      for (auto& pawn : table.pawns[s]) table.AddInstantly(pawn, 0);
      if (!table.seats[s].isBot && table.seats[s].member < 0) MarkGone(s);
      table.panels[s].computerMark = table.seats[s].isBot && PaidTable();
    }
  }
  currentPlayerIndex_ = std::clamp(config_.firstPlayerInGame, 0, n - 1);
  if (settlement_ != nullptr && Online()) settlement_->OpenTable(config_);
  view_->OnSeatsBuilt(*this);
  CheckReady();
}

// The paid table's game session and first prize, set by the room service before the
// start; the settlement decides what a table without them may send.
void GameGUIController::ReadSession() {
  if (const auto gs = channel_->RoomProperty("gs")) {
    std::uint64_t v = 0;
    const auto res = std::from_chars(gs->data(), gs->data() + gs->size(), v);
    if (res.ec == std::errc() && res.ptr == gs->data() + gs->size())
      config_.gameSession = *gs;
    else
      platform::Log::Warning("ludo: the room's game session is not a number");
  }
  if (const auto prize = channel_->RoomProperty("firstPrize")) {
    int v = 0;
    const auto res = std::from_chars(prize->data(), prize->data() + prize->size(), v);
    if (res.ec == std::errc() && res.ptr == prize->data() + prize->size() && v >= 0) {
      config_.sessionPrize = v;
      config_.firstplaceprize = v;
    } else {
      platform::Log::Warning("ludo: the room's first prize is not a whole number");
    }
  }
}

void GameGUIController::CheckReady() {
  if (!state_ || allPlayersReady_ || halted_) return;
  if (Online()) {
    for (int s = 0; s < state_->SeatCount(); ++s) {
      const auto& seat = state_->seats[s];
      if (seat.isBot || gone_[s]) continue;
      if (readyMembers_.count(seat.member) == 0) return;
    }
  }
  allPlayersReady_ = true;
  if (recorder_ != nullptr) recorder_->OnGameStart(*this);
  if (Online() && config_.variant == LudoVariant::kTimer) gameClock_.Start(Life());
  SetTurn();
}

// ---------------------------------------------------------------------------
// Turns

void GameGUIController::SetTurn() {
  if (halted_) return;
  turn_.Reset();
  turnClock_.NewTurn();
  localPassScheduled_ = false;
  remoteMoveOpen_ = false;
  rollResends_ = 0;
  ludo_.ForgetChoice();
  ludo_.SixStepsCount = 0;
  ludo_.nextShotPossible = false;
  const int cur = currentPlayerIndex_;
  auto& table = *state_;
  const int clockEndTurn = gameClock_.EndTurn();
  if (clockEndTurn > 0 && turnsTaken_ + 1 >= clockEndTurn) {
    GameOver(EndWhy::kClock);
    return;
  }
  if (table.needToKillOpponentToEnterHome) {
    // Pawns barred from home with no capture left: after three full rounds in which
    // no seat could move at all, the game ends by score.
    stuckTurns_ = table.SeatCanEverMove(cur) ? 0 : stuckTurns_ + 1;
    if (stuckTurns_ >= 3 * std::max(1, table.ActiveSeatCount())) {
      GameOver(EndWhy::kStalled);
      return;
    }
  }
  ++turnsTaken_;
  ++seatTurns_[cur];
  if (cur == myIndex_) ++myTurnCount_;
  if (recorder_ != nullptr) recorder_->OnTurn(cur);
  view_->OnTurnChange(cur);
  if (config_.variant == LudoVariant::kSkill)
    view_->OnTurnCount(myTurnCount_, config_.totalTurnCount);
  restartTimer();
  if (SeatIsBot(cur)) {
    botIntel_.GetSteps(table, cur, shared_);
    view_->OnSound(LudoSound::kOpponentTurn);
    BotTurn(true);
  } else if (PersonHere()) {
    EnableShot();
  } else {
    view_->OnSound(LudoSound::kOpponentTurn);
    phase_ = LudoTurnPhase::kAwaitRemote;
  }
  PumpInbox();
}

void GameGUIController::setCurrentPlayerIndex(int current) {
  const int n = state_->SeatCount();
  int next = (current + 1) % n;
  while (!state_->panels[next].Active && next != current) next = (next + 1) % n;
  currentPlayerIndex_ = next;
}

void GameGUIController::EnableShot() {
  // Every roll a person here is asked for is announced, another roll after a move too.
  view_->OnSound(LudoSound::kMyTurn);
  phase_ = LudoTurnPhase::kAwaitRoll;
  view_->OnRollEnabled(currentPlayerIndex_, true);
}

void GameGUIController::RollPerson(RollKind kind) {
  const int seat = currentPlayerIndex_;
  phase_ = LudoTurnPhase::kRolling;
  view_->OnRollEnabled(seat, false);
  PauseTimers();
  ludo_.nextShotPossible = false;
  if (ServiceRolls()) {
    // The value comes back as the service's roll, applied here like on every device.
    phase_ = LudoTurnPhase::kAwaitRemote;
    remoteMoveOpen_ = false;
    channel_->RequestRoll(seat, false);
    return;
  }
  const auto ref = TurnLife();
  diceSource_->Draw(kind, seat, [this, ref, seat](int value) {
    if (!ref.Alive() || halted_) return;
    if (value < 1 || value > 6) {
      platform::Log::Error("ludo: the dice source gave " + std::to_string(value) +
                           "; rolling 1 instead");
      value = 1;
    }
    if (Online())
      channel_->SendEvent(kEventDiceRoll, DiceRollMessage{value, seat}.Format(),
                          match::Receivers::kAll);
    StartRoll(value);
  });
}

void GameGUIController::StartRoll(int value) {
  const int seat = currentPlayerIndex_;
  rollResends_ = 0;
  phase_ = LudoTurnPhase::kRolling;
  PauseTimers();
  dice_[seat].RollDiceStart(value);
  if (recorder_ != nullptr) recorder_->OnRoll(seat, value);
  view_->OnDiceRollStart(seat, kDiceRollTime);
  view_->OnSound(LudoSound::kDice);
  Later(
      kDiceRollTime, [this] { OnRollShown(); }, TurnLife());
}

void GameGUIController::OnRollShown() {
  const int seat = currentPlayerIndex_;
  const int value = dice_[seat].steps;
  view_->OnDiceValue(seat, value);
  restartTimer();
  if (Responsible()) {
    ludo_.HighlightPawnsToMove(value);
  } else {
    phase_ = LudoTurnPhase::kAwaitRemote;
    remoteMoveOpen_ = true;
  }
  PumpInbox();
}

void GameGUIController::PassAfter(platform::Duration delay, PassWhy why) {
  phase_ = LudoTurnPhase::kPassPending;
  const int seat = currentPlayerIndex_;
  Later(
      delay,
      [this, seat, why] {
        if (SeatIsBot(seat))
          HandOver(seat, why);
        else
          SendFinishTurn(why);
      },
      TurnLife());
}

void GameGUIController::SendFinishTurn(PassWhy why) {
  if (halted_) return;
  const int seat = currentPlayerIndex_;
  ludo_.Unhighlight();
  view_->OnRollEnabled(seat, false);
  if (Online() && !Silent())
    channel_->SendEvent(kEventNextPlayerTurn, NextPlayerTurnMessage{seat, why}.Format(),
                        match::Receivers::kOthers);
  HandOver(seat, why);
}

void GameGUIController::HandOver(int seat, PassWhy why) {
  if (halted_) return;
  phase_ = LudoTurnPhase::kIdle;
  if (recorder_ != nullptr) recorder_->OnPass(seat, why);
  if (why == PassWhy::kClock && Online() && !SeatIsBot(seat) && CountSkips(seat)) return;
  if (config_.variant == LudoVariant::kSkill && SkillLimitReached()) {
    GameOver(EndWhy::kTurns);
    return;
  }
  setCurrentPlayerIndex(seat);
  SetTurn();
}

void GameGUIController::SendGoneHandOver(int seat) {
  if (!Online() || !IsMaster() || halted_ || seat != currentPlayerIndex_ || Busy()) return;
  // The hand-over carries the missed turn, so every device counts it alike.
  SendFinishTurn(PassWhy::kClock);
}

bool GameGUIController::CountSkips(int seat) {
  auto& panel = state_->panels[seat];
  ++panel.skipsCOunt;
  if (recorder_ != nullptr) recorder_->OnMissed(seat, panel.skipsCOunt);
  view_->OnMissedTurn(seat, panel.skipsCOunt);
  if (panel.skipsCOunt < kSkipsToLose) return false;
  // The seat that missed its turns takes the last place; the others rank by score.
  EndGame(EndWhy::kSkips, Places({}, seat));
  return true;
}

bool GameGUIController::SkillLimitReached() const {
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (state_->panels[s].Active && seatTurns_[s] < config_.totalTurnCount) return false;
  return true;
}

void GameGUIController::OnTurnClockEnd() {
  const int seat = currentPlayerIndex_;
  const bool waiting = phase_ == LudoTurnPhase::kAwaitRoll || phase_ == LudoTurnPhase::kAwaitChoice;
  if (LocalPlay()) {
    if (localPassScheduled_ || !waiting) return;
    localPassScheduled_ = true;
    ludo_.Unhighlight();
    view_->OnRollEnabled(seat, false);
    phase_ = LudoTurnPhase::kPassPending;
    loop_->CallLater(
        kLocalClockPassDelay, [this] { SendFinishTurn(PassWhy::kClock); }, TurnLife());
    return;
  }
  if (SeatIsBot(seat)) return;  // a computer seat's clock has no effect
  if (PersonHere()) {
    if (waiting) SendFinishTurn(PassWhy::kClock);
    return;
  }
  if (SeatMemberGone(seat)) SendGoneHandOver(seat);
}

// ---------------------------------------------------------------------------
// Computer seats

void GameGUIController::BotTurn(bool first) {
  if (first) ludo_.SixStepsCount = 0;
  phase_ = LudoTurnPhase::kBotRollWait;
  botRolls_.Begin();
}

void GameGUIController::PlayBotRoll(int value) {
  BotScore_ += value;
  ludo_.nextShotPossible = false;
  StartRoll(value);
}

// ---------------------------------------------------------------------------
// Messages

void GameGUIController::OnMessage(const match::TableMessage& msg) {
  if (halted_) return;
  if (msg.code == kEventReadyToPlay || (msg.code == 0 && msg.call == kCallSyncNames)) {
    // Set-up messages never wait behind game messages that wait for the set-up.
    HandleMessage(msg);
    return;
  }
  inbox_.Push(msg);
  PumpInbox();
}

void GameGUIController::PumpInbox() {
  inbox_.Pump([this](const match::TableMessage& msg) { return HandleMessage(msg); },
              [this] { return halted_; });
  EndIfCannotGoOn();
}

bool GameGUIController::SenderOwnsSeat(int sender, int seat) const {
  if (seat < 0 || seat >= state_->SeatCount()) return false;
  const auto& s = state_->seats[seat];
  return !s.isBot && s.member >= 0 && s.member == sender;
}

void GameGUIController::Ignore(const match::TableMessage& msg, const char* why) const {
  platform::Log::Warning(
      "ludo: ignored " +
      (msg.code != 0 ? "event " + std::to_string(msg.code) : "call " + msg.call) + " from member " +
      std::to_string(msg.sender) + ": " + why);
}

bool GameGUIController::HandleMessage(const match::TableMessage& msg) {
  if (msg.code == kEventReadyToPlay) {
    readyMembers_.insert(msg.sender);
    CheckReady();
    return true;
  }
  if (msg.code == 0 && msg.call == kCallSyncNames) {
    if (msg.sender != channel_->MasterClient())
      Ignore(msg, "not from the master client");
    else if (!state_)
      SyncNames(SyncNamesCall::Parse(msg.payload));
    return true;
  }
  if (!allPlayersReady_) return false;  // kept until the first turn
  if (msg.code == kEventChatText || msg.code == kEventChatEmoji) return OnChat(msg);
  if (msg.code == 0) return OnCall(msg);
  switch (msg.code) {
    case kEventDiceRoll:
    case kEventPawnMove:
    case kEventNextPlayerTurn:
    case kEventFinishedGame:
      break;
    default:
      if (std::find(std::begin(kMatchCodes), std::end(kMatchCodes), msg.code) !=
          std::end(kMatchCodes))
        platform::Log::Info("ludo: matchmaking event " + std::to_string(msg.code) +
                            " at the table; nothing to do");
      else
        Ignore(msg, "not a game event");
      return true;
  }
  if (msg.code == kEventDiceRoll && !Silent() && !ServiceRolls() &&
      msg.sender == channel_->LocalMember())
    return true;  // our roll's echo
  if (Busy() || SeatIsBot(currentPlayerIndex_)) return false;
  switch (msg.code) {
    case kEventDiceRoll:
      OnDiceRoll(msg);
      break;
    case kEventPawnMove:
      OnPawnMove(msg);
      break;
    case kEventNextPlayerTurn:
      OnNextPlayerTurn(msg);
      break;
    case kEventFinishedGame:
      OnFinishedGame(msg);
      break;
  }
  return true;
}

bool GameGUIController::OnChat(const match::TableMessage& msg) {
  // Shown at the seat of the sender's id, if it has one and the sender owns it.
  int seat = -1;
  std::optional<ChatTextMessage> text;
  std::optional<ChatEmojiMessage> emoji;
  if (msg.code == kEventChatText) {
    text = ChatTextMessage::Parse(msg.payload);
    if (text) seat = GetPlayerPosition(match::IdOfNickname(text->nickname));
  } else {
    emoji = ChatEmojiMessage::Parse(msg.payload);
    if (emoji) seat = GetPlayerPosition(emoji->id);
  }
  if (!text && !emoji) {
    Ignore(msg, "bad chat");
    return true;
  }
  if (seat < 0 || !SenderOwnsSeat(msg.sender, seat)) {
    Ignore(msg, "a chat not from that seat's member");
    return true;
  }
  if (chat_ == nullptr) return true;
  if (text)
    chat_->ShowMessage(seat, text->text);
  else
    chat_->ShowEmoji(seat, emoji->emoji);
  return true;
}

bool GameGUIController::OnCall(const match::TableMessage& msg) {
  if (msg.call == kCallSyncBotRoll) {
    const auto roll = SyncBotRollCall::Parse(msg.payload);
    if (msg.sender != channel_->MasterClient())
      Ignore(msg, "a computer roll not from the master client");
    else if (!roll || (roll->seat && (*roll->seat < 0 || *roll->seat >= state_->SeatCount() ||
                                      !SeatIsBot(*roll->seat))))
      Ignore(msg, "bad computer roll");
    else
      dice_[roll->seat.value_or(currentPlayerIndex_)].SyncBotRoll(roll->value);
    return true;
  }
  if (msg.call == kCallSynClock) {
    const auto clock = SynClockCall::Parse(msg.payload);
    if (msg.sender != channel_->MasterClient())
      Ignore(msg, "not from the master client");
    else if (!clock)
      Ignore(msg, "bad clock");
    else if (config_.variant != LudoVariant::kTimer)
      Ignore(msg, "no game clock at this table");  // else a master could end it early
    else
      gameClock_.OnSynClock(*clock);
    return true;
  }
  Ignore(msg, "unknown call");
  return true;
}

void GameGUIController::OnDiceRoll(const match::TableMessage& msg) {
  const int cur = currentPlayerIndex_;
  const auto roll = DiceRollMessage::Parse(msg.payload);
  if (!roll)
    Ignore(msg, "bad roll");
  else if (roll->seat != cur || !SenderOwnsSeat(msg.sender, cur))
    Ignore(msg, "a roll not from the current seat's member");
  else if (phase_ != LudoTurnPhase::kAwaitRemote || remoteMoveOpen_)
    Ignore(msg, "no roll expected");
  else
    StartRoll(roll->value);
}

void GameGUIController::OnPawnMove(const match::TableMessage& msg) {
  const int cur = currentPlayerIndex_;
  const auto move = PawnMoveMessage::Parse(msg.payload);
  if (!move) {
    Ignore(msg, "bad move");
  } else if (move->seat != cur || !SenderOwnsSeat(msg.sender, cur)) {
    Ignore(msg, "a move not from the current seat's member");
  } else if (phase_ != LudoTurnPhase::kAwaitRemote || !remoteMoveOpen_ ||
             move->value != dice_[cur].steps ||
             !state_->Pawn(cur, move->pawn).CheckIfCanMove(move->value, *state_)) {
    Ignore(msg, "a move that does not fit the roll");
  } else {
    remoteMoveOpen_ = false;
    ludo_.steps = move->value;
    ludo_.MakeMovePC(state_->Pawn(cur, move->pawn));
  }
}

void GameGUIController::OnNextPlayerTurn(const match::TableMessage& msg) {
  const auto pass = NextPlayerTurnMessage::Parse(msg.payload);
  if (!pass) {
    Ignore(msg, "bad hand-over");
    return;
  }
  const int seat = pass->seat;
  if (seat != currentPlayerIndex_ || !state_->panels[seat].Active) {
    Ignore(msg, "a hand-over of a seat whose turn it is not");
  } else if (SenderOwnsSeat(msg.sender, seat) && phase_ == LudoTurnPhase::kAwaitRemote) {
    remoteMoveOpen_ = false;
    HandOver(seat, pass->why);
  } else if (msg.sender == channel_->MasterClient() && !SeatIsBot(seat) &&
             pass->why == PassWhy::kClock) {
    // The master hands on the turn of a seat whose member is gone.
    bool present = false;
    for (const auto& m : channel_->Members())
      present = present || m.number == state_->seats[seat].member;
    if (!SeatMemberGone(seat) && present) {
      Ignore(msg, "a hand-over for a seat whose member is still here");
    } else {
      MarkGone(seat);
      remoteMoveOpen_ = false;
      HandOver(seat, pass->why);
    }
  } else {
    Ignore(msg, "a hand-over not from the seat's member");
  }
}

void GameGUIController::OnFinishedGame(const match::TableMessage& msg) {
  const int seat = GetPlayerPosition(FinishedGameMessage::Parse(msg.payload).id);
  if (seat < 0 || !SenderOwnsSeat(msg.sender, seat) ||
      state_->seats[seat].finishedPawns < state_->PawnsToFinish())
    Ignore(msg, "a finish that does not fit the table");
  else
    SetFinishGame(seat);  // already decided here by the move itself: nothing more
}

void GameGUIController::OnMemberLeft(const match::TableMember& member) {
  if (!state_) return;
  for (int s = 0; s < state_->SeatCount(); ++s) {
    if (state_->seats[s].member != member.number || gone_[s]) continue;
    MarkGone(s);
    view_->OnSeatLeft(s);
    view_->OnSound(LudoSound::kPlayerLeft);
  }
  CheckReady();
  EndIfCannotGoOn();
  if (allPlayersReady_ && !halted_ && SeatMemberGone(currentPlayerIndex_) && turnClock_.Expired())
    SendGoneHandOver(currentPlayerIndex_);
}

// Presence only: an away seat keeps its turn and its clock; the rules act when it is gone.
void GameGUIController::OnMemberAway(const match::TableMember& member, std::int64_t leftMs) {
  if (!state_ || halted_) return;
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (state_->seats[s].member == member.number && !gone_[s] && !state_->seats[s].isBot)
      view_->OnSeatAway(s, std::chrono::milliseconds(std::max<std::int64_t>(0, leftMs)));
}

void GameGUIController::OnMemberBack(const match::TableMember& member) {
  if (!state_ || halted_) return;
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (state_->seats[s].member == member.number && !gone_[s]) view_->OnSeatBack(s);
}

void GameGUIController::MarkGone(int seat) {
  if (gone_[seat]) return;
  gone_[seat] = true;
  goneOrder_.push_back(seat);
}

bool GameGUIController::CannotGoOn() const {
  int played = 0;
  int people = 0;
  for (int s = 0; s < state_->SeatCount(); ++s) {
    if (gone_[s]) continue;
    ++played;
    if (!state_->seats[s].isBot) ++people;
  }
  return played < 2 || people == 0;
}

void GameGUIController::EndIfCannotGoOn() {
  if (!Online() || !state_ || halted_ || !allPlayersReady_ || goneOrder_.empty() ||
      inbox_.Pumping() || !CannotGoOn())
    return;
  // What the leavers sent before they went plays first, here as on every device and at the
  // referee: a winning move already sent still wins. A roll or move that plays ends by
  // itself, so look again shortly; a computer turn that nobody drives waits for nothing.
  if (Busy() || (!inbox_.Empty() && !SeatIsBot(currentPlayerIndex_))) {
    if (goneCheckPending_) return;
    goneCheckPending_ = true;
    loop_->CallLater(
        kGoneCheckDelay,
        [this] {
          goneCheckPending_ = false;
          EndIfCannotGoOn();
        },
        Life());
    return;
  }
  EndGame(EndWhy::kLeft, Places({}));
}

std::vector<int> GameGUIController::Places(const std::vector<int>& first, int last) const {
  return LudoRanking::OrderByScore(*state_, first, last, goneOrder_);
}

void GameGUIController::OnMasterSwitched(int /*master*/) {
  if (halted_ || !IsMaster()) return;
  if (!state_) {
    // The old master left before its names arrived: this device builds the table now.
    SendNames();
    Proceed();
    return;
  }
  const int cur = currentPlayerIndex_;
  // The new master sends a computer seat's roll that is due and not yet sent.
  if (allPlayersReady_ && SeatIsBot(cur)) botRolls_.SendIfDue();
  if (allPlayersReady_ && SeatMemberGone(cur) && turnClock_.Expired()) SendGoneHandOver(cur);
  if (allPlayersReady_ && config_.variant == LudoVariant::kTimer) gameClock_.SendEndIfDue();
}

bool GameGUIController::AwaitsServiceRoll(int seat, bool computer) const {
  if (halted_ || !state_ || seat != currentPlayerIndex_) return false;
  if (computer) return SeatIsBot(seat) && AwaitingBotRoll() && IsMaster();
  return PersonHere() && phase_ == LudoTurnPhase::kAwaitRemote;
}

void GameGUIController::OnRollRefused(int seat, bool computer, match::RollRefusal why) {
  // Its roll is drawn already and comes next; or the turn has moved on meanwhile.
  if (why == match::RollRefusal::kOnItsWay || !AwaitsServiceRoll(seat, computer)) return;
  constexpr int kResends = 3;
  if (why == match::RollRefusal::kRetry && rollResends_ < kResends) {
    const auto wait = platform::Seconds(0.5 * static_cast<double>(1 << rollResends_));
    ++rollResends_;
    AfterInTurn(wait, [this, seat, computer] {
      if (AwaitsServiceRoll(seat, computer)) channel_->RequestRoll(seat, computer);
    });
    return;
  }
  platform::Log::Warning("ludo: the room service drew no roll for seat " + std::to_string(seat) +
                         "; the turn clock decides");
  if (computer) {
    botRolls_.Refused();
    return;
  }
  // The turn is this device's to pass: its clock runs again and, run out, passes it.
  phase_ = LudoTurnPhase::kAwaitRoll;
  restartTimer();
}

// ---------------------------------------------------------------------------
// Coming back to a game

// Plays the game so far as the referee would: every seat's messages are the table's, none
// is this device's to answer. Nothing waits for the clock: each delay runs at once, in
// the order it was asked for, before the next message.
void GameGUIController::CatchUp(const match::TableReplay& replay) {
  HistoryChannel history(*channel_, replay);
  match::TableChannel* live = channel_;
  LudoView* view = view_;
  channel_ = &history;
  view_ = &quietView_;
  catchingUp_ = true;
  using Kind = match::TableReplay::Entry::Kind;
  // How long ago the game clock was last set (its start, or the master's last time).
  std::int64_t clockSetAgoMs = 0;
  for (const auto& e : replay.entries) {
    const bool wasReady = allPlayersReady_;
    switch (e.kind) {
      case Kind::kMessage:
        OnMessage(e.message);
        break;
      case Kind::kJoined:
        history.Joined(e.member);
        break;
      case Kind::kLeft:
        history.Left(e.member.number);
        OnMemberLeft(e.member);
        break;
      case Kind::kMaster:
        history.SetMaster(e.master);
        OnMasterSwitched(e.master);
        break;
    }
    while (!catchUpDue_.empty()) {
      auto [call, owner] = std::move(catchUpDue_.front());
      catchUpDue_.pop_front();
      if (owner.Alive()) call();
    }
    if ((!wasReady && allPlayersReady_) ||
        (e.kind == Kind::kMessage && e.message.code == 0 && e.message.call == kCallSynClock))
      clockSetAgoMs = e.ageMs;
  }
  // The game clock goes on from where the table's stands now.
  if (allPlayersReady_ && !halted_ && config_.variant == LudoVariant::kTimer)
    gameClock_.Elapse(static_cast<int>(clockSetAgoMs / 1000));
  catchingUp_ = false;
  caughtUp_ = true;
  channel_ = live;
  view_ = view;
}

// From where the table stands: the view draws it, and what this device owes the table
// now (its seat's roll or move, the master's duties) it does live.
void GameGUIController::GoLive() {
  if (state_) {
    view_->OnSeatsBuilt(*this);
    for (int s = 0; s < state_->SeatCount(); ++s) {
      view_->OnScore(s, state_->panels[s].Score);
      if (gone_[s]) view_->OnSeatLeft(s);
    }
  }
  if (halted_) {
    if (result_) view_->OnResult(*result_);
    return;
  }
  // The process that was here may have gone before it said it was ready.
  if (readyMembers_.count(channel_->LocalMember()) == 0)
    channel_->SendEvent(kEventReadyToPlay, ReadyToPlayMessage{}.Format(), match::Receivers::kAll);
  if (!state_) {
    // The names never went out (the master went before sending them).
    if (IsMaster()) {
      SendNames();
      Proceed();
    }
    return;
  }
  if (!allPlayersReady_) return;
  const int cur = currentPlayerIndex_;
  view_->OnTurnChange(cur);
  if (PersonHere() && phase_ == LudoTurnPhase::kAwaitRemote) {
    restartTimer();
    if (!remoteMoveOpen_) {
      EnableShot();
    } else {
      // The roll was shown; its move is still to be made here.
      remoteMoveOpen_ = false;
      view_->OnDiceValue(cur, dice_[cur].steps);
      ludo_.HighlightPawnsToMove(dice_[cur].steps);
    }
  }
  if (IsMaster()) {
    if (SeatIsBot(cur)) botRolls_.SendIfDue();
    if (SeatMemberGone(cur) && turnClock_.Expired()) SendGoneHandOver(cur);
    if (config_.variant == LudoVariant::kTimer) gameClock_.SendEndIfDue();
  }
}

// ---------------------------------------------------------------------------
// The end

void GameGUIController::SetFinishGame(int seat) {
  if (result_) return;
  auto& panel = state_->panels[seat];
  panel.Active = false;
  panel.finished = true;
  if (Online() && seat == myIndex_ && !Silent())
    channel_->SendEvent(kEventFinishedGame, FinishedGameMessage{config_.myId}.Format(),
                        match::Receivers::kAll);
  EndGame(EndWhy::kPawns, Places({seat}));
}

void GameGUIController::GameOver(EndWhy why) { EndGame(why, Places({})); }

void GameGUIController::EndGame(EndWhy why, std::vector<int> places) {
  if (result_) return;  // a game ends exactly once
  LudoResult r;
  r.why = why;
  r.places = std::move(places);
  for (int s = 0; s < state_->SeatCount() && s < 4; ++s) r.scores[s] = state_->panels[s].Score;
  r.winner = r.places.empty() ? -1 : r.places.front();
  r.localWon = r.winner == myIndex_ && !SeatIsBot(myIndex_) && !Observer();
  r.computerWon = r.winner >= 0 && SeatIsBot(r.winner);
  r.firstPlacePrize = config_.firstplaceprize;
  result_ = r;
  Halt();
  if (recorder_ != nullptr) recorder_->OnEnd(*result_);
  if (settlement_ != nullptr) {
    // One report, by seat: this device speaks for its own seat only, once.
    if (r.localWon) settlement_->ReportWin(r.firstPlacePrize);
    if (config_.isLeague && Online() && myIndex_ >= 0 && myIndex_ < 4 && !SeatIsBot(myIndex_))
      settlement_->ReportLeaguePoints(r.scores[myIndex_]);
    settlement_->RecordHistory(false);
  }
  if (r.localWon) view_->OnSound(LudoSound::kWin);
  view_->OnResult(*result_);
}

void GameGUIController::Halt() {
  halted_ = true;
  phase_ = LudoTurnPhase::kIdle;
  ludo_.ForgetChoice();
  turn_.Reset();
  turnClock_.Forget();
  gameClock_.Stop();
}

}  // namespace ludo
