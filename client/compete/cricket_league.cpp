/*
 * Shows the leagues of a chosen game and status, lets the player join one, and shows a league's
 * details with its prizes, ranking and play controls. CricketLeague fetches the list; a row's Join
 * goes through a dialog to the backend, and its Details button hands the league id to
 * MatchDetails. There the details answer is stored first, then the prize pool and the ranking are
 * fetched, and the player's own ranking row decides which play control appears. PlayLeague copies
 * the league's settings into the shared game state before it asks for a room.
 */
#include "compete/cricket_league.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/room_controller.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace compete {

namespace keys = core::pref_keys;
using platform::Log;

namespace {

// Each list of the details panel has its own fetch numbers, so a new pool request does not make a
// ranking answer on its way count as old.
constexpr int kDetailsList = 0;
constexpr int kPoolList = 1;
constexpr int kRankList = 2;
constexpr std::size_t kRankRows = 100;

// AddCell makes a cell as high as the row, starting at its top; this narrows it to one line, so a
// league row can hold several lines.
ui::Node& Cell(ui::Node& row, const char* name, const std::string& text, float x, float y, float w,
               float h, float size, bool bold = false) {
  ui::Node& c = AddCell(row, name, text, x, w, size, bold);
  c.position.y = y;
  c.size.y = h;
  return c;
}

}  // namespace

CricketLeague::CricketLeague(CompeteContext& ctx, ui::Node& panel, MatchDetails& details)
    : CompeteScreen(ctx, panel), details_(details) {
  OnTap("GameLudo", [this] {
    // Stored before the fetch, as the status controls below pass the stored game on; in turn this
    // reload keeps the status last chosen.
    type = 1;
    LeagueList(status, type);
  });
  OnTap("GameCricket", [this] {
    type = 2;
    LeagueList(status, type);
  });
  OnTap("UpComing", [this] { UpComing(type); });
  OnTap("Onging", [this] { Onging(type); });
  OnTap("Finished", [this] { Finished(type); });
  OnTap("LeagueClose", [this] { Close(); });
  OnTap("JoinNow", [this] { JoinNow(); });
  OnTap("JoinCancel", [this] { Show("LeagueJoinDialog", false); });
}

// Remembers the status for later game changes and starts a numbered fetch. The old rows stay until
// a good answer arrives, so a failed load leaves the previous list on screen.
void CricketLeague::LeagueList(int s, int game) {
  status = s;
  // The chosen game's control stands out.
  for (auto [name, code] : {std::pair{"GameLudo", 1}, std::pair{"GameCricket", 2}}) {
    if (ui::Node* n = Find(name))
      n->color = code == game ? ui::Color{31, 58, 104, 255} : ui::Color{150, 175, 205, 255};
  }
  Tasks().Start(Fetch(NewFetch(), s, game));
}

