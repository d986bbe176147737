// One hand-cricket game as the whole run of the app, and the scene the menu opens.
#include "app/cricket_play.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/direct_play.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "cricket/screen/hand_cricket_controller.h"
#include "cricket/settlement/hand_cricket_backend_settlement.h"
#include "cricket/settlement/league_rank_list.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/preference_store.h"
#include "platform/ui/app_runner.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace app {
namespace {

constexpr const char* kUsage =
    "hand cricket: ludobrisk --play-cricket [options]\n"
    "  --play-cricket         a free game against the computer, without a room\n"
    "  --seed N               seed of the toss, the computer's numbers and autoplay\n"
    "  --autoplay             a seeded policy taps the person's numbers\n"
    "  --headless             no window, virtual time\n"
    "  --shots DIR            screenshots (batting, bowling, six, out, switch, result), then quit\n"
    "  --seconds N            stop after N seconds of game time\n";

// An empty shots means no screenshots, and an unset seconds leaves the time limit to RunPlayScene.
// The default seed is a placeholder: unless seedGiven is set, RunCricketPlay replaces it with a
// random one.
struct CricketArgs {
  std::uint64_t seed = 1;
  bool seedGiven = false;
  bool autoplay = false;
  bool headless = false;
  std::string shots;
  std::optional<int> seconds;
};

// Takes plain digits only, so a sign, a space or an empty text fails. The 19-digit cap keeps v
// from wrapping before it is compared with max: the largest such number, 9999999999999999999,
// still fits in 64 bits. out is written only on success.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* out) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long long>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

// Reads from left to right and stops at the first bad argument with the reason in error; a
// repeated option keeps its last value.
std::optional<CricketArgs> ParseCricketArgs(const std::vector<std::string>& args,
                                            std::string* error) {
  CricketArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--play-cricket") continue;
    if (arg == "--autoplay") {
      a.autoplay = true;
    } else if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--seed" || arg == "--shots" || arg == "--seconds") {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return std::nullopt;
      }
      // Steps over the value so that the loop does not read it as an option. The next argument is
      // taken whatever it looks like: "--seed --headless" fails as a number.
      const std::string& v = args[++i];
      unsigned long long n = 0;
      if (arg == "--shots") {
        a.shots = v;
      } else if (arg == "--seed") {
        // The cap leaves room for the seeds derived later, seed * 2 + 1 for the table and seed + 7
        // for autoplay, which therefore cannot wrap.
        if (!ParseNumber(v, UINT64_MAX / 4, &n)) {
          *error = "--seed takes a number";
          return std::nullopt;
        }
        a.seed = n;
        a.seedGiven = true;
      } else {
        // Zero passes ParseNumber, so it is refused here; the upper bound also makes the cast to
        // int lossless.
        if (!ParseNumber(v, 86400, &n) || n == 0) {
          *error = "--seconds takes 1 to 86400";
          return std::nullopt;
        }
        a.seconds = static_cast<int>(n);
      }
    } else {
      *error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return a;
}

// The table against the computer the game state describes (the offline room
// controller's seat "_BOT0" in slot 0), or a computer seat of its own.
cricket::CricketConfig ConfigFromGameState(const core::GameManager& gm, std::uint64_t seed) {
  cricket::CricketConfig c;
  c.me = {"1000", "You", false};
  // The list is tested before its first element is read, as it may be empty; an empty name also
  // becomes "Computer".
  const bool named = !gm.opponentsNames.empty() && !gm.opponentsNames[0].empty();
  c.opponent = {"_BOT0", named ? gm.opponentsNames[0] : "Computer", true};
  c.tableSeed = seed;
  c.prize = gm.firstplaceprize;
  return c;
}

// An online table: this device's seat and the opponent the room controller seated.
cricket::CricketConfig OnlineConfig(const core::GameManager& gm, const OnlineTable& table,
                                    std::uint64_t seed) {
  cricket::CricketConfig c;
  c.me = {table.myId, "You", false};
  // A missing opponent gives an empty id and name instead of a read past the end of the list.
  // Whether the seat is a computer's is decided from the id alone.
  const std::string id = gm.opponentsIDs.empty() ? std::string() : gm.opponentsIDs[0];
  const std::string name = gm.opponentsNames.empty() ? std::string() : gm.opponentsNames[0];
  c.opponent = {id, name, cricket::IsComputerId(id)};
  c.tableSeed = seed;
  c.prize = gm.firstplaceprize;
  return c;
}

