// The menu's competition panels: what the menu lends them (its wait timer, which ends
// with the match-players screen, the match-players screen itself, the balance dialog).
#include "compete/compete_panels.h"
#include "core/game_manager.h"
#include "home/init_menu_script.h"
#include "match/room_controller.h"
#include "platform/ui/node.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace home {

void InitMenuScript::AttachCompete() {
  compete::CompeteContext ctx;
  ctx.services = services_;
  ctx.tasks = &Tasks();
  ctx.owner = Ref();
  ctx.pictures = &Ui().Pictures();
  ctx.hooks.startTimer = [this] {
    startTimer();
    // The wait belongs to the match-players screen: it ends when the screen goes.
    if (timerWatch_ != 0) Loop().Cancel(timerWatch_);
    timerWatch_ = Loop().CallEvery(
        platform::Seconds(0.25),
        [this] {
          ui::Node* canvas = FindNode("MatchPlayersCanvas");
          if (canvas != nullptr && canvas->IsShown()) return;
          if (startingTick_ != 0) Loop().Cancel(startingTick_);
          startingTick_ = 0;
          Show("botTimer", false);
          Show("botNotice", false);
          Loop().Cancel(timerWatch_);
          timerWatch_ = 0;
        },
        Ref());
  };
  ctx.hooks.showMatchPlayers = [this](core::Rupees fee) {
    SetText("MatchStake", fee > 0 ? "Entry " + core::FormatRupees(fee) : std::string());
    Show("MatchPlayersCanvas", true);
    Show("MatchPlayersBack", true);
    if (match::IRoomController* room = services_.gameState->playfabManager.Get())
      room->MatchPlayer(true);
    // A competition's room is named by the service or the backend: no code to share.
    if (ui::Node* canvas = FindNode("MatchPlayersCanvas")) {
      if (ui::Node* code = canvas->FindNode("MPRoomCode")) code->visible = false;
    }
  };
  ctx.hooks.showLowBalance = [this] { Show("dialog", true); };
  ctx.hooks.holdTable = [this](core::Rupees fee) { return HoldPaidTable(fee); };
  ctx.hooks.balanceChanged = [this](core::Rupees balance) {
    SetText("coinsText", core::FormatRupees(balance));
  };
  compete_ = compete::CompetePanels::Attach(CurrentScene().Root(), LB_ASSET_DIR, Ui().Pictures(),
                                            std::move(ctx));
}

}  // namespace home
