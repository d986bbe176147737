// The game screen's logic: seats, turns, messages between devices and the end.
//
// Every device of a table applies the same steps in the same order: messages wait at
// the head of the inbox while a roll, a move or a hand-over delay plays here, and
// during a computer seat's turn (which every device plays itself from the master's
// rolls). Whatever decides a game's course is either computed from the shared state
// alone or travels as a message from the one device entitled to send it.
#include "ludo/game_gui_controller.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/log.h"

namespace ludo {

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
      botRolls_(loop, shared_, botIntel_, *diceSource_, *this),
      serviceDice_(*this),
      catchUp_(*this),
      messages_(*this, loop),
      end_(loop, config_, *this) {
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
    catchUp_.Run(*replay, *channel_, ServiceRolls() ? nullptr : diceSource_);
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
  handlers.onMemberAway = [this, ref](const match::TableMember& m, std::int64_t ms) {
    if (!ref.Alive() || !state_ || halted_) return;
    for (int s : seating_.PlayedSeatsOf(state_->seats, m.number))
      view_->OnSeatAway(s, std::chrono::milliseconds(std::max<std::int64_t>(0, ms)));
  };
  handlers.onMemberBack = [this, ref](const match::TableMember& m) {
    if (!ref.Alive() || !state_ || halted_) return;
    for (int s : seating_.PlayedSeatsOf(state_->seats, m.number)) view_->OnSeatBack(s);
  };
  channel_->SetHandlers(std::move(handlers));
  channel_->SetRollRefused([this, ref](int seat, bool computer, match::RollRefusal why) {
    if (ref.Alive()) serviceDice_.OnRefused(seat, computer, why);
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
  return state_ ? messages_.SeatOf(id) : -1;
}

void GameGUIController::AfterInTurn(platform::Duration delay, std::function<void()> call) {
  Later(delay, std::move(call), TurnLife());
}

void GameGUIController::Later(platform::Duration delay, std::function<void()> call,
                              platform::OwnerRef owner) {
  if (catchUp_.Active())
    catchUp_.Defer(std::move(call), std::move(owner));
  else
    loop_->CallLater(delay, std::move(call), std::move(owner));
}

void GameGUIController::SendMove(const PawnMoveMessage& move) {
  if (Silent()) return;
  DeparturesBeforeSending();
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

// ---- Seats ----

void GameGUIController::Proceed() {
  if (state_) return;
  seating_ = LudoSeating::FromConfig(config_);
  const int n = static_cast<int>(seating_.seats.size());
  myIndex_ = seating_.myIndex;
  if (Online()) {
    seating_.MatchMembers(channel_->Members(), Observer() ? -1 : channel_->LocalMember());
    if (const auto seed = LudoSeating::RoomSeed(*channel_)) shared_.Seed(*seed);
    LudoSeating::ReadSession(*channel_, config_);
  }
  state_ = std::make_unique<LudoTableState>(
      seating_.seats, LudoBoard::AssignSlots(n, myIndex_, config_.SecondPlayerOnDiagonal),
      config_.mode);
  auto& table = *state_;
  table.needToKillOpponentToEnterHome =
      config_.mode == MyGameMode::Quick || config_.mode == MyGameMode::Master;
  dice_.clear();
  dice_.reserve(n);
  for (int s = 0; s < n; ++s) dice_.emplace_back(static_cast<LudoTurnHost&>(*this), s);
  seatTurns_.assign(n, 0);
  for (int s = 0; s < n; ++s) {
    if (Online()) {
      // Online every pawn starts on its start cell; a seat without a member is not waited for.
      for (auto& pawn : table.pawns[s]) table.AddInstantly(pawn, 0);
      if (!table.seats[s].isBot && table.seats[s].member < 0) seating_.MarkGone(s);
      table.panels[s].computerMark = table.seats[s].isBot && PaidTable();
    }
  }
  currentPlayerIndex_ = std::clamp(config_.firstPlayerInGame, 0, n - 1);
  if (settlement_ != nullptr && Online()) settlement_->OpenTable(config_);
  view_->OnSeatsBuilt(*this);
  CheckReady();
}

void GameGUIController::CheckReady() {
  if (!state_ || allPlayersReady_ || halted_) return;
  if (Online()) {
    for (int s = 0; s < state_->SeatCount(); ++s) {
      const auto& seat = state_->seats[s];
      if (seat.isBot || seating_.Gone(s)) continue;
      if (readyMembers_.count(seat.member) == 0) return;
    }
  }
  allPlayersReady_ = true;
  if (recorder_ != nullptr) recorder_->OnGameStart(*this);
  if (Online() && config_.variant == LudoVariant::kTimer) gameClock_.Start(Life());
  SetTurn();
}

// ---- Turns ----

void GameGUIController::SetTurn() {
  if (halted_) return;
  turn_.Reset();
  turnClock_.NewTurn();
  localPassScheduled_ = false;
  remoteMoveOpen_ = false;
  serviceDice_.NewRoll();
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
    // Pawns barred from home with no capture left: after three full rounds of played
    // turns in which no seat could move at all, the game ends by score.
    if (stuckTurns_ >= 3 * std::max(1, table.ActiveSeatCount())) {
      GameOver(EndWhy::kStalled);
      return;
    }
    turnStuck_ = !table.SeatCanEverMove(cur);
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
    if (Online()) {
      DeparturesBeforeSending();
      if (halted_) return;
      channel_->SendEvent(kEventDiceRoll, DiceRollMessage{value, seat}.Format(),
                          match::Receivers::kAll);
    }
    StartRoll(value);
  });
}

void GameGUIController::StartRoll(int value) {
  const int seat = currentPlayerIndex_;
  serviceDice_.NewRoll();
  phase_ = LudoTurnPhase::kRolling;
  PauseTimers();
  dice_[seat].RollDiceStart(value);
  if (catchUp_.Active() && seat == myIndex_ && !SeatIsBot(seat)) catchUp_.OwnRoll(value);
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
  if (Online() && !Silent()) {
    DeparturesBeforeSending();
    if (halted_) return;
    // To all: its copy back tells this device where the table put it.
    channel_->SendEvent(kEventNextPlayerTurn, NextPlayerTurnMessage{seat, why}.Format(),
                        match::Receivers::kAll);
    end_.HandOverSent();
  }
  HandOver(seat, why);
}

void GameGUIController::HandOver(int seat, PassWhy why) {
  if (halted_) return;
  phase_ = LudoTurnPhase::kIdle;
  stuckTurns_ = turnStuck_ ? stuckTurns_ + 1 : 0;  // a turn counts once it is played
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
  end_.End(EndWhy::kSkips, {}, seat);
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

// ---- Computer seats ----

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

// ---- Coming back to a game ----

void GameGUIController::ElapseGameClock(int seconds) {
  if (allPlayersReady_ && !halted_ && config_.variant == LudoVariant::kTimer)
    gameClock_.Elapse(seconds);
}

// From where the table stands: the view draws it, and what this device owes the table
// now (its seat's roll or move, the master's duties) it does live.
void GameGUIController::GoLive() {
  if (state_) {
    view_->OnSeatsBuilt(*this);
    for (int s = 0; s < state_->SeatCount(); ++s) {
      view_->OnScore(s, state_->panels[s].Score);
      if (seating_.Gone(s)) view_->OnSeatLeft(s);
    }
  }
  if (halted_) {
    if (end_.Result()) view_->OnResult(*end_.Result());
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
  if (IsMaster()) MasterDuties();
}

// ---- The end ----

void GameGUIController::SetFinishGame(int seat) {
  if (end_.Result()) return;
  auto& panel = state_->panels[seat];
  panel.Active = false;
  panel.finished = true;
  if (Online() && seat == myIndex_ && !Silent())
    channel_->SendEvent(kEventFinishedGame, FinishedGameMessage{config_.myId}.Format(),
                        match::Receivers::kAll);
  end_.End(EndWhy::kPawns, {seat});
}

void GameGUIController::GameOver(EndWhy why) { end_.End(why); }

void GameGUIController::Halt() {
  halted_ = true;
  phase_ = LudoTurnPhase::kIdle;
  ludo_.ForgetChoice();
  turn_.Reset();
  turnClock_.Forget();
  gameClock_.Stop();
}

}  // namespace ludo
