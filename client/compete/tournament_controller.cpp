/*
 * Shows the tournament lists by status, takes the player through joining one, and opens the
 * details window from which its table is started. A row's button leads either to the confirm
 * dialog and the join request or to the details, depending on whether the player has joined. The
 * details window counts down to the start, and only then does its play control accept a tap.
 * Playing asks the backend for the table's room, sets up the shared game state and hands over to
 * the room controller. The joining and playing flags each keep a second request from starting
 * while one is under way.
 */
#include "compete/tournament_controller.h"

#include <algorithm>

#include "backend/backend_client.h"
#include "compete/compete_rules.h"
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

// The players list has its own fetch counter, so opening the details does not make a tournament
// list still loading look outdated, nor the other way round.
constexpr int kPlayersList = 1;
// The play control's colours: waiting (it takes no tap), and ready.
constexpr ui::Color kWaitColour{150, 160, 176, 255};
constexpr ui::Color kPlayColour{46, 125, 50, 255};

// Rounds up to whole seconds: 2,000,001 microseconds give 3 and a single one gives 1. The result
// is 0 only once the start is reached, so a countdown cannot finish early.
std::int64_t SecondsLeft(platform::TimePoint start, platform::TimePoint now) {
  const std::int64_t us = (start - now).count();
  return us <= 0 ? 0 : (us + 999'999) / 1'000'000;  // a part of a second still counts
}

}  // namespace

TournamentController::TournamentController(CompeteContext& ctx, ui::Node& panel)
    : CompeteScreen(ctx, panel) {
  OnTap("Upcoming", [this] { Upcoming(); });
  OnTap("Live", [this] { Live(); });
  OnTap("Completed", [this] { Completed(); });
  OnTap("TournamentClose", [this] { Close(); });
  OnTap("AlertClose", [this] { Show("AlertDialog", false); });
  OnTap("ConfirmJoin", [this] { JoinTournamentNow(); });
  OnTap("ConfirmCancel", [this] { Show("ConfirmDialog", false); });
  OnTap("Playbtn", [this] { PlayNow(); });
  OnTap("DetailsClose", [this] {
    Show("TornamentDetailsWindow", false);
    // Without this the countdown would go on behind the closed window and still make the play
    // control ready.
    if (detailsTick_ != 0) Loop().Cancel(detailsTick_);
    detailsTick_ = 0;
  });
}

void TournamentController::GetTournamentList(int status) {
  Tasks().Start(Fetch(NewFetch(), status));
}