// What the settlement of an online table needs: the room's session, stake and prize,
// and the league and names of the game state.
// The room's prize is the one shown and kept (not the menu's or the last table's).
std::shared_ptr<cricket::HandCricketSettlement> OnlineSettlement(backend::SettlementOutbox& outbox,
                                                                 core::GameManager& gm,
                                                                 const OnlineTable& table,
                                                                 cricket::CricketConfig& config) {
  cricket::CricketTable t;
  // The channel is dereferenced unchecked, so the caller must have found it non-null.
  cricket::ReadCricketSession(*table.channel, t);
  // A prize or stake the session lacks leaves the game state's value standing. A prize found is
  // written to both config and gm, so the two agree.
  if (t.prize) {
    config.prize = *t.prize;
    gm.firstplaceprize = *t.prize;
  }
  if (t.stake) gm.payoutCoins = *t.stake;
  t.isLeague = gm.isLeague;
  t.leagueFirstGame = gm.isLeagefirstgame;
  t.leagueId = gm.league_id;
  t.opponentName = config.opponent.name;
  t.opponentComputer = config.opponent.computer;
  t.name2 = gm.Name2;
  t.name3 = gm.Name3;
  return std::make_shared<cricket::HandCricketBackendSettlement>(outbox, std::move(t));
}

// The leaderboard control's rank list: one list per game screen (it goes with the screen's
// setup, so an answer after the screen closed is dropped).
std::function<void(cricket::CricketRanksShown)> LeaderBoard(backend::BackendClient& backend,
                                                            core::GameManager& gm) {
  // Shared, because std::function copies its closure: every copy of the returned callback then
  // uses this one list.
  auto list = std::make_shared<cricket::LeagueRankList>(backend, gm);
  return [list](cricket::CricketRanksShown shown) {
    // The callback moves into the request's closure, so it is still there when the ranks arrive
    // after this call has returned.
    list->OpenLeaderBoard([shown = std::move(shown)](const cricket::LeagueRanks& ranks) {
      std::vector<cricket::CricketRankRow> rows;
      for (const cricket::LeagueRankRow& r : ranks.rows)
        rows.push_back({r.position, r.name, r.points, r.mine, r.top3});
      shown(rows);
    });
  };
}

}  // namespace

const char* CricketUsage() { return kUsage; }

void RegisterCricketGame(ui::SceneManager& scenes, core::GameManager& gm,
                         platform::PreferenceStore& prefs, CricketGameHooks hooks) {
  // Read once at registration; a later change of the variable does not reach the factory below.
  // The factory keeps gm and prefs by reference, so both must outlive the registration, while
  // hooks is copied.
  const char* autoplay = std::getenv("LB_AUTOPLAY");
  const bool autoplayOn = autoplay != nullptr && std::string(autoplay) == "1";
  cricket::HandCricketController::Register(scenes, [&gm, &prefs, autoplayOn, hooks] {
    // Drawn anew each time the factory runs. A seed of 5 gives the table 11 and autoplay 12, the
    // same derivation as in RunCricketPlay.
    const std::uint64_t seed = std::random_device{}();
    cricket::HandCricketSetup s;
    const bool onDevice = gm.offlineMode || gm.isLocalMultiplayer || gm.isLocalPLay;
    // An unset hook must not be called, as an empty std::function throws. Without a channel the
    // game is set up from the game state instead.
    const OnlineTable table = hooks.online && !onDevice ? hooks.online() : OnlineTable{};
    if (table.channel != nullptr) {
      // Must come before the settlement, which copies the opponent's name and computer flag out of
      // s.config and may replace its prize.
      s.config = OnlineConfig(gm, table, seed * 2 + 1);
      s.channel = table.channel;
      // The backend moves the money of an online table; this device asks for its seat.
      if (hooks.outbox != nullptr)
        s.settlement = OnlineSettlement(*hooks.outbox, gm, table, s.config);
    } else {
      s.config = ConfigFromGameState(gm, seed * 2 + 1);
    }
    s.gameState = &gm;
    s.prefs = &prefs;
    if (hooks.backend != nullptr && gm.isLeague) s.leaderBoard = LeaderBoard(*hooks.backend, gm);
    s.autoplay = autoplayOn;
    s.autoplaySeed = seed + 7;
    if (hooks.onResult) {
      // me is this device's index in totals, 0 or 1, so 1 - me is the opponent's. With me 1,
      // totals 12 and 9 and winner 0, the hook gets 9, 12 and "lost". A negative winner is a tie.
      s.onResult = [hooks](const cricket::CricketResult& r, int me) {
        const int mine = r.totals[static_cast<std::size_t>(me)];
        const int theirs = r.totals[static_cast<std::size_t>(1 - me)];
        hooks.onResult(mine, theirs, r.winner < 0 ? "tie" : (r.winner == me ? "won" : "lost"));
      };
    }
    // Cleared for each new game, so a flag left set by the last table is not taken for this one.
    gm.gameSceneStarted = false;
    return s;
  });
}

