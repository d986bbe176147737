// The game screen's logic for one device: builds the seats in seat order, maps them
// onto screen slots with the local player in slot 0, waits until every seat is
// ready, passes the turn from seat to seat, runs the turn clocks, missed turns and
// the game clock, talks to the other devices through the table channel, and ends
// the game exactly once with its ranking.
//
// All timing is deadlines on the main loop owned by this object, so a destroyed
// game's calls drop and a headless loop can jump from deadline to deadline.
// Messages from other devices are handled in arrival order, and not while a roll, a
// move or a hand-over delay is still playing here (nor during a computer seat's turn,
// which every device plays itself from the master's rolls), so every device applies
// the same steps to the same state. Drawing goes to the LudoView; a person's input
// comes in through RollDice and TapPawn.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "ludo/bot_intel.h"
#include "ludo/device_dice_source.h"
#include "ludo/game_dice_controller.h"
#include "ludo/ludo_config.h"
#include "ludo/ludo_game_controller.h"
#include "ludo/ludo_recorder.h"
#include "ludo/ludo_result.h"
#include "ludo/ludo_settlement.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_view.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

// Room event codes the game uses. Payloads are fields joined by ";":
//   50 roll "value;seat" (all), 51 move "pawn;seat;value" (others), 172 hand-over
//   "seat;why" (others; why is a PassWhy number, and kClock carries a missed turn),
//   175 chat "text;name|id", 176 emoji "number;id", 178 finish "id" (all), 179 ready "0".
// Named calls: "SyncNames" "id|name;..." of the computer seats, "SyncBotRoll"
// "value;seat", "SynClock" "seconds", or "0;turn" when the game clock has run out
// (every device ends the game instead of starting that turn).
inline constexpr int kEventDiceRoll = 50;
inline constexpr int kEventPawnMove = 51;
inline constexpr int kEventPawnRemove = 52;
inline constexpr int kEventNextPlayerTurn = 172;
inline constexpr int kEventChatText = 175;
inline constexpr int kEventChatEmoji = 176;
inline constexpr int kEventFinishedGame = 178;
inline constexpr int kEventReadyToPlay = 179;

