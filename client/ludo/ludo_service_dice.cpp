// Asking the room service again after a refusal.
#include "ludo/ludo_service_dice.h"

#include <string>

#include "platform/log.h"

namespace ludo {

void LudoServiceDice::OnRefused(int seat, bool computer, match::RollRefusal why) {
  // Its roll is drawn already and comes next; or the turn has moved on meanwhile.
  if (why == match::RollRefusal::kOnItsWay || !host_->AwaitsServiceRoll(seat, computer)) return;
  if (why == match::RollRefusal::kRetry && resends_ < kResends) {
    const auto wait = platform::Seconds(0.5 * static_cast<double>(1 << resends_));
    ++resends_;
    host_->AfterInTurn(wait, [this, seat, computer] {
      if (host_->AwaitsServiceRoll(seat, computer)) host_->RequestServiceRoll(seat, computer);
    });
    return;
  }
  platform::Log::Warning("ludo: the room service drew no roll for seat " + std::to_string(seat) +
                         "; the turn clock decides");
  host_->ServiceRollWithheld(computer);
}

}  // namespace ludo