platform::Task TournamentController::Fetch(int fetch, int status) {
  platform::FormFields form = Services().backend->PlayerForm();
  form.emplace_back("status", std::to_string(status));
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/get_tournaments", std::move(form), ctx_.owner);
  if (!IsNewest(fetch)) co_return;
  if (!a || !a->ok || !a->json) {
    Log::Warning("tournaments: the list could not be loaded");
    co_return;
  }
  ui::Node* holder = Find("ludolistitemHolder");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  const platform::Json* list = platform::FindArray(*a->json, "tournamentlist");
  // Set before the missing-list exit below, so an answer without a list shows the notice over an
  // emptied holder.
  Show("noDataFound", list == nullptr || list->empty());
  if (list == nullptr) co_return;
  // Read once, so the start times of all rows are measured from the same moment.
  const platform::TimePoint now = Loop().Now();
  int i = 0;
  for (const platform::Json& e : *list) {
    TournamentRow t;
    t.id = platform::ReadTextOr(e, "id", "");
    t.title = platform::ReadTextOr(e, "title", "");
    t.prize1 = platform::ReadTextOr(e, "prize1", "0");
    t.prize2 = platform::ReadTextOr(e, "prize2", "0");
    t.prize3 = platform::ReadTextOr(e, "prize3", "0");
    t.entry = platform::ReadInt(e, "bit_amount").value_or(0);
    t.totalRounds = platform::ReadTextOr(e, "total_rounds", "");
    t.round = platform::ReadTextOr(e, "round", "0");
    // The backend sends time remaining, not a clock time, so the start is worked out on the loop's
    // own clock. A row without this value has no start and its countdown stays blank.
    if (const std::optional<std::int64_t> left = platform::ReadInt(e, "seconds_left"))
      t.start = now + platform::Seconds(static_cast<double>(*left));
    t.joined = platform::ReadInt(e, "joined").value_or(0);
    t.places = platform::ReadInt(e, "no_of_player").value_or(0);
    t.isJoined = platform::ReadInt(e, "is_joined").value_or(0) != 0;
    ui::Node& row = AddRow(*holder, "TournamentRow" + std::to_string(i++), 200.0f);
    ui::Node& title = AddCell(row, "Title", "# " + t.title, 16, 400, 28, true);
    title.size.y = 50;
    // The prizes are kept as text for display and parsed here for the sum: "500", "300" and "200"
    // give 1000. Text that is not a number counts as 0.
    const std::int64_t total = platform::ParseInt(t.prize1).value_or(0) +
                               platform::ParseInt(t.prize2).value_or(0) +
                               platform::ParseInt(t.prize3).value_or(0);
    AddCell(row, "Prize", core::FormatRupees(total), 420, 200, 28, true).size.y = 50;
    ui::Node& fee = AddCell(row, "Entry", core::FormatRupees(t.entry), 16, 150, 24);
    fee.position.y = 50;
    fee.size.y = 40;
    ui::Node& first = AddCell(row, "First", "1st: " + t.prize1, 176, 150, 22);
    first.position.y = 50;
    first.size.y = 40;
    ui::Node& rounds = AddCell(row, "Rounds", t.totalRounds + " Rounds", 336, 140, 22);
    rounds.position.y = 50;
    rounds.size.y = 40;
    ui::Node& clock = AddCell(row, "Countdown", "", 16, 330, 22, true);
    clock.position.y = 90;
    clock.size.y = 40;
    clock.color = {178, 58, 72, 255};
    if (t.start) UpdateCountdown(clock, *t.start, nullptr);
    ui::Node& bar = row.Add("Bar", ui::NodeType::kPanel);
    bar.position = {16, 138};
    bar.size = {300, 14};
    bar.color = {220, 226, 236, 255};
    bar.corner_radius = 7;
    ui::Node& fill = bar.Add("BarFill", ui::NodeType::kPanel);
    const int pct = FillBar(t.joined, t.places, false);
    // The bar is 300 wide, so each percent takes 3 units: 40 percent fills 120.
    fill.size = {3.0f * static_cast<float>(pct), 14};
    fill.color = {46, 125, 50, 255};
    fill.corner_radius = 7;
    fill.text = std::to_string(pct);
    ui::Node& left =
        AddCell(row, "SpotsLeft", std::to_string(t.places - t.joined) + " Spots Left", 16, 200, 20);
    left.position.y = 156;
    left.size.y = 40;
    ui::Node& spots = AddCell(row, "Spots", std::to_string(t.places) + " Spots", 216, 100, 20);
    spots.position.y = 156;
    spots.size.y = 40;
    ui::Node& id = AddCell(row, "Id", t.id, 330, 60, 18);
    id.position.y = 156;
    id.size.y = 40;
    ui::Node& join = AddRowButton(row, "Join", "Join", 470, 150);
    ui::Node& details = AddRowButton(row, "Details", "Details", 470, 150);
    // Both buttons sit in the same place; the two lines below make sure that exactly one of them
    // is visible.
    join.position.y = details.position.y = 110;
    join.visible = !t.isJoined;
    details.visible = t.isJoined;
    // Each handler keeps its own copy of the row, as the local one ends with this pass of the
    // loop.
    join.on_tap = [this, t] { ShowConfirmDialog(t); };
    details.on_tap = [this, t] { ViewDetails(t); };
  }
  holder->ArrangeList();
}

// Writes the remaining time into the node at once and then every second until the start, when the
// optional callback runs once. The repeating timer is tied to the node's reference, because the
// step writes through a raw pointer. Only the details clock has its timer remembered, so that it
// can be cancelled from outside; row clocks just stop by themselves.
void TournamentController::UpdateCountdown(ui::Node& text, platform::TimePoint start,
                                           std::function<void()> started) {
  ui::Node* node = &text;
  // Returns true when the countdown is over, which tells the caller to stop the timer.
  auto step = [this, node, start, started = std::move(started)]() -> bool {
    const std::int64_t left = SecondsLeft(start, Loop().Now());
    node->text = CountdownText(left);
    if (left > 0) return false;
    if (started) started();
    return true;
  };
  // The first step runs here, so the text does not stay empty for a second. If the start has
  // already passed, the callback runs inside this call and no timer is made.
  const bool done = step();
  if (&text == Find("t_time")) {
    if (detailsTick_ != 0) Loop().Cancel(detailsTick_);
    detailsTick_ = 0;
  }
  if (done) return;
  // The timer's id is known only after the call returns, but the callback needs it to cancel
  // itself. The shared holder is created first and filled in afterwards.
  auto id = std::make_shared<platform::TimerId>(0);
  *id = Loop().CallEvery(
      platform::Seconds(1),
      [this, step, id] {
        if (step()) Loop().Cancel(*id);
      },
      text.Ref());
  if (&text == Find("t_time")) detailsTick_ = *id;
}

