// The end of a game, decided exactly once: its places (the finisher first, the others
// by score, the seat that lost by missed turns after them, the leavers last), then what
// the game log, the settlement and the view are told; this device reports for its own
// seat only.
//
// Online, an end reached right after this device's own hand-over waits until the table
// has relayed that hand-over back: the other devices and the referee apply it after
// whatever the table relayed before it, a member's leave among that, and rank with it.
#pragma once

#include <optional>
#include <vector>

#include "ludo/ludo_config.h"
#include "ludo/ludo_recorder.h"
#include "ludo/ludo_result.h"
#include "ludo/ludo_settlement.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_view.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class LudoGameEnd {
 public:
  // What the end reads of the game and asks of it.
  class Host {
   public:
    virtual const LudoTableState& Table() const = 0;
    // The seats whose members left for good, in the order they went.
    virtual const std::vector<int>& GoneOrder() const = 0;
    virtual bool SeatIsBot(int seat) const = 0;
    virtual bool Online() const = 0;
    // This device sends to the table (online, not the referee, not catching up).
    virtual bool Speaks() const = 0;
    virtual int myIndex() const = 0;
    virtual LudoView& View() = 0;
    // No more turns are played here.
    virtual void Halt() = 0;
    virtual platform::OwnerRef Life() const = 0;

   protected:
    ~Host() = default;
  };

  LudoGameEnd(platform::MainLoop& loop, const LudoConfig& config, Host& host)
      : loop_(&loop), config_(&config), host_(&host) {}
  LudoGameEnd(const LudoGameEnd&) = delete;
  LudoGameEnd& operator=(const LudoGameEnd&) = delete;

  void SetRecorder(LudoRecorder* recorder) { recorder_ = recorder; }
  void SetSettlement(LudoSettlement* settlement) { settlement_ = settlement; }

  // Ends the game: the seats of `first` in their order, then the others by score, then
  // `last` (-1: none), then the leavers. Later calls do nothing.
  void End(EndWhy why, std::vector<int> first = {}, int last = -1);
  // This device sent its hand-over to the table; and one came back.
  void HandOverSent() { ++handOversSent_; }
  void HandOverBack();
  // An end waits for this device's hand-over to come back.
  bool Pending() const { return pending_.has_value(); }
  const std::optional<LudoResult>& Result() const { return result_; }

 private:
  struct PendingEnd {
    EndWhy why;
    std::vector<int> first;
    int last;
  };
  void FinishPending();
  void Decide(EndWhy why, std::vector<int> places);

  platform::MainLoop* loop_;
  const LudoConfig* config_;
  Host* host_;
  LudoRecorder* recorder_ = nullptr;
  LudoSettlement* settlement_ = nullptr;
  std::optional<LudoResult> result_;
  std::optional<PendingEnd> pending_;
  int handOversSent_ = 0;  // by this device to the table
  int handOversBack_ = 0;  // of those, relayed back
};

}  // namespace ludo