class GameGUIController {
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
  // (one device, or the master client) or when the master's names arrive.
  void Start();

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
    return LocalPlay() || (seat == myIndex_ && !SeatIsBot(myIndex_));
  }
  const LudoTableState& State() const { return *state_; }
  const LudoBoard& Board() const { return state_->board; }
  int myIndex() const { return myIndex_; }
  int GetCurrentPlayerIndex() const { return currentPlayerIndex_; }
  bool AllPlayersReady() const { return allPlayersReady_; }
  bool CanRoll() const { return phase_ == Phase::kAwaitRoll; }
  const std::vector<int>& PawnsToChoose() const { return choice_; }
  const std::optional<LudoResult>& Result() const { return result_; }
  // No more turns will be played here: the result is decided.
  bool Halted() const { return halted_; }
  int GameClock() const { return Timer_; }
  int TurnsTaken() const { return turnsTaken_; }
  int BotScore() const { return BotScore_; }
  // The seat of a player id, or -1.
  int GetPlayerPosition(const std::string& id) const;
  bool SeatMemberGone(int seat) const;
  // Tests and tools: the table state, to set up a position before a roll.
  LudoTableState& EditState() { return *state_; }

 private:
  friend class GameDiceController;
  friend class LudoGameController;

  // Where the current turn stands at this device.
  enum class Phase {
    kIdle,         // no turn running (before the first, after the end)
    kAwaitRoll,    // a person here is to roll
    kRolling,      // a roll is drawn or its animation plays
    kAwaitChoice,  // a person here is to choose a pawn
    kMoveDelay,    // a computer seat thinks before its move
    kMoving,       // a move plays
    kPassPending,  // the hand-over waits its delay
    kAwaitRemote,  // another device plays the current seat
    kBotRollWait,  // a computer seat's roll is due or awaited from the master
  };

  bool LocalPlay() const { return config_.Kind() == LudoKind::kLocal; }
  bool Online() const { return channel_ != nullptr && config_.Online(); }
  bool PaidTable() const { return Online() && config_.payoutCoins > 0; }
  bool IsMaster() const { return channel_ == nullptr || !Online() || channel_->IsMasterClient(); }
  bool SeatIsBot(int seat) const { return state_->seats[seat].isBot && !LocalPlay(); }
  // A person at this device plays the current seat.
  bool PersonHere() const { return PersonAt(currentPlayerIndex_); }
  // This device decides the current seat's moves and hand-overs.
  bool Responsible() const { return PersonHere() || SeatIsBot(currentPlayerIndex_); }
  bool Busy() const;
  platform::OwnerRef Life() const { return life_.Ref(); }
  platform::OwnerRef TurnLife() const { return turn_.Ref(); }

  void OnMessage(const match::TableMessage& msg);
  void PumpInbox();
  // False when the message must wait (it stays at the head of the inbox).
  bool HandleMessage(const match::TableMessage& msg);
  void OnMemberLeft(const match::TableMember& member);
  void OnMasterSwitched(int master);
  bool SenderOwnsSeat(int sender, int seat) const;
  void Ignore(const match::TableMessage& msg, const char* why) const;

  void SendNames();
  void SyncNames(const std::string& payload);
  void Proceed();
  void CheckReady();
  void SetTurn();
  void setCurrentPlayerIndex(int current);
  void EnableShot();
  void SendFinishTurn(PassWhy why);
  void PassAfter(platform::Duration delay, PassWhy why);
  void HandOver(int seat, PassWhy why);
  void SendGoneHandOver(int seat);
  bool CountSkips(int seat);
  bool SkillLimitReached() const;

  void restartTimer();
  void PauseTimers();
  void OnTurnClockEnd();
  void Clock();
  void SendClockEnd();
  void SynClock(int seconds);

  // A roll of `value` for the current seat starts playing here.
  void StartRoll(int value);
  void OnRollShown();
  void RollPerson(RollKind kind);

  void SetFinishGame(int seat);
  void GameOver(EndWhy why);
  void EndGame(EndWhy why, std::vector<int> places);
  std::vector<int> OrderByScore(const std::vector<int>& first, int last = -1) const;
  void Halt();

  void BotTurn(bool first);
  void OnBotRollDue(int serial);
  void TryApplyBotRoll();
  void SendBotRoll();

  platform::MainLoop* loop_;
  LudoConfig config_;
  LudoView* view_;
  match::TableChannel* channel_;
  std::unique_ptr<DeviceDiceSource> ownDice_;
  DiceSource* diceSource_;
  LudoRecorder* recorder_ = nullptr;
  LudoSettlement* settlement_ = nullptr;
  LudoChat* chat_ = nullptr;

  std::unique_ptr<LudoTableState> state_;
  LudoGameController ludo_;
  std::vector<GameDiceController> dice_;
  BotIntel botIntel_;
  core::SharedRandom shared_;  // drawn alike on every device of the table

  platform::Owner life_;  // everything this game scheduled
  platform::Owner turn_;  // the current turn's deadlines; reset when the turn changes

  Phase phase_ = Phase::kIdle;
  int myIndex_ = 0;
  int currentPlayerIndex_ = 0;
  bool started_ = false;
  bool allPlayersReady_ = false;
  bool halted_ = false;
  std::optional<LudoResult> result_;
  std::vector<int> seatTurns_;  // turns started per seat
  std::vector<bool> gone_;      // the seat's member has left the table
  int myTurnCount_ = 0;
  int turnsTaken_ = 0;
  int stuckTurns_ = 0;  // turns in a row whose seat could not move with any value
  int BotScore_ = 0;
  int Timer_ = kGameClockSeconds;
  platform::TimerId gameClockTimer_ = 0;
  bool clockEndSent_ = false;  // as master, this device ended the game clock
  int clockEndTurn_ = 0;       // the game clock ended: the game ends instead of this turn

  std::vector<int> choice_;
  platform::TimerId clockTimer_ = 0;
  bool clockExpired_ = false;  // the current turn's clock ran out here
  bool localPassScheduled_ = false;
  bool remoteMoveOpen_ = false;  // another device's roll was shown; its move may come

  // A computer seat's roll.
  bool botRollDue_ = false;    // its delay has passed here
  bool botRollSent_ = false;   // this device (as master) sent it
  bool botRollTaken_ = false;  // its value has been played
  int botRollSerial_ = 0;      // one per computer roll awaited; older delays are void
  int botRollValue_ = 0;       // drawn alike on every device (tables without a fee)
  std::deque<int> botRolls_;   // values received from the master, applied in order

  std::deque<match::TableMessage> inbox_;
  bool pumping_ = false;
  std::set<int> readyMembers_;
};

}  // namespace ludo