void TournamentController::ShowConfirmDialog(const TournamentRow& row) {
  // Kept because the dialog's confirm button carries no row of its own; the join reads the id and
  // fee from here.
  confirm_ = row;
  SetText("Tournament_id", row.id);
  SetText("Entryfee", "Entry " + core::FormatRupees(row.entry));
  Show("ConfirmDialog", true);
}

void TournamentController::JoinTournamentNow() {
  Show("ConfirmDialog", false);
  if (Services().gameState->TotalCoins <= confirm_.entry) {
    Alert("Don't have enought Balance");
    return;
  }
  // A second confirm while the first request is still waiting sends nothing.
  if (joining_) return;
  Tasks().Start(JoinTournament(confirm_.id, std::to_string(confirm_.entry)));
}

// Joins on the backend and takes over the balance it returns. The strings are passed by value
// because the coroutine is still using them after its caller has returned.
platform::Task TournamentController::JoinTournament(std::string id, std::string fee) {
  joining_ = true;
  platform::FormFields form;
  form.emplace_back("league_id", id);
  form.emplace_back("playerid", PlayerId());
  form.emplace_back("bidamount", fee);  // the backend charges its own fee
  form.emplace_back("isbot", "0");
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/join/tournament", std::move(form), ctx_.owner);
  // Cleared before the answer is examined, so every exit below leaves the player able to try
  // again.
  joining_ = false;
  if (!a || !a->json) co_return;
  // The notice text alone decides success; the answer's ok flag is not consulted, so a refusal can
  // still deliver its message.
  if (platform::ReadTextOr(*a->json, "notice", "") != "Coin Updated") {
    // Nothing was charged; the player hears why ("Already Joined", "Tournament Full", ...).
    const std::string why = platform::ReadTextOr(*a->json, "message", "");
    if (!why.empty()) Alert(why);
    co_return;
  }
  // The stored balance, the one in memory and the one on display change together. An answer
  // without a total leaves all three as they were.
  if (const std::optional<std::int64_t> coins = platform::ReadInt(*a->json, "totalcoin")) {
    Services().prefs->SetInt(keys::kCoins, *coins);
    Services().gameState->TotalCoins = *coins;
    if (ctx_.hooks.balanceChanged) ctx_.hooks.balanceChanged(*coins);
  }
  Upcoming();
  Alert("Tournament Joined Success");
}

// Fills and opens the details window for one row. The play control is put in its waiting state
// before the countdown starts, because a start already passed makes it ready during that very
// call; resetting it later would lock it again.
void TournamentController::ViewDetails(const TournamentRow& row) {
  details_ = row;
  ui::Node* clock = Find("t_time");
  ui::Node* play = Find("Playbtn");
  playReady_ = false;
  if (play != nullptr) {
    play->text = "Be Ready";
    play->color = kWaitColour;  // disabled until the start
  }
  if (clock != nullptr) {
    // Needed here as well as in the countdown: a row without a start never reaches that code, and
    // the previous tournament's timer would keep writing to this clock.
    if (detailsTick_ != 0) Loop().Cancel(detailsTick_);
    detailsTick_ = 0;
    clock->text.clear();
    // Without a start time the clock stays blank and the play control keeps waiting.
    if (row.start) {
      UpdateCountdown(*clock, *row.start, [this, play] {
        playReady_ = true;
        if (play == nullptr) return;
        play->text = "Play Now";
        play->color = kPlayColour;
      });
    }
  }
  SetText("prize1", core::FormatRupees(platform::ParseInt(row.prize1).value_or(0)));
  SetText("prize2", core::FormatRupees(platform::ParseInt(row.prize2).value_or(0)));
  SetText("prize3", core::FormatRupees(platform::ParseInt(row.prize3).value_or(0)));
  SetText("current_players", std::to_string(row.joined) + " Players");
  SetText("rounds", row.round + "/" + row.totalRounds + " Rounds");
  Show("TornamentDetailsWindow", true);
  Tasks().Start(GetTournamentPlayers(NewFetch(kPlayersList), row.id));
}

