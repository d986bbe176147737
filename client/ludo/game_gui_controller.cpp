// The game screen's logic: seats, turns, clocks, messages between devices and the end.
//
// Every device of a table applies the same steps in the same order: messages wait at
// the head of the inbox while a roll, a move or a hand-over delay plays here, and
// during a computer seat's turn (which every device plays itself from the master's
// rolls). Whatever decides a game's course is either computed from the shared state
// alone or travels as a message from the one device entitled to send it.
#include "ludo/game_gui_controller.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/log.h"

namespace ludo {
namespace {

// Splits "a;b;c" into at most `n` integer fields; false when a field is not an integer.
bool ParseInts(std::string_view text, int* out, int n, int* got) {
  int k = 0;
  while (k < n) {
    const auto sep = text.find(';');
    const std::string_view field = text.substr(0, sep);
    int v = 0;
    const auto res = std::from_chars(field.data(), field.data() + field.size(), v);
    if (res.ec != std::errc() || res.ptr != field.data() + field.size()) return false;
    out[k++] = v;
    if (sep == std::string_view::npos) break;
    text.remove_prefix(sep + 1);
  }
  *got = k;
  return true;
}

constexpr int kPassWhyCount = 4;

}  // namespace

GameGUIController::GameGUIController(platform::MainLoop& loop, LudoConfig config, LudoView& view,
                                     match::TableChannel* channel, DiceSource* dice)
    : loop_(&loop),
      config_(std::move(config)),
      view_(&view),
      channel_(channel),
      diceSource_(dice),
      ludo_(*this),
      shared_(config_.tableSeed) {
  if (diceSource_ == nullptr) {
    ownDice_ = std::make_unique<DeviceDiceSource>(config_.deviceSeed);
    diceSource_ = ownDice_.get();
  }
  botIntel_.botDifficulty = config_.botDifficulty;
}

// The channel outlives the game; its handlers also check the game's life.
GameGUIController::~GameGUIController() {
  if (started_ && Online()) channel_->SetHandlers({});
}

void GameGUIController::Start() {
  if (started_) return;
  started_ = true;
  if (!Online()) {
    Proceed();
    return;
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
  channel_->SetHandlers(std::move(handlers));
  channel_->SendEvent(kEventReadyToPlay, "0", match::Receivers::kAll);
  if (!channel_->IsMasterClient()) return;  // the seats are built when the master's names arrive
  SendNames();
  Proceed();
}

void GameGUIController::SendNames() {
  if (!channel_->RoomProperty("seed"))
    channel_->SetRoomProperty("seed", std::to_string(config_.tableSeed));
  std::string names;
  for (int k = 0; k < 3; ++k) {
    if (!core::PlayerObject::IsBotId(config_.opponentsIDs[k])) continue;
    if (!names.empty()) names += ';';
    names += config_.opponentsIDs[k] + "|" + config_.opponentsNames[k];
  }
  channel_->Call("SyncNames", names, match::Receivers::kOthers, true);
}

bool GameGUIController::RollDice() {
  if (!state_ || halted_) return false;
  return dice_[currentPlayerIndex_].RollDice();
}

bool GameGUIController::TapPawn(int seat, int pawn) {
  if (!state_ || halted_ || phase_ != Phase::kAwaitChoice || seat != currentPlayerIndex_)
    return false;
  if (std::find(choice_.begin(), choice_.end(), pawn) == choice_.end()) return false;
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
    case Phase::kRolling:
    case Phase::kMoveDelay:
    case Phase::kMoving:
    case Phase::kPassPending:
      return true;
    default:
      return !allPlayersReady_;
  }
}

// ---------------------------------------------------------------------------
// Seats

void GameGUIController::SyncNames(const std::string& payload) {
  // Fields "id|name": the names the master chose for the computer seats.
  std::string_view rest(payload);
  while (!rest.empty()) {
    const auto sep = rest.find(';');
    const std::string_view field = rest.substr(0, sep);
    const auto bar = field.find('|');
    if (bar != std::string_view::npos) {
      const std::string_view id = field.substr(0, bar);
      for (int k = 0; k < 3; ++k)
        if (config_.opponentsIDs[k] == id)
          config_.opponentsNames[k] = std::string(field.substr(bar + 1));
    }
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  Proceed();
}

void GameGUIController::Proceed() {
  if (state_) return;
  std::vector<PlayerObject> seats;
  seats.emplace_back(config_.nameMy, config_.myId);
  for (int k = 0; k < 3; ++k)
    if (!config_.opponentsIDs[k].empty())
      seats.emplace_back(config_.opponentsNames[k], config_.opponentsIDs[k]);
  // Plain ordinal order of the id texts: the same seat order on every device.
  std::stable_sort(seats.begin(), seats.end(),
                   [](const PlayerObject& a, const PlayerObject& b) { return a.id < b.id; });
  const int n = static_cast<int>(seats.size());
  myIndex_ = 0;
  for (int s = 0; s < n; ++s) {
    if (seats[s].id == config_.myId) myIndex_ = s;
    if (LocalPlay()) seats[s].isBot = false;  // every seat is a person at this device
  }
  if (Online()) {
    const auto members = channel_->Members();
    for (auto& seat : seats) {
      if (seat.isBot) continue;
      for (const auto& m : members)
        if (match::IdOfNickname(m.nickname) == seat.id) seat.member = m.number;
    }
    seats[myIndex_].member = channel_->LocalMember();  // whatever nickname the room shows
    if (const auto seed = channel_->RoomProperty("seed")) {
      std::uint64_t v = 0;
      const auto res = std::from_chars(seed->data(), seed->data() + seed->size(), v);
      if (res.ec == std::errc())
        shared_.Seed(v);
      else
        platform::Log::Warning("ludo: the room's seed is not a number; using the table seed");
    }
  }
  state_ = std::make_unique<LudoTableState>(
      std::move(seats), LudoBoard::AssignSlots(n, myIndex_, config_.SecondPlayerOnDiagonal),
      config_.mode);
  auto& table = *state_;
  table.needToKillOpponentToEnterHome =
      config_.mode == MyGameMode::Quick || config_.mode == MyGameMode::Master;
  dice_.clear();
  dice_.reserve(n);
  for (int s = 0; s < n; ++s) dice_.emplace_back(*this, s);
  gone_.assign(n, false);
  seatTurns_.assign(n, 0);
  for (int s = 0; s < n; ++s) {
    if (Online()) {
      // Online every pawn starts on its start cell; a seat without a member is not waited for.
      for (auto& pawn : table.pawns[s]) table.AddInstantly(pawn, 0);
      if (!table.seats[s].isBot && table.seats[s].member < 0) gone_[s] = true;
      table.panels[s].computerMark = table.seats[s].isBot && PaidTable();
    }
  }
  currentPlayerIndex_ = std::clamp(config_.firstPlayerInGame, 0, n - 1);
  if (settlement_ != nullptr && Online() && config_.payoutCoins > 0)
    settlement_->PostEntryFee(config_.payoutCoins);
  view_->OnSeatsBuilt(*this);
  CheckReady();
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
  if (Online() && config_.variant == LudoVariant::kTimer) {
    view_->OnGameClock(Timer_);
    gameClockTimer_ = loop_->CallEvery(
        platform::Seconds(1.0), [this] { Clock(); }, Life());
  }
  SetTurn();
}

// ---------------------------------------------------------------------------
// Turns

void GameGUIController::SetTurn() {
  if (halted_) return;
  turn_.Reset();
  clockTimer_ = 0;
  clockExpired_ = false;
  localPassScheduled_ = false;
  remoteMoveOpen_ = false;
  choice_.clear();
  ludo_.SixStepsCount = 0;
  ludo_.nextShotPossible = false;
  const int cur = currentPlayerIndex_;
  auto& table = *state_;
  if (clockEndTurn_ > 0 && turnsTaken_ + 1 >= clockEndTurn_) {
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
    phase_ = Phase::kAwaitRemote;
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
  phase_ = Phase::kAwaitRoll;
  view_->OnRollEnabled(currentPlayerIndex_, true);
}

void GameGUIController::RollPerson(RollKind kind) {
  const int seat = currentPlayerIndex_;
  phase_ = Phase::kRolling;
  view_->OnRollEnabled(seat, false);
  PauseTimers();
  ludo_.nextShotPossible = false;
  const auto ref = TurnLife();
  diceSource_->Draw(kind, seat, [this, ref, seat](int value) {
    if (!ref.Alive() || halted_) return;
    if (value < 1 || value > 6) {
      platform::Log::Error("ludo: the dice source gave " + std::to_string(value) +
                           "; rolling 1 instead");
      value = 1;
    }
    if (Online())
      channel_->SendEvent(kEventDiceRoll, std::to_string(value) + ";" + std::to_string(seat),
                          match::Receivers::kAll);
    StartRoll(value);
  });
}

void GameGUIController::StartRoll(int value) {
  const int seat = currentPlayerIndex_;
  phase_ = Phase::kRolling;
  PauseTimers();
  dice_[seat].RollDiceStart(value);
  if (recorder_ != nullptr) recorder_->OnRoll(seat, value);
  view_->OnDiceRollStart(seat, kDiceRollTime);
  view_->OnSound(LudoSound::kDice);
  loop_->CallLater(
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
    phase_ = Phase::kAwaitRemote;
    remoteMoveOpen_ = true;
  }
  PumpInbox();
}

void GameGUIController::PassAfter(platform::Duration delay, PassWhy why) {
  phase_ = Phase::kPassPending;
  const int seat = currentPlayerIndex_;
  loop_->CallLater(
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
  if (Online())
    channel_->SendEvent(kEventNextPlayerTurn,
                        std::to_string(seat) + ";" + std::to_string(static_cast<int>(why)),
                        match::Receivers::kOthers);
  HandOver(seat, why);
}

void GameGUIController::HandOver(int seat, PassWhy why) {
  if (halted_) return;
  phase_ = Phase::kIdle;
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
  EndGame(EndWhy::kSkips, OrderByScore({}, seat));
  return true;
}

bool GameGUIController::SkillLimitReached() const {
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (state_->panels[s].Active && seatTurns_[s] < config_.totalTurnCount) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Clocks

void GameGUIController::restartTimer() {
  if (clockTimer_ != 0) loop_->Cancel(clockTimer_);
  const auto full = platform::Seconds(config_.playerTime);
  clockTimer_ = loop_->CallLater(
      full, [this] { OnTurnClockEnd(); }, TurnLife());
  view_->OnTurnClock(currentPlayerIndex_, true, full);
}

void GameGUIController::PauseTimers() {
  if (clockTimer_ != 0) loop_->Cancel(clockTimer_);
  clockTimer_ = 0;
  view_->OnTurnClock(currentPlayerIndex_, false, platform::Duration(0));
}

void GameGUIController::OnTurnClockEnd() {
  clockTimer_ = 0;
  clockExpired_ = true;
  const int seat = currentPlayerIndex_;
  const bool waiting = phase_ == Phase::kAwaitRoll || phase_ == Phase::kAwaitChoice;
  if (LocalPlay()) {
    if (localPassScheduled_ || !waiting) return;
    localPassScheduled_ = true;
    ludo_.Unhighlight();
    view_->OnRollEnabled(seat, false);
    phase_ = Phase::kPassPending;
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

void GameGUIController::Clock() {
  if (halted_) return;
  if (Timer_ > 0) --Timer_;
  view_->OnGameClock(Timer_);
  if (!IsMaster()) return;
  if (Timer_ > 0) {
    if (Timer_ % 5 == 0)
      channel_->Call("SynClock", std::to_string(Timer_), match::Receivers::kOthers);
    return;
  }
  SendClockEnd();
}

void GameGUIController::SendClockEnd() {
  if (clockEndSent_ || halted_) return;
  clockEndSent_ = true;
  // The end names a turn no device has started yet, so every device ends the game
  // at the same point of play: instead of starting that turn.
  // A new master keeps the turn its predecessor named: some device may already
  // have ended there.
  if (clockEndTurn_ <= 0) clockEndTurn_ = turnsTaken_ + 2;
  channel_->Call("SynClock", "0;" + std::to_string(clockEndTurn_), match::Receivers::kOthers);
}

void GameGUIController::SynClock(int seconds) {
  Timer_ = std::max(0, seconds);
  view_->OnGameClock(Timer_);
}

// ---------------------------------------------------------------------------
// Computer seats

void GameGUIController::BotTurn(bool first) {
  if (first) ludo_.SixStepsCount = 0;
  phase_ = Phase::kBotRollWait;
  botRollDue_ = false;
  botRollSent_ = false;
  botRollTaken_ = false;
  const int serial = ++botRollSerial_;
  // Drawn on every device alike, the master's included, so the shared draws stay in step.
  const auto delay = BotIntel::RollDelay(shared_);
  if (!PaidTable()) {
    // Planned rolls only online; against the computer on one device the die is plain.
    int planned = Online() ? botIntel_.PlannedRoll(currentPlayerIndex_, PaidTable()) : 0;
    // A plan no marked pawn can play (a joint on an odd value, home still barred)
    // would be rolled again every turn from the same state: draw instead.
    if (planned != 0) {
      bool playable = false;
      for (const auto& pawn : state_->pawns[currentPlayerIndex_])
        playable = playable || (pawn.IntelBotmove && pawn.CheckIfCanMove(planned, *state_));
      if (!playable) planned = 0;
    }
    botRollValue_ = planned >= 1 && planned <= 6 ? planned : shared_.Int(1, 6);
  }
  loop_->CallLater(
      delay, [this, serial] { OnBotRollDue(serial); }, TurnLife());
  TryApplyBotRoll();
}

void GameGUIController::OnBotRollDue(int serial) {
  // The delay of a roll that has been played already (the master's value came first)
  // must not send another one, not even from a device that has become master since.
  if (serial != botRollSerial_ || botRollTaken_) return;
  botRollDue_ = true;
  if (!Online()) {
    botRolls_.push_back(botRollValue_);
    TryApplyBotRoll();
    return;
  }
  if (IsMaster()) SendBotRoll();
}

void GameGUIController::SendBotRoll() {
  if (botRollSent_) return;
  botRollSent_ = true;
  const int seat = currentPlayerIndex_;
  const auto ref = TurnLife();
  auto deliver = [this, ref, seat](int value) {
    if (!ref.Alive() || halted_) return;
    value = std::clamp(value, 1, 6);
    channel_->Call("SyncBotRoll", std::to_string(value) + ";" + std::to_string(seat),
                   match::Receivers::kOthers);
    botRolls_.push_back(value);
    TryApplyBotRoll();
  };
  // At a paid table a computer seat rolls a fair die; the plan is not used there.
  if (PaidTable())
    diceSource_->Draw(RollKind::kFair, seat, deliver);
  else
    deliver(botRollValue_);
}

void GameGUIController::TryApplyBotRoll() {
  if (halted_ || phase_ != Phase::kBotRollWait || botRolls_.empty()) return;
  const int value = botRolls_.front();
  botRolls_.pop_front();
  botRollTaken_ = true;
  BotScore_ += value;
  ludo_.nextShotPossible = false;
  StartRoll(value);
}

// ---------------------------------------------------------------------------
// Messages

void GameGUIController::OnMessage(const match::TableMessage& msg) {
  if (halted_) return;
  if (msg.code == kEventReadyToPlay || (msg.code == 0 && msg.call == "SyncNames")) {
    // Set-up messages never wait behind game messages that wait for the set-up.
    HandleMessage(msg);
    return;
  }
  inbox_.push_back(msg);
  PumpInbox();
}

void GameGUIController::PumpInbox() {
  if (pumping_) return;
  pumping_ = true;
  while (!inbox_.empty() && !halted_) {
    const match::TableMessage msg = inbox_.front();
    if (HandleMessage(msg)) {
      if (!inbox_.empty()) inbox_.pop_front();
      continue;
    }
    // The head waits. Calls behind it (a computer seat's roll, the clock) still go
    // on in order, or an event held until a computer turn ends would stop that
    // turn, and with it the table, for good.
    bool handled = false;
    for (std::size_t i = 1; i < inbox_.size() && !handled; ++i) {
      if (inbox_[i].code != 0) continue;
      const match::TableMessage call = inbox_[i];
      if (HandleMessage(call)) {
        if (i < inbox_.size()) inbox_.erase(inbox_.begin() + static_cast<std::ptrdiff_t>(i));
        handled = true;
      }
    }
    if (!handled) break;
  }
  if (halted_) inbox_.clear();
  pumping_ = false;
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
  int f[3] = {0, 0, 0};
  int got = 0;
  if (msg.code == kEventReadyToPlay) {
    readyMembers_.insert(msg.sender);
    CheckReady();
    return true;
  }
  if (msg.code == 0 && msg.call == "SyncNames") {
    if (msg.sender != channel_->MasterClient())
      Ignore(msg, "not from the master client");
    else if (!state_)
      SyncNames(msg.payload);
    return true;
  }
  if (!allPlayersReady_) return false;  // kept until the first turn
  if (msg.code == kEventChatText || msg.code == kEventChatEmoji) {
    // "text;name|id" or "emoji;id": shown at the seat of that id, if it has one.
    const auto sep = msg.payload.rfind(';');
    if (sep == std::string::npos) {
      Ignore(msg, "bad chat");
      return true;
    }
    const std::string who = msg.payload.substr(sep + 1);
    const int seat = GetPlayerPosition(msg.code == kEventChatText ? match::IdOfNickname(who) : who);
    if (seat < 0 || !SenderOwnsSeat(msg.sender, seat)) {
      Ignore(msg, "a chat not from that seat's member");
      return true;
    }
    if (chat_ == nullptr) return true;
    if (msg.code == kEventChatText) {
      chat_->ShowMessage(seat, msg.payload.substr(0, sep));
    } else if (ParseInts(std::string_view(msg.payload).substr(0, sep), f, 1, &got) && got == 1 &&
               f[0] >= 0) {
      chat_->ShowEmoji(seat, f[0]);
    }
    return true;
  }
  const int cur = currentPlayerIndex_;
  if (msg.code == 0) {
    if (msg.call == "SyncBotRoll") {
      if (msg.sender != channel_->MasterClient()) {
        Ignore(msg, "a computer roll not from the master client");
      } else if (!ParseInts(msg.payload, f, 2, &got) || got < 1 || f[0] < 1 || f[0] > 6 ||
                 (got == 2 && (f[1] < 0 || f[1] >= state_->SeatCount() || !SeatIsBot(f[1])))) {
        Ignore(msg, "bad computer roll");
      } else {
        dice_[got == 2 ? f[1] : cur].SyncBotRoll(f[0]);
      }
      return true;
    }
    if (msg.call == "SynClock") {
      if (msg.sender != channel_->MasterClient()) {
        Ignore(msg, "not from the master client");
        return true;
      }
      if (!ParseInts(msg.payload, f, 2, &got) || got < 1) {
        Ignore(msg, "bad clock");
        return true;
      }
      if (f[0] > 0) {
        SynClock(f[0]);
        return true;
      }
      SynClock(0);
      clockEndTurn_ = got >= 2 ? f[1] : turnsTaken_ + 1;
      // A device already past that turn (it should not be) ends at once.
      if (turnsTaken_ >= clockEndTurn_) GameOver(EndWhy::kClock);
      return true;
    }
    Ignore(msg, "unknown call");
    return true;
  }
  switch (msg.code) {
    case kEventDiceRoll:
    case kEventPawnMove:
    case kEventNextPlayerTurn:
    case kEventFinishedGame:
      break;
    default:
      Ignore(msg, "not a game event");
      return true;
  }
  if (msg.code == kEventDiceRoll && msg.sender == channel_->LocalMember())
    return true;  // our roll's echo
  if (Busy() || SeatIsBot(cur)) return false;
  switch (msg.code) {
    case kEventDiceRoll:
      if (!ParseInts(msg.payload, f, 2, &got) || got != 2 || f[0] < 1 || f[0] > 6) {
        Ignore(msg, "bad roll");
      } else if (f[1] != cur || !SenderOwnsSeat(msg.sender, cur)) {
        Ignore(msg, "a roll not from the current seat's member");
      } else if (phase_ != Phase::kAwaitRemote || remoteMoveOpen_) {
        Ignore(msg, "no roll expected");
      } else {
        StartRoll(f[0]);
      }
      return true;
    case kEventPawnMove: {
      if (!ParseInts(msg.payload, f, 3, &got) || got != 3 || f[0] < 0 || f[0] > 3) {
        Ignore(msg, "bad move");
      } else if (f[1] != cur || !SenderOwnsSeat(msg.sender, cur)) {
        Ignore(msg, "a move not from the current seat's member");
      } else if (phase_ != Phase::kAwaitRemote || !remoteMoveOpen_ || f[2] != dice_[cur].steps ||
                 !state_->Pawn(cur, f[0]).CheckIfCanMove(f[2], *state_)) {
        Ignore(msg, "a move that does not fit the roll");
      } else {
        remoteMoveOpen_ = false;
        ludo_.steps = f[2];
        ludo_.MakeMovePC(state_->Pawn(cur, f[0]));
      }
      return true;
    }
    case kEventNextPlayerTurn: {
      if (!ParseInts(msg.payload, f, 2, &got) || got < 1 ||
          (got == 2 && (f[1] < 0 || f[1] >= kPassWhyCount))) {
        Ignore(msg, "bad hand-over");
        return true;
      }
      const int seat = f[0];
      const PassWhy why = got == 2 ? static_cast<PassWhy>(f[1]) : PassWhy::kMoved;
      if (seat != cur || !state_->panels[seat].Active) {
        Ignore(msg, "a hand-over of a seat whose turn it is not");
      } else if (SenderOwnsSeat(msg.sender, seat) && phase_ == Phase::kAwaitRemote) {
        remoteMoveOpen_ = false;
        HandOver(seat, why);
      } else if (msg.sender == channel_->MasterClient() && !SeatIsBot(seat) &&
                 why == PassWhy::kClock) {
        // The master hands on the turn of a seat whose member is gone.
        bool present = false;
        for (const auto& m : channel_->Members())
          present = present || m.number == state_->seats[seat].member;
        if (!SeatMemberGone(seat) && present) {
          Ignore(msg, "a hand-over for a seat whose member is still here");
        } else {
          gone_[seat] = true;
          remoteMoveOpen_ = false;
          HandOver(seat, why);
        }
      } else {
        Ignore(msg, "a hand-over not from the seat's member");
      }
      return true;
    }
    case kEventFinishedGame: {
      const int seat = GetPlayerPosition(msg.payload);
      const int needed = state_->PawnsToFinish();
      if (seat < 0 || !SenderOwnsSeat(msg.sender, seat) ||
          state_->seats[seat].finishedPawns < needed)
        Ignore(msg, "a finish that does not fit the table");
      else
        SetFinishGame(seat);  // already decided here by the move itself: nothing more
      return true;
    }
  }
  return true;
}

void GameGUIController::OnMemberLeft(const match::TableMember& member) {
  if (!state_) return;
  for (int s = 0; s < state_->SeatCount(); ++s) {
    if (state_->seats[s].member != member.number || gone_[s]) continue;
    gone_[s] = true;
    view_->OnSeatLeft(s);
    view_->OnSound(LudoSound::kPlayerLeft);
  }
  CheckReady();
  if (allPlayersReady_ && !halted_ && SeatMemberGone(currentPlayerIndex_) && clockExpired_)
    SendGoneHandOver(currentPlayerIndex_);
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
  if (allPlayersReady_ && SeatIsBot(cur) && phase_ == Phase::kBotRollWait && botRolls_.empty() &&
      botRollDue_)
    SendBotRoll();
  if (allPlayersReady_ && SeatMemberGone(cur) && clockExpired_) SendGoneHandOver(cur);
  if (allPlayersReady_ && config_.variant == LudoVariant::kTimer && Timer_ <= 0) SendClockEnd();
}

// ---------------------------------------------------------------------------
// The end

void GameGUIController::SetFinishGame(int seat) {
  if (result_) return;
  auto& panel = state_->panels[seat];
  panel.Active = false;
  panel.finished = true;
  if (Online() && seat == myIndex_)
    channel_->SendEvent(kEventFinishedGame, config_.myId, match::Receivers::kAll);
  EndGame(EndWhy::kPawns, OrderByScore({seat}));
}

void GameGUIController::GameOver(EndWhy why) { EndGame(why, OrderByScore({})); }

std::vector<int> GameGUIController::OrderByScore(const std::vector<int>& first, int last) const {
  std::vector<int> places = first;
  std::vector<int> rest;
  for (int s = 0; s < state_->SeatCount(); ++s)
    if (s != last && std::find(first.begin(), first.end(), s) == first.end()) rest.push_back(s);
  // Highest score first; a tie keeps seat order, so every device ranks alike.
  std::stable_sort(rest.begin(), rest.end(), [this](int a, int b) {
    return state_->panels[a].Score > state_->panels[b].Score;
  });
  places.insert(places.end(), rest.begin(), rest.end());
  if (last >= 0) places.push_back(last);
  return places;
}

void GameGUIController::EndGame(EndWhy why, std::vector<int> places) {
  if (result_) return;  // a game ends exactly once
  LudoResult r;
  r.why = why;
  r.places = std::move(places);
  for (int s = 0; s < state_->SeatCount() && s < 4; ++s) r.scores[s] = state_->panels[s].Score;
  r.winner = r.places.empty() ? -1 : r.places.front();
  r.localWon = r.winner == myIndex_ && !SeatIsBot(myIndex_);
  r.computerWon = r.winner >= 0 && SeatIsBot(r.winner);
  r.firstPlacePrize = config_.firstplaceprize;
  result_ = r;
  Halt();
  if (recorder_ != nullptr) recorder_->OnEnd(*result_);
  if (settlement_ != nullptr) {
    if (r.localWon)
      settlement_->ReportWin(r.firstPlacePrize);
    else if (r.computerWon && IsMaster())
      settlement_->ReportComputerWin(r.firstPlacePrize, state_->seats[r.winner].id);
    settlement_->RecordHistory(false);
  }
  if (r.localWon) view_->OnSound(LudoSound::kWin);
  view_->OnResult(*result_);
}

void GameGUIController::Halt() {
  halted_ = true;
  phase_ = Phase::kIdle;
  choice_.clear();
  turn_.Reset();
  clockTimer_ = 0;
  if (gameClockTimer_ != 0) loop_->Cancel(gameClockTimer_);
  gameClockTimer_ = 0;
}

}  // namespace ludo
