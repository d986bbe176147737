// The game messages of other devices, checked against the table: a seat's roll, move,
// hand-over and finish count only from the member that owns the seat (a hand-over of a
// gone member's seat from the master), only where the turn waits for them; a computer
// roll and the game clock only from the master. Whatever does not fit is logged and
// dropped, so a member without a seat cannot move the game.
//
// "The master" is the master client when the table relayed the message: a message
// waiting here while the master changes is judged as every other device judged it.
#pragma once

#include <string>

#include "ludo/ludo_ignored_log.h"
#include "ludo/ludo_messages.h"
#include "ludo/ludo_settlement.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_types.h"
#include "match/table_channel.h"

namespace ludo {

class LudoTableMessages {
 public:
  // What the checks read of the game and what they apply to it.
  class Host {
   public:
    virtual const LudoTableState& Table() const = 0;
    virtual int CurrentSeat() const = 0;
    virtual bool SeatIsBot(int seat) const = 0;
    // The seat's member has gone for good, or is not in the room now.
    virtual bool MemberAway(int seat) const = 0;
    virtual bool HasGameClock() const = 0;
    // The current turn waits for another device's roll; for its move of the shown
    // `value`; for its hand-over.
    virtual bool AwaitsRemoteRoll() const = 0;
    virtual bool AwaitsRemoteMove(int* value) const = 0;
    virtual bool AwaitsRemoteHandOver() const = 0;

    virtual void ApplyRoll(int value) = 0;
    virtual void ApplyMove(int pawn, int value) = 0;
    // `gone`: the master hands on the turn of a seat whose member is gone.
    virtual void ApplyHandOver(int seat, PassWhy why, bool gone) = 0;
    virtual void SetFinishGame(int seat) = 0;
    virtual void ApplyBotRoll(int seat, int value) = 0;
    virtual void ApplyClock(const SynClockCall& call) = 0;

    // The set-up: a member is ready; the master's names for the computer seats.
    virtual void MemberReady(int member) = 0;
    virtual void NamesArrived(const SyncNamesCall& names) = 0;
    // The first turn has started.
    virtual bool GameUnderWay() const = 0;
    // Game events wait now: a roll, a move or a hand-over delay plays here, or a
    // computer seat's turn runs (which every device plays from the master's rolls).
    virtual bool HoldsGameEvents() const = 0;
    // This device's own roll, back from the table (it played it when it sent it).
    virtual bool OwnRollEcho(const match::TableMessage& msg) const = 0;

   protected:
    ~Host() = default;
  };

  LudoTableMessages(Host& host, const platform::MainLoop& loop) : host_(&host), ignored_(loop) {}
  LudoTableMessages(const LudoTableMessages&) = delete;
  LudoTableMessages& operator=(const LudoTableMessages&) = delete;

  // Chat texts and emoji go to `chat`; without one they are dropped.
  void SetChat(LudoChat* chat) { chat_ = chat; }
  LudoIgnoredLog& IgnoredLog() { return ignored_; }

  // One message from the table, relayed while `master` was the master client: applied,
  // or ignored (and logged); false when it must wait (set-up messages never do).
  bool Handle(const match::TableMessage& msg, int master);
  void Ignore(const match::TableMessage& msg, const char* why) { ignored_.Note(msg, why); }
  // The seat of a player id, or -1.
  int SeatOf(const std::string& id) const;

 private:
  bool SenderOwnsSeat(int sender, int seat) const;
  void OnChat(const match::TableMessage& msg);
  void OnCall(const match::TableMessage& msg, int master);
  void OnGameEvent(const match::TableMessage& msg, int master);
  void OnDiceRoll(const match::TableMessage& msg);
  void OnPawnMove(const match::TableMessage& msg);
  void OnNextPlayerTurn(const match::TableMessage& msg, int master);
  void OnFinishedGame(const match::TableMessage& msg);

  Host* host_;
  LudoIgnoredLog ignored_;
  LudoChat* chat_ = nullptr;
};

}  // namespace ludo
