// The game screen's logic for one device: builds the seats in seat order, maps them
// onto screen slots with the local player in slot 0, waits until every seat is
// ready, passes the turn from seat to seat, counts missed turns, talks to the other
// devices through the table channel, and ends the game exactly once with its ranking.
// The jobs with their own state are pieces it owns: the turn logic
// (LudoGameController), the dice, the turn clock, the game clock, the computer
// seats' rolls, the inbox; each reaches back only through its small host interface.
//
// All timing is deadlines on the main loop owned by this object, so a destroyed
// game's calls drop and a headless loop can jump from deadline to deadline.
// Messages from other devices are handled in arrival order, and not while a roll, a
// move or a hand-over delay is still playing here (nor during a computer seat's turn,
// which every device plays itself from the master's rolls), so every device applies
// the same steps to the same state. Drawing goes to the LudoView; a person's input
// comes in through RollDice and TapPawn.
//
// A device that starts again in the middle of its game (its channel holds the game so
// far) catches up first: it plays the replay as the referee would, sending nothing,
// drawing nothing, with no time passing (its delays run at once, its clocks fire for no
// past turn), and then plays on live from where the table stands.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "ludo/bot_intel.h"
#include "ludo/device_dice_source.h"
#include "ludo/game_dice_controller.h"
#include "ludo/ludo_bot_roll_flow.h"
#include "ludo/ludo_config.h"
#include "ludo/ludo_game_clock.h"
#include "ludo/ludo_game_controller.h"
#include "ludo/ludo_inbox.h"
#include "ludo/ludo_messages.h"
#include "ludo/ludo_recorder.h"
#include "ludo/ludo_result.h"
#include "ludo/ludo_settlement.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_turn_clock.h"
#include "ludo/ludo_turn_host.h"
#include "ludo/ludo_view.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class GameGUIController final : private LudoTurnHost,
                                private LudoGameClock::Host,
                                private LudoBotRollFlow::Host {
 public:
  // `channel` is null for a game on one device (it must outlive the game); `dice` null
  // for the device's own dice.
  GameGUIController(platform::MainLoop& loop, LudoConfig config, LudoView& view,
                    match::TableChannel* channel = nullptr, DiceSource* dice = nullptr);
  ~GameGUIController();
  GameGUIController(const GameGUIController&) = delete;
  GameGUIController& operator=(const GameGUIController&) = delete;

  void SetRecorder(LudoRecorder* recorder) { recorder_ = recorder; }
  void SetSettlement(LudoSettlement* settlement) { settlement_ = settlement; }
  // Chat texts (event 175) and emoji (176) from the table go to `chat`; without one they are
  // dropped.
  void SetChat(LudoChat* chat) { chat_ = chat; }

  // Screen set-up: tells the table this device is ready; builds the seats at once
  // (one device, or the master client) or when the master's names arrive. With a replay
  // on the channel it catches up with the game so far instead, then plays on.
  void Start();
  // The game was caught up from a replay (tests and tools).
  bool CaughtUp() const { return caughtUp_; }

  // A person's roll at this device: the local player's turn, or any seat in local
  // play. False when no roll is expected now.
  bool RollDice();
  // A tap on a highlighted pawn. False when that pawn is not to be chosen now.
  bool TapPawn(int seat, int pawn);

  // Reading the game.
  const LudoConfig& Config() const { return config_; }
  bool SeatsBuilt() const { return state_ != nullptr; }
  // A person at this device plays `seat` (every seat in local play). Seats built.
  bool PersonAt(int seat) const {
    return LocalPlay() || (seat == myIndex_ && !SeatIsBot(myIndex_) && !Silent());
  }
  // The table's referee: it plays no seat and sends nothing.
  bool Observer() const { return config_.observer && Online(); }
  // Sends nothing and plays no seat now: the referee, or a device catching up.
  bool Silent() const { return Observer() || catchingUp_; }
  const LudoTableState& State() const { return *state_; }
  const LudoBoard& Board() const { return state_->board; }
  int myIndex() const { return myIndex_; }
  int GetCurrentPlayerIndex() const { return currentPlayerIndex_; }
  bool AllPlayersReady() const { return allPlayersReady_; }
  bool CanRoll() const { return phase_ == LudoTurnPhase::kAwaitRoll; }
  const std::vector<int>& PawnsToChoose() const { return ludo_.PawnsToChoose(); }
  const std::optional<LudoResult>& Result() const { return result_; }
  // No more turns will be played here: the result is decided.
  bool Halted() const override { return halted_; }
  int GameClock() const { return gameClock_.Timer(); }
  int TurnsTaken() const override { return turnsTaken_; }
  int BotScore() const { return BotScore_; }
  // The seat of a player id, or -1.
  int GetPlayerPosition(const std::string& id) const;
  bool SeatMemberGone(int seat) const;
  // Tests and tools: the table state, to set up a position before a roll.
  LudoTableState& EditState() { return *state_; }

 private:
  bool LocalPlay() const override { return config_.Kind() == LudoKind::kLocal; }
  bool Online() const override { return channel_ != nullptr && config_.Online(); }
  bool PaidTable() const override { return Online() && config_.payoutCoins > 0; }
  // The room service draws every die of this table; this device only asks for them.
  bool ServiceRolls() const override { return Online() && channel_->ServiceDrawsDice(); }
  void RequestBotRoll(int seat) override { channel_->RequestRoll(seat, true); }
  bool IsMaster() const override {
    if (Silent()) return false;
    return channel_ == nullptr || !Online() || channel_->IsMasterClient();
  }
  bool SeatIsBot(int seat) const override { return state_->seats[seat].isBot && !LocalPlay(); }
  // A person at this device plays the current seat.
  bool PersonHere() const { return PersonAt(currentPlayerIndex_); }
  bool Responsible() const override { return PersonHere() || SeatIsBot(currentPlayerIndex_); }
  bool Busy() const;
  platform::OwnerRef Life() const { return life_.Ref(); }
  platform::OwnerRef TurnLife() const override { return turn_.Ref(); }

  // What the pieces ask of the game (their host interfaces).
  LudoTableState& Table() override { return *state_; }
  const LudoTableState& Table() const override { return *state_; }
  LudoView& View() override { return *view_; }
  int CurrentSeat() const override { return currentPlayerIndex_; }
  LudoTurnPhase Phase() const override { return phase_; }
  void SetPhase(LudoTurnPhase phase) override { phase_ = phase; }
  void restartTimer() override { turnClock_.Restart(currentPlayerIndex_, TurnLife()); }
  void PauseTimers() override { turnClock_.Pause(currentPlayerIndex_); }
  void AfterInTurn(platform::Duration delay, std::function<void()> call) override;
  platform::Duration ComputerMoveDelay() override { return BotIntel::MoveDelay(shared_); }
  void Replan(int seat) override { botIntel_.GetSteps(*state_, seat, shared_); }
  void SendMove(const PawnMoveMessage& move) override;
  void RecordMove(const LudoMoveRecord& move) override;
  void PumpInbox() override;
  void EnableShot() override;
  void BotTurn(bool first) override;
  void PassAfter(platform::Duration delay, PassWhy why) override;
  void SetFinishGame(int seat) override;
  void RollPerson(RollKind kind) override;
  void ReceiveBotRoll(int value) override { botRolls_.Receive(value); }
  void SendClock(const SynClockCall& call) override;
  void EndByClock() override { GameOver(EndWhy::kClock); }
  bool AwaitingBotRoll() const override { return phase_ == LudoTurnPhase::kBotRollWait; }
  void SendBotRoll(const SyncBotRollCall& call) override;
  void PlayBotRoll(int value) override;

  // Messages from the table, one handler each; false when the message must wait (it
  // stays at the head of the inbox).
  void OnMessage(const match::TableMessage& msg);
  bool HandleMessage(const match::TableMessage& msg);
  bool OnChat(const match::TableMessage& msg);
  bool OnCall(const match::TableMessage& msg);
  void OnDiceRoll(const match::TableMessage& msg);
  void OnPawnMove(const match::TableMessage& msg);
  void OnNextPlayerTurn(const match::TableMessage& msg);
  void OnFinishedGame(const match::TableMessage& msg);
  void OnMemberLeft(const match::TableMember& member);
  void OnMemberAway(const match::TableMember& member, std::int64_t leftMs);
  void OnMemberBack(const match::TableMember& member);
  void OnMasterSwitched(int master);
  // The room service drew no roll for this device's request: asked again a few times
  // while the turn still waits for it, then left to the turn clock.
  void OnRollRefused(int seat, bool computer, match::RollRefusal why);
  bool AwaitsServiceRoll(int seat, bool computer) const;
  void CatchUp(const match::TableReplay& replay);
  void GoLive();
  // `call` after `delay` while `owner` lives; at once (in order) while catching up.
  void Later(platform::Duration delay, std::function<void()> call, platform::OwnerRef owner);
  bool SenderOwnsSeat(int sender, int seat) const;
  void Ignore(const match::TableMessage& msg, const char* why) const;

  void SendNames();
  void SyncNames(const SyncNamesCall& names);
  void Proceed();
  void ReadSession();
  void CheckReady();
  void SetTurn();
  void setCurrentPlayerIndex(int current);
  void SendFinishTurn(PassWhy why);
  void HandOver(int seat, PassWhy why);
  void SendGoneHandOver(int seat);
  // The seat's member is gone for good (it left, or its time-to-live ran out).
  void MarkGone(int seat);
  // Fewer than two seats are still played, or no person is left to drive the computer
  // seats: the game is decided now, once what was sent before the leave has played.
  bool CannotGoOn() const;
  void EndIfCannotGoOn();
  std::vector<int> Places(const std::vector<int>& first, int last = -1) const;
  bool CountSkips(int seat);
  bool SkillLimitReached() const;
  void OnTurnClockEnd();

  // A roll of `value` for the current seat starts playing here.
  void StartRoll(int value);
  void OnRollShown();

  void GameOver(EndWhy why);
  void EndGame(EndWhy why, std::vector<int> places);
  void Halt();

  platform::MainLoop* loop_;
  LudoConfig config_;
  LudoView* view_;
  match::TableChannel* channel_;
  std::unique_ptr<DeviceDiceSource> ownDice_;  // null when the dice come from elsewhere
  DiceSource* diceSource_;
  LudoRecorder* recorder_ = nullptr;
  LudoSettlement* settlement_ = nullptr;
  LudoChat* chat_ = nullptr;

  std::unique_ptr<LudoTableState> state_;
  LudoGameController ludo_;
  std::vector<GameDiceController> dice_;
  BotIntel botIntel_;
  core::SharedRandom shared_;  // drawn alike on every device of the table
  LudoTurnClock turnClock_;
  LudoGameClock gameClock_;
  LudoBotRollFlow botRolls_;
  LudoInbox inbox_;

  platform::Owner life_;  // everything this game scheduled
  platform::Owner turn_;  // the current turn's deadlines; reset when the turn changes

  LudoTurnPhase phase_ = LudoTurnPhase::kIdle;
  int myIndex_ = 0;
  int currentPlayerIndex_ = 0;
  bool started_ = false;
  bool allPlayersReady_ = false;
  int rollResends_ = 0;  // of the current roll, after refusals
  bool halted_ = false;
  std::optional<LudoResult> result_;
  std::vector<int> seatTurns_;  // turns started per seat
  std::vector<bool> gone_;      // the seat's member has left the table
  std::vector<int> goneOrder_;  // the gone seats, in the order they went
  bool goneCheckPending_ = false;
  int myTurnCount_ = 0;
  int turnsTaken_ = 0;
  int stuckTurns_ = 0;  // turns in a row whose seat could not move with any value
  int BotScore_ = 0;
  bool localPassScheduled_ = false;
  bool remoteMoveOpen_ = false;  // another device's roll was shown; its move may come
  std::set<int> readyMembers_;
  NullLudoView quietView_;  // what a game catching up draws on
  bool catchingUp_ = false;
  bool caughtUp_ = false;
  std::deque<std::pair<std::function<void()>, platform::OwnerRef>> catchUpDue_;
};

}  // namespace ludo
