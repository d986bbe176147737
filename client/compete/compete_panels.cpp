/*
 * Loads the competition layout, lays it over the menu scene and builds one screen object for each
 * panel, all sharing one context. Attach hands the loaded tree to the scene first; the constructor
 * then finds the panels inside it and ties the menu's buttons to each screen's Open. Back walks
 * the same screens from the topmost down and ends with the menu panel itself.
 */
#include "compete/compete_panels.h"

#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/node.h"

namespace compete {

std::unique_ptr<CompetePanels> CompetePanels::Attach(ui::Node& sceneRoot,
                                                     const std::string& assetDir,
                                                     ui::PictureStore& pictures,
                                                     CompeteContext ctx) {
  ui::LayoutLoader loader(pictures);
  ui::LayoutResult r = loader.LoadFile(assetDir + "/" + kLayout, "CompetePanels");
  if (!r.root) {
    platform::Log::Error("compete: the panels are not shown: " + r.error);
    return nullptr;
  }
  r.root->order = 11;  // over the menu's buttons, under its dialogs
  ui::Node& root = sceneRoot.AddChild(std::move(r.root));
  // A store the caller already set wins; otherwise downloads use the one the layout was loaded
  // with.
  if (ctx.pictures == nullptr) ctx.pictures = &pictures;
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<CompetePanels>(new CompetePanels(root, std::move(ctx)));
}

CompetePanels::CompetePanels(ui::Node& root, CompeteContext ctx)
    : root_(root), ctx_(std::move(ctx)) {
  auto panel = [&](const char* name) -> ui::Node& { return *root_.FindNode(name); };
  // The screens keep a reference to the context, so they get the member ctx_, which lives as long
  // as they do, and not the parameter, which has been moved from.
  contest_ = std::make_unique<LudoContest>(ctx_, panel("LudoContest"));
  timer_ = std::make_unique<TimerLudoContest>(ctx_, panel("TimerLudoContest"));
  challenges_ = std::make_unique<ChallangeManager>(ctx_, panel("ChallangeManager"));
  tournaments_ = std::make_unique<TournamentController>(ctx_, panel("TournamentController"));
  // Made before the league screen, whose constructor takes a reference to it.
  details_ = std::make_unique<MatchDetails>(ctx_, panel("MatchDetails"));
  leagues_ = std::make_unique<CricketLeague>(ctx_, panel("CricketLeague"), *details_);
  leaderboard_ = std::make_unique<LeaderboardData>(ctx_, panel("LeaderboardData"));
  ui::Node& menu = panel("CompeteMenu");
  auto tap = [&](const char* name, std::function<void()> fn) {
    if (ui::Node* n = root_.FindNode(name)) n->on_tap = std::move(fn);
  };
  tap("CompeteButton", [&menu] { menu.visible = true; });
  tap("CompeteMenuClose", [&menu] { menu.visible = false; });
  tap("OpenContests", [this] { contest_->Open(); });
  tap("OpenTimerContests", [this] { timer_->Open(); });
  tap("OpenChallenges", [this] { challenges_->Open(); });
  tap("OpenTournaments", [this] { tournaments_->Open(); });
  tap("OpenLeagues", [this] { leagues_->Open(); });
  tap("OpenLeaderboard", [this] { leaderboard_->Open(); });
}

bool CompetePanels::Back() {
  // Details come first because they open from the league list and lie over it: one press closes
  // the details, the next the leagues.
  CompeteScreen* screens[] = {details_.get(),     leaderboard_.get(), leagues_.get(),
                              tournaments_.get(), challenges_.get(),  timer_.get(),
                              contest_.get()};
  for (CompeteScreen* s : screens) {
    if (s->IsShown()) {
      s->Close();
      return true;
    }
  }
  if (ui::Node* menu = root_.FindNode("CompeteMenu"); menu != nullptr && menu->visible) {
    menu->visible = false;
    return true;
  }
  return false;
}

}  // namespace compete