platform::Task CricketLeague::Fetch(int fetch, int s, int game) {
  platform::FormFields form;
  form.emplace_back("status", std::to_string(s));
  form.emplace_back("game", std::to_string(game));
  form.emplace_back("playerid", PlayerId());
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/getleague", std::move(form), ctx_.owner);
  // Tested before anything else: when the player has switched game or status meanwhile, this
  // answer, good or failed, is dropped without a trace.
  if (!IsNewest(fetch)) co_return;
  if (!a || !a->ok || !a->json) {
    Log::Warning("leagues: the list could not be loaded");
    co_return;
  }
  ui::Node* holder = Find("ludolistitemHolder");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  const platform::Json* list = platform::FindArray(*a->json, "leaguelist");
  Show("NodataFound", list == nullptr || list->empty());
  if (list == nullptr) co_return;
  int i = 0;
  for (const platform::Json& e : *list) {
    const std::optional<std::int64_t> spots = platform::ReadInt(e, "total_spots");
    const std::optional<std::int64_t> joined = platform::ReadInt(e, "joined");
    // Without both numbers neither the bar nor the places left can be worked out; the list ends
    // here, while the skip below drops just one league.
    if (!spots || !joined) break;
    const std::int64_t isJoined = platform::ReadInt(e, "is_joined").value_or(0);
    const std::int64_t st = platform::ReadInt(e, "status").value_or(0);
    if (isJoined == 0 && st == 3) continue;  // a finished league the player was not in
    const std::string id = platform::ReadTextOr(e, "league_id", "");
    const core::Rupees fee = platform::ReadInt(e, "entry_fee").value_or(0);
    ui::Node& row = AddRow(*holder, "LeagueRow" + std::to_string(i++), 190.0f);
    Cell(row, "LeagueId", id, 16, 0, 60, 40, 18);
    Cell(row, "Caption", " League Match", 80, 0, 300, 40, 24, true);
    Cell(row, "Pool", core::FormatRupees(platform::ReadInt(e, "prizepool").value_or(0)), 400, 0,
         220, 40, 28, true);
    Cell(row, "Entry", core::FormatRupees(fee), 16, 44, 150, 36, 22);
    const std::string first = platform::ReadTextOr(e, "firstprize", "0");
    Cell(row, "First", core::FormatRupees(platform::ParseInt(first).value_or(0)), 176, 44, 150, 36,
         22);
    Cell(row, "FirstShare", first + " %", 336, 44, 120, 36, 22);
    ui::Node& bar = row.Add("Bar", ui::NodeType::kPanel);
    bar.position = {16, 90};
    bar.size = {300, 14};
    bar.color = {220, 226, 236, 255};
    bar.corner_radius = 7;
    ui::Node& fill = bar.Add("BarFill", ui::NodeType::kPanel);
    const int pct = FillBar(*joined, *spots, true);
    // The bar is 300 wide, so each per cent is 3 units: 1 of 3 joined rounds up to 34 and fills
    // 102.
    fill.size = {3.0f * static_cast<float>(pct), 14};
    fill.color = {46, 125, 50, 255};
    fill.corner_radius = 7;
    fill.text = std::to_string(pct);
    Cell(row, "SpotsLeft", std::to_string(*spots - *joined) + " Spots Left", 16, 110, 200, 36, 20);
    Cell(row, "Spots", std::to_string(*spots) + " Spots", 216, 110, 120, 36, 20);
    ui::Node& join = AddRowButton(row, "Join", "Join", 470, 150);
    join.position.y = 40;
    join.visible = isJoined < 1;
    // The id and fee are captured by value because the answer they came from is gone by the time
    // of the tap. The id travels to JoinNow as the text of the LeagueID node, the fee in joinFee_.
    join.on_tap = [this, id, fee] {
      SetText("LeagueID", id);
      joinFee_ = fee;
      SetText("LeagueJoinText", "Entry " + core::FormatRupees(fee));
      // A refused join hides this button, so it has to be shown again for the next league.
      Show("JoinNow", true);
      Show("LeagueJoinDialog", true);
    };
    if (isJoined >= 1) {
      ui::Node& marker = Cell(row, "JoinedMarker", "Joined", 470, 40, 150, 64, 24, true);
      marker.text_style.align = ui::HAlign::kCenter;
      marker.color = {46, 125, 50, 255};
    }
    ui::Node& open = AddRowButton(row, "Details", "Details", 470, 150);
    open.position.y = 116;
    const int g = game;
    open.on_tap = [this, id, g] { details_.getLeagueDetails(id, g); };
  }
  holder->ArrangeList();
}

// The dialog closes whatever happens next. No join starts without an id or while an earlier one is
// still waiting for its answer, and a balance below the fee leads to the low-balance dialog
// instead of a request.
void CricketLeague::JoinNow() {
  Show("LeagueJoinDialog", false);
  ui::Node* id = Find("LeagueID");
  if (id == nullptr || id->text.empty() || joining_) return;
  if (Services().gameState->TotalCoins < joinFee_) {
    if (ctx_.hooks.showLowBalance) ctx_.hooks.showLowBalance();
    return;
  }
  Tasks().Start(JoinLeague(id->text));
}

