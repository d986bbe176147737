/*
 * Picks one sentence for the player from the stake and the backend's answer, going from the least
 * known case to the most exact and falling back to the refund text when the answer does not settle
 * the matter.
 */
#include "home/ended_game_notice.h"

#include <optional>

namespace home {

std::string EndedGameText(core::Rupees stake, const platform::Json* answer) {
  if (stake <= 0) return "Your last game could not be resumed: it has ended.";
  const std::string game = "Your game at " + core::FormatRupees(stake);
  // The message must match too, so an answer of another kind is treated like no answer.
  if (answer == nullptr || platform::ReadTextOr(*answer, "message", "") != kGameOutcomeFetched)
    return game +
           " could not be resumed. If it ends without a result, the stake is refunded "
           "within 10 minutes.";
  const std::string state = platform::ReadTextOr(*answer, "state", "");
  if (state == "void") return game + " has ended: the table was void and the stake refunded.";
  if (state == "settled") {
    const std::optional<std::int64_t> place = platform::ReadInt(*answer, "place");
    const std::optional<std::int64_t> prize = platform::ReadInt(*answer, "prize");
    // A win is told just when the prize came with it, because the sentence names the amount.
    if (place && *place == 1 && prize)
      return game + " has ended: you won " + core::FormatRupees(*prize) + ".";
    if (place && *place > 1) return game + " has ended: you lost.";
  }
  // Still open: the others play on, or the table waits for its void.
  return game +
         " could not be resumed: the table plays on without you. If it ends without a "
         "result, the stake is refunded within 10 minutes.";
}

}  // namespace home
