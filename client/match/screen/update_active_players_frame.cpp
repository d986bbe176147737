/*
 * Runs a repeating main-loop timer that copies the latest reported figure into a text element, and
 * cancels that timer once the element's life has ended.
 */
#include "match/screen/update_active_players_frame.h"

#include <string>

#include "platform/ui/node.h"

namespace match {

UpdateActivePlayersFrame::UpdateActivePlayersFrame(platform::MainLoop& loop, ui::Node& text,
                                                   platform::OwnerRef textLife, Figure figure)
    : loop_(loop), text_(&text), textLife_(std::move(textLife)), figure_(std::move(figure)) {
  timer_ = loop_.CallEvery(
      kEvery, [this] { Update(); }, life_.Ref());
}

void UpdateActivePlayersFrame::Update() {
  // Tested before text_ is used, because the raw pointer cannot tell whether the node still
  // exists.
  if (!textLife_.Alive()) {
    loop_.Cancel(timer_);
    return;
  }
  if (!figure_) return;
  if (const std::optional<std::uint32_t> players = figure_())
    text_->text = "Online : " + std::to_string(*players);
}

}  // namespace match