platform::Task CricketLeague::JoinLeague(std::string id) {
  joining_ = true;
  platform::FormFields form;
  form.emplace_back("league_id", id);
  form.emplace_back("playerid", PlayerId());
  form.emplace_back("bidamount", std::to_string(joinFee_));  // the backend charges its own fee
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/join/handleague", std::move(form), ctx_.owner);
  // Reset before the answer is examined, so every way out below leaves joining possible again.
  joining_ = false;
  // `ok` is not tested here, unlike in the list fetches: any answer with a body goes on, so that a
  // refusal's message can be read.
  if (!a || !a->json) co_return;
  // Success is recognised by this exact notice alone; any other text, or none, is handled as a
  // refusal.
  if (platform::ReadTextOr(*a->json, "notice", "") != "Coin Updated") {
    // Nothing was charged; the player hears why ("Already Joined", "League Full", ...).
    const std::string why = platform::ReadTextOr(*a->json, "message", "");
    Log::Info("leagues: the join was refused: " + why);
    // When no low-balance hook is set, the reason falls through to the join dialog as plain text.
    if (why == "Low Balance" && ctx_.hooks.showLowBalance) {
      ctx_.hooks.showLowBalance();
    } else if (!why.empty()) {
      SetText("LeagueJoinText", why);
      // The dialog now only tells the reason, so its join button is taken away.
      Show("JoinNow", false);
      Show("LeagueJoinDialog", true);
    }
    co_return;
  }
  // The backend's total replaces the local one instead of the fee being subtracted here. Stored
  // value, game state and menu are updated together so that they agree.
  if (const std::optional<std::int64_t> coins = platform::ReadInt(*a->json, "totalcoin")) {
    Services().prefs->SetInt(keys::kCoins, *coins);
    Services().gameState->TotalCoins = *coins;
    if (ctx_.hooks.balanceChanged) ctx_.hooks.balanceChanged(*coins);
  }
  UpComing(type);
}

// --- details -------------------------------------------------------------------

MatchDetails::MatchDetails(CompeteContext& ctx, ui::Node& panel) : CompeteScreen(ctx, panel) {
  OnTap("PoolTab", [this] { Pool(); });
  OnTap("RankTab", [this] { Rank(); });
  // Both controls do the same; whether the game costs a fee comes from the shared first-game flag,
  // not from the button tapped.
  OnTap("PlayButton", [this] { PlayLeague(); });
  OnTap("PlayAgainButton", [this] { PlayLeague(); });
  OnTap("MatchDetailsClose", [this] { Close(); });
}

// The id and game are stored first because the tabs and PlayLeague use them later. Both play
// controls stay hidden until the ranking answer shows what this league allows, so those of the
// league seen before cannot linger.
void MatchDetails::getLeagueDetails(const std::string& leagueid, int g) {
  lid = leagueid;
  game = g;
  Open();
  Show("PlayButton", false);
  Show("PlayAgainButton", false);
  Tasks().Start(LeagueDetails(NewFetch(kDetailsList), leagueid));
}

// Every tap on the tab fetches again, for the league stored in lid.
void MatchDetails::Pool() {
  Show("poolholder", true);
  Show("rankholder", false);
  Tasks().Start(LeagueprizePool(NewFetch(kPoolList), lid));
}

void MatchDetails::Rank() {
  Show("poolholder", false);
  Show("rankholder", true);
  Tasks().Start(LeagueprizeRank(NewFetch(kRankList), lid));
}

