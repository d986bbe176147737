// The dice the room service draws (a paid table over the network): this device never
// draws a value, it asks for the current seat's roll and plays the value that comes
// back to every member, itself included, in order with the other messages.
//
// A request the service refuses for now is asked again a few times, with growing waits,
// while the turn still waits for it; refused for good, the turn is left to its clock.
#pragma once

#include <functional>

#include "match/table_channel.h"
#include "platform/main_loop.h"

namespace ludo {

class LudoServiceDice {
 public:
  // What the service's dice ask of the game they run in.
  class Host {
   public:
    // Asks the room service for the roll of `seat` (a computer seat's: the master only).
    virtual void RequestServiceRoll(int seat, bool computer) = 0;
    // The current turn still waits for the service's roll of `seat`.
    virtual bool AwaitsServiceRoll(int seat, bool computer) const = 0;
    // Runs `call` after `delay` unless the turn has ended by then.
    virtual void AfterInTurn(platform::Duration delay, std::function<void()> call) = 0;
    // No roll will come for this request: the turn clock decides.
    virtual void ServiceRollWithheld(bool computer) = 0;

   protected:
    ~Host() = default;
  };

  explicit LudoServiceDice(Host& host) : host_(&host) {}
  LudoServiceDice(const LudoServiceDice&) = delete;
  LudoServiceDice& operator=(const LudoServiceDice&) = delete;

  // A new roll is awaited (a new turn, or a roll that played): its refusals count afresh.
  void NewRoll() { resends_ = 0; }
  // The service drew no roll for this device's request of `seat`.
  void OnRefused(int seat, bool computer, match::RollRefusal why);

 private:
  static constexpr int kResends = 3;
  Host* host_;
  int resends_ = 0;  // of the current roll, after refusals
};

}  // namespace ludo
