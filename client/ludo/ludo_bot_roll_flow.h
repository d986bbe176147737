// A computer seat's roll, which every device of a table plays alike.
//
// Each device waits the same shared-drawn delay; then the master client sends the
// value ("SyncBotRoll") and plays it, and every other device plays the value it
// receives, in arrival order. Without a fee the value is drawn alike everywhere (a
// planned roll of the computer logic, or a shared draw); at a paid table it is a fair
// die of the master's, or, where the room service draws the dice, the master asks the
// service and every device (the master too) plays the "SyncBotRoll" it sends. On one
// device nothing is sent: the roll plays when its delay has passed. A delay whose roll has already
// been played is void, so a device that becomes master later sends no second roll.
#pragma once

#include <deque>
#include <functional>

#include "core/shared_random.h"
#include "ludo/bot_intel.h"
#include "ludo/dice_source.h"
#include "ludo/ludo_messages.h"
#include "ludo/ludo_table_state.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class LudoBotRollFlow {
 public:
  // What the flow asks of the game it runs in.
  class Host {
   public:
    virtual const LudoTableState& Table() const = 0;
    virtual int CurrentSeat() const = 0;
    virtual bool Online() const = 0;
    virtual bool PaidTable() const = 0;
    // The room service draws the computer seats' rolls; the master asks it for them and
    // every device, the master too, plays the "SyncBotRoll" the service sends.
    virtual bool ServiceRolls() const = 0;
    virtual void RequestBotRoll(int seat) = 0;
    virtual bool IsMaster() const = 0;
    virtual bool Halted() const = 0;
    // The current seat waits for its computer roll.
    virtual bool AwaitingBotRoll() const = 0;
    virtual platform::OwnerRef TurnLife() const = 0;
    // Runs `call` after `delay` unless the turn has ended by then.
    virtual void AfterInTurn(platform::Duration delay, std::function<void()> call) = 0;
    virtual void SendBotRoll(const SyncBotRollCall& call) = 0;
    // Plays `value` as the current seat's roll.
    virtual void PlayBotRoll(int value) = 0;

   protected:
    ~Host() = default;
  };

  // Its delays run through the host, on the game's loop.
  LudoBotRollFlow(platform::MainLoop& /*loop*/, core::SharedRandom& shared,
                  const BotIntel& botIntel, DiceSource& dice, Host& host)
      : shared_(&shared), botIntel_(&botIntel), dice_(&dice), host_(&host) {}
  LudoBotRollFlow(const LudoBotRollFlow&) = delete;
  LudoBotRollFlow& operator=(const LudoBotRollFlow&) = delete;

  // The current (computer) seat is to roll: draws its delay and, without a fee, its value.
  void Begin();
  // A value the master sent: played in order once this device is ready for it.
  void Receive(int value);
  // Plays the next value received, if this device waits for one.
  void TryApply();
  // As a new master: sends the roll whose delay has passed here and that no one sent.
  void SendIfDue();
  // The service drew nothing for this device's request: a later master may ask again.
  void Refused() { sent_ = false; }

 private:
  void OnDue(int serial);
  void Send();

  core::SharedRandom* shared_;
  const BotIntel* botIntel_;
  DiceSource* dice_;
  Host* host_;
  bool due_ = false;       // its delay has passed here
  bool sent_ = false;      // this device (as master) sent it
  bool taken_ = false;     // its value has been played
  int serial_ = 0;         // one per computer roll awaited; older delays are void
  int value_ = 0;          // drawn alike on every device (tables without a fee)
  std::deque<int> rolls_;  // values received from the master, applied in order
};

}  // namespace ludo