// Fills the heading and stores what the other steps rely on. The ranking is requested only after
// the status and number of chances are stored, as LeagueprizeRank works out the play controls from
// them.
platform::Task MatchDetails::LeagueDetails(int fetch, std::string id) {
  platform::FormFields form;
  form.emplace_back("matchid", id);
  form.emplace_back("playerid", PlayerId());
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/getleaguedetails", std::move(form), ctx_.owner);
  if (!IsNewest(fetch, kDetailsList)) co_return;
  if (!a || !a->ok || !a->json) co_return;
  const platform::Json* list = platform::FindArray(*a->json, "leaguedetails");
  if (list == nullptr || list->empty()) co_return;
  const platform::Json& e = list->front();
  SetText("starttime", "Starts " + platform::ReadTextOr(e, "start_time", ""));
  SetText("endtime", "Ends " + platform::ReadTextOr(e, "end_time", ""));
  SetText("resulttime", "Result " + platform::ReadTextOr(e, "result_time", ""));
  SetText("totalspots", platform::ReadTextOr(e, "total_spots", "") + " Spots");
  SetText("joined", platform::ReadTextOr(e, "joined", "") + " Joined");
  const std::optional<std::int64_t> fee = platform::ReadInt(e, "entry_fee");
  const std::optional<std::int64_t> chances = platform::ReadInt(e, "total_chances");
  const std::optional<std::int64_t> st = platform::ReadInt(e, "status");
  // Without these three numbers neither list is requested from here, and the controls stay hidden.
  if (!fee || !chances || !st) co_return;
  league_entry = *fee;
  status_league = static_cast<int>(*st);
  SetText("dialofentryfee", core::FormatRupees(league_entry));
  core::GameManager& gm = *Services().gameState;
  gm.Leagueprizepool = platform::ReadTextOr(e, "prizepool", "");
  gm.leagechances = static_cast<int>(*chances);
  Pool();
  // Started directly and not through Rank(), which would switch tabs: the pool stays in view while
  // the hidden ranking is filled and the play controls are decided.
  Tasks().Start(LeagueprizeRank(NewFetch(kRankList), id));
}

platform::Task MatchDetails::LeagueprizePool(int fetch, std::string id) {
  platform::FormFields form;
  form.emplace_back("matchid", id);
  form.emplace_back("playerid", PlayerId());
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/getleaguepool", std::move(form), ctx_.owner);
  if (!IsNewest(fetch, kPoolList)) co_return;
  if (!a || !a->ok || !a->json) co_return;
  ui::Node* holder = Find("poolholder");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  // When the list is missing, the old rows are gone all the same and the holder stays empty.
  if (const platform::Json* list = platform::FindArray(*a->json, "leaguepool")) {
    int i = 0;
    for (const platform::Json& e : *list) {
      ui::Node& row = AddRow(*holder, "PoolRow" + std::to_string(i++), 64.0f);
      AddCell(row, "Rank",
              PrizeRange(platform::ReadTextOr(e, "rank_from", ""),
                         platform::ReadTextOr(e, "rank_to", "")),
              16, 360, 24, true);
      AddCell(row, "Prize", core::FormatRupees(platform::ReadInt(e, "prize_amount").value_or(0)),
              400, 220, 24);
    }
  }
  holder->ArrangeList();
}