// Loads the entrants into the details window and collects the computer players' names for the
// game. If the request fails, the holder and the names from the last load remain.
platform::Task TournamentController::GetTournamentPlayers(int fetch, std::string id) {
  platform::FormFields form = Services().backend->PlayerForm();
  form.emplace_back("league_id", id);
  std::optional<backend::BackendAnswer> a = co_await Services().backend->Post(
      "api/player/get_tournament_player", std::move(form), ctx_.owner);
  if (!IsNewest(fetch, kPlayersList)) co_return;
  if (!a || !a->ok || !a->json) co_return;
  ui::Node* holder = Find("rankholder");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  pictures_.Clear();
  std::vector<std::string> bots;
  const platform::Json* list = platform::FindArray(*a->json, "playerlist");
  if (list != nullptr) {
    int i = 0;
    for (const platform::Json& e : *list) {
      const std::string name = platform::ReadTextOr(e, "player_name", "");
      if (platform::ReadInt(e, "is_bot").value_or(0) == 1) bots.push_back(name);
      ui::Node& row = AddRow(*holder, "PlayerRow" + std::to_string(i++), 72.0f);
      ui::Node& pic = row.Add("Picture", ui::NodeType::kPicture);
      pic.position = {8, 6};
      pic.size = {60, 60};
      pic.visible = false;
      AddCell(row, "Name", name, 80, 480, 24);
      ui::Node* target = &pic;
      // An empty or non-web address gets a null picture straight away, so the node just stays
      // hidden.
      pictures_.Load(platform::ReadTextOr(e, "pic_url", ""), pic.Ref(),
                     [target](std::shared_ptr<ui::Picture> p) {
                       target->picture = std::move(p);
                       target->visible = target->picture != nullptr;
                     });
    }
  }
  // Replaces the whole list, so names from a tournament viewed earlier do not carry over.
  Services().gameState->leaguebotsName = bots;
  holder->ArrangeList();
}

void TournamentController::PlayNow() {
  ui::Node* play = Find("Playbtn");
  // The control is only coloured as disabled and still receives taps, so readiness has to be
  // tested here.
  if (play == nullptr || !playReady_ || playing_) return;  // a double tap plays once
  Tasks().Start(PlayTask(details_));
}

// Asks for the player's table and enters it. Nothing in the shared game state changes until the
// answer has passed its checks and a room controller exists, so a failure leaves the details
// window open for another try.
platform::Task TournamentController::PlayTask(TournamentRow row) {
  playing_ = true;
  platform::FormFields form = Services().backend->PlayerForm();
  form.emplace_back("league_id", row.id);
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Post("api/player/tournament_table", std::move(form), ctx_.owner);
  // Reset before the checks, so a failed request does not block the next tap.
  playing_ = false;
  if (!a || !a->ok || !a->json) {
    Alert("The table could not be found. Please try again.");
    co_return;
  }
  const std::string message = platform::ReadTextOr(*a->json, "message", "");
  const std::string roomName = platform::ReadTextOr(*a->json, "room_id", "");
  // The word "null" counts as a missing room, since it would otherwise be used as a room name.
  if (message != "Success" || roomName.empty() || roomName == "null") {
    Alert(message.empty() ? "The table could not be found. Please try again." : message);
    co_return;
  }
  // "seats" lists the table's players ("12,0": a computer entrant is 0).
  const std::string seatList = platform::ReadTextOr(*a->json, "seats", "");
  // Seats are one more than the commas: "7,0,9,0" has three and gives 4.
  const int seats = 1 + static_cast<int>(std::count(seatList.begin(), seatList.end(), ','));
  core::GameManager& gm = *Services().gameState;
  match::IRoomController* room = gm.playfabManager.Get();
  if (room == nullptr) co_return;
  // Clears what an earlier league or contest table may have left, so this table is not taken for
  // one of those. The stake is 0 because the fee belongs to the join.
  gm.isLeague = false;
  gm.league_id.clear();
  gm.Challangeid = 0;
  gm.isHancricket = false;
  gm.payoutCoins = 0;
  // The answer's round replaces the one from the list; if it is missing, the old value stays.
  details_.round = platform::ReadTextOr(*a->json, "round", details_.round);
  SetText("rounds", details_.round + "/" + details_.totalRounds + " Rounds");
  Show("TornamentDetailsWindow", false);
  Close();
  // Whoever makes the table is its master and starts it from the match-players screen.
  gm.type = core::MyGameType::Private;
  gm.JoinedByID = false;
  if (ctx_.hooks.showMatchPlayers) ctx_.hooks.showMatchPlayers(0);
  // Comes last, once the game type and the cleared fields are in place for the room to read.
  room->JoinTournamentRoom(roomName, row.id, seats);
}

// All messages share one dialog, so a new one replaces the text of one still open.
void TournamentController::Alert(const std::string& text) {
  SetText("AlertText", text);
  Show("AlertDialog", true);
}

}  // namespace compete