std::optional<int> RunCricketPlay(int argc, char** argv) {
  // Skips the program name; with argc 0 the range is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool wanted = false;
  // Looked for before parsing, because ParseCricketArgs refuses options it does not know, and
  // without this flag they belong to the caller's own start-up.
  for (const std::string& a : args) wanted = wanted || a == "--play-cricket";
  if (!wanted) return std::nullopt;
  std::string error;
  std::optional<CricketArgs> options = ParseCricketArgs(args, &error);
  if (!options) {
    std::fprintf(stderr, "ludobrisk: %s\n%s", error.c_str(), kUsage);
    // Exit code 2 stands for bad arguments or a folder that cannot be made, 1 for a window or
    // scene that fails to open.
    return 2;
  }
  // The log line below shows the drawn seed, so the same table can be played again with --seed.
  if (!options->seedGiven) options->seed = std::random_device{}();
  platform::Log::Info("cricket: seed " + std::to_string(options->seed));
  if (!MakeShotsFolder(options->shots)) return 2;

  platform::MainLoop loop;
  std::unique_ptr<ui::UiRuntime> ui =
      OpenPlayWindow(loop, options->headless, !options->shots.empty());
  if (!ui) return 1;
  core::GameManager& gm = core::GameManager::Instance();
  // What the menu's offline choice sets: a hand-cricket table against a computer seat.
  gm.isHancricket = true;
  gm.offlineMode = true;
  gm.opponentsIDs = {"_BOT0", "", ""};
  // Order matters: this line makes sure a first element exists before the next one reads it.
  if (gm.opponentsNames.empty()) gm.opponentsNames = {"Computer", "", ""};
  if (gm.opponentsNames[0].empty()) gm.opponentsNames[0] = "Computer";

  // The setup points at this local store, so the scene has to be gone before this function
  // returns; RunPlayScene unloads it.
  platform::PreferenceStore prefs(core::StaticStrings::Instance().settings.store_path);
  auto shots = std::make_shared<PlayShots>(*ui, options->shots, "cricket");
  // A plain window stays open on the result; a headless or screenshot run ends there.
  const bool quitAtResult = shots->Wanted() || options->headless;
  ui::UiRuntime* runtime = ui.get();
  cricket::HandCricketSetup setup;
  setup.config = ConfigFromGameState(gm, options->seed * 2 + 1);
  setup.gameState = &gm;
  setup.prefs = &prefs;
  setup.autoplay = options->autoplay;
  setup.autoplaySeed = options->seed + 7;
  // The picture is taken before quitting is requested, so the result screen is captured too.
  setup.onMoment = [runtime, shots, quitAtResult](std::string_view moment) {
    shots->Take(moment);
    const bool end = moment == "won" || moment == "lost" || moment == "tie";
    if (end && quitAtResult) runtime->RequestQuit();
  };
  setup.onResult = [](const cricket::CricketResult& r, int me) {
    std::printf("result %s totals %d %d\n",
                r.winner < 0 ? "tie" : (r.winner == me ? "won" : "lost"),
                r.totals[static_cast<std::size_t>(me)], r.totals[static_cast<std::size_t>(1 - me)]);
  };
  // Each opening of the scene gets a copy of the same setup, hence the same seeds, unlike the
  // factory in RegisterCricketGame.
  cricket::HandCricketController::Register(ui->Scenes(), [setup] { return setup; });
  // A value here is the error text; an empty return means the scene loaded.
  if (auto e = ui->Scenes().LoadSceneNow(cricket::HandCricketController::kSceneName)) {
    std::fprintf(stderr, "ludobrisk: %s\n", e->c_str());
    return 1;
  }
  gm.gameSceneStarted = true;
  return RunPlayScene(*ui, options->seconds, options->headless, options->autoplay, *shots);
}

}  // namespace app