// Rebuilds the ranking and, from the player's own entry, the play controls. It also collects the
// names of entries marked as bots for the shared game state.
platform::Task MatchDetails::LeagueprizeRank(int fetch, std::string id) {
  platform::FormFields form;
  form.emplace_back("matchid", id);
  form.emplace_back("playerid", PlayerId());
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/getleagueusers", std::move(form), ctx_.owner);
  if (!IsNewest(fetch, kRankList)) co_return;
  if (!a || !a->ok || !a->json) co_return;
  ui::Node* holder = Find("rankholder");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  pictures_.Clear();
  core::GameManager& gm = *Services().gameState;
  const std::string me = PlayerId();
  std::vector<std::string> bots;
  bool ownSeen = false;
  const platform::Json* list = platform::FindArray(*a->json, "leagueleaderboard");
  std::size_t n = 0;
  if (list != nullptr) {
    for (const platform::Json& e : *list) {
      // Counts every entry, shown or not, so it doubles as the position. A player at entry 250 is
      // still found: entries 101 to 249 make no row, and that row shows the answer's own rank, or
      // 250 if it has none.
      ++n;
      const std::string name = platform::ReadTextOr(e, "player_name", "");
      // Before the row limit, so bots beyond the first hundred are collected too.
      if (platform::ReadInt(e, "is_bot").value_or(0) == 1) bots.push_back(name);
      // An entry without a player id also reads as empty text; without the first test it would
      // pass for the player's own when no id is stored.
      const bool mine = !me.empty() && platform::ReadTextOr(e, "player_id", "") == me;
      // The first hundred; past them only the player's own row, with its rank.
      if (n > kRankRows && !mine) continue;
      const std::string rank =
          n > kRankRows ? platform::ReadTextOr(e, "rank", std::to_string(n)) : std::to_string(n);
      ui::Node& row = AddRow(*holder, "RankRow" + std::to_string(n), 72.0f);
      if (!mine)
        row.color = {255, 255, 255, 255};
      else
        row.color = {255, 236, 179, 255};
      ui::Node& pic = row.Add("Picture", ui::NodeType::kPicture);
      pic.position = {80, 6};
      pic.size = {60, 60};
      pic.visible = false;
      AddCell(row, "Position", "#" + rank, 12, 64, 22, true);
      if (n <= 3) AddCell(row, "Top", "\xE2\x98\x85", 560, 60, 28, true);
      AddCell(row, "Name", name, 150, 300, 24);
      AddCell(row, "Points", platform::ReadTextOr(e, "points", "0"), 460, 90, 24, true);
      ui::Node* target = &pic;
      pictures_.Load(platform::ReadTextOr(e, "pic_url", ""), pic.Ref(),
                     [target](std::shared_ptr<ui::Picture> p) {
                       target->picture = std::move(p);
                       // The picture stays hidden until one arrives, and a null result keeps it
                       // hidden.
                       target->visible = target->picture != nullptr;
                     });
      // Only the first own entry decides the controls, should the answer list the player twice.
      if (mine && !ownSeen) {
        ownSeen = true;
        const std::int64_t used = platform::ReadInt(e, "chances_used").value_or(0);
        const PlayControls c = LeaguePlayControls(status_league, used, gm.leagechances);
        Show("PlayButton", c.play);
        Show("PlayAgainButton", c.playAgain);
        // PlayLeague reads this flag to choose the fee, so it is written only when a game is
        // allowed. With 3 chances in a running league, none used shows PlayButton and sets it
        // true; one used shows PlayAgainButton, sets it false and gives "1/3".
        if (c.play || c.playAgain) gm.isLeagefirstgame = c.firstGame;
        SetText("chancesused", std::to_string(used) + "/" + std::to_string(gm.leagechances));
      }
    }
  }
  // A player who is not in the ranking gets no play control.
  if (!ownSeen) {
    Show("PlayButton", false);
    Show("PlayAgainButton", false);
  }
  // Replaced as a whole, also by an empty list, so no names from another league remain.
  gm.leaguebotsName = bots;
  holder->ArrangeList();
}

// All refusals come before the first write, so a tap that leads to no game leaves the shared state
// as it was.
void MatchDetails::PlayLeague() {
  core::GameManager& gm = *Services().gameState;
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr) return;
  // The first game was paid by the join; the later ones cost the league's fee.
  const core::Rupees fee = gm.isLeagefirstgame ? 0 : league_entry;
  if (Held(fee)) return;
  if (gm.TotalCoins < fee) {
    if (ctx_.hooks.showLowBalance) ctx_.hooks.showLowBalance();
    return;
  }
  // Clears the id of any earlier challenge, so it does not go along with a league game.
  gm.Challangeid = 0;
  gm.isLeague = true;
  gm.league_id = lid;
  // The league's fee is recorded even for the first game, where the amount checked above is 0.
  gm.payoutCoins = league_entry;
  gm.isHancricket = game == 2;
  gm.type = core::MyGameType::TwoPlayer;
  gm.firstplaceprize = 0;
  gm.secondplaceprize = 0;
  Services().prefs->SetInt(keys::kEN, league_entry);
  Close();
  if (ctx_.hooks.startTimer) ctx_.hooks.startTimer();
  if (ctx_.hooks.showMatchPlayers) ctx_.hooks.showMatchPlayers(league_entry);
  // Last, when the game settings are complete and the waiting screen has been asked for.
  room->JoinRoomAndStartGame();
}

}  // namespace compete
