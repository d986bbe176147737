// Command-line options of a Ludo game, checked strictly, and the menu's flags.
#include "ludo/screen/ludo_play_options.h"

#include <charconv>
#include <random>

#include "core/game_manager.h"
#include "core/play_setup.h"
#include "ludo/ludo_config.h"
#include "match/offline_room_controller.h"

namespace ludo {
namespace {

// Turns command-line words into checked options, and the options into a game by way of the core
// game state. Parse stops at the first bad value and returns a message for it. ApplyToGameState
// then writes the table and seats, and MakeSetup reads them back, so it must run second and on the
// same options, which supply the seeds. Numbers count only when the whole text is a number within
// its bounds: "12x" and "+5" are refused, and the output is written only on success.
bool ParseInt(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

const char* LudoPlayOptions::Usage() {
  return "  --play-computer 2|4    play against the computer\n"
         "  --play-local 2|3|4     pass-and-play on this device\n"
         "  --mode classic|master|quick\n"
         "  --variant classic|timer|skill\n"
         "  --seed N               seed of the table, dice and autoplay (default: a new one each "
         "run)\n"
         "  --autoplay             a seeded policy plays the people's turns\n"
         "  --headless             no window, virtual time\n"
         "  --shots DIR            screenshots (start, first joint, result), then quit\n"
         "  --seconds N            stop after N seconds of game time\n";
}

// Looks for the flag words alone; whether their values are right is left to Parse.
bool LudoPlayOptions::Wanted(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--play-computer" || a == "--play-local") return true;
  }
  return false;
}

std::optional<LudoPlayOptions> LudoPlayOptions::Parse(const std::vector<std::string>& args,
                                                      std::string* error) {
  LudoPlayOptions o;
  bool kindGiven = false;
  // Lets each error leave in one statement. `error` may be null, and it is not touched when
  // parsing succeeds.
  auto fail = [error](std::string message) -> std::optional<LudoPlayOptions> {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--play-computer" || a == "--play-local" || a == "--mode" ||
                            a == "--variant" || a == "--seed" || a == "--shots" || a == "--seconds";
    // An unknown word is passed over by itself, so the word after it is examined as an option in
    // its own right.
    if (!takesValue) {
      if (a == "--autoplay") o.autoplay = true;
      if (a == "--headless") o.headless = true;
      continue;
    }
    if (i + 1 >= args.size()) return fail(a + " needs a value");
    // The next word is taken as the value even if it looks like an option: "--seed --headless"
    // fails as a bad number and does not switch on headless.
    const std::string& v = args[++i];
    std::int64_t n = 0;
    if (a == "--play-computer" || a == "--play-local") {
      // Refuses both a mix of the two and a repeat of one. The other options may be repeated, and
      // the last value wins.
      if (kindGiven) return fail("give either --play-computer or --play-local, once");
      kindGiven = true;
      const bool computer = a == "--play-computer";
      // Three seats are refused against the computer, because ApplyToGameState knows only a
      // two-player and a four-player table there.
      if (!ParseInt(v, 2, 4, &n) || (computer && n == 3)) {
        return fail(a + (computer ? " takes 2 or 4" : " takes 2, 3 or 4") + ", not \"" + v + "\"");
      }
      o.opponents = computer ? Opponents::kComputer : Opponents::kLocal;
      o.seats = static_cast<int>(n);
    } else if (a == "--mode") {
      if (v == "classic") {
        o.mode = MyGameMode::Classic;
      } else if (v == "master") {
        o.mode = MyGameMode::Master;
      } else if (v == "quick") {
        o.mode = MyGameMode::Quick;
      } else {
        return fail("--mode takes classic, master or quick, not \"" + v + "\"");
      }
    } else if (a == "--variant") {
      const auto variant = ParseVariant(v);
      if (!variant) return fail("--variant takes classic, timer or skill, not \"" + v + "\"");
      o.variant = *variant;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, INT64_MAX, &n))
        return fail("--seed takes a whole number, not \"" + v + "\"");
      o.seed = static_cast<std::uint64_t>(n);
      o.seedGiven = true;
    } else if (a == "--seconds") {
      if (!ParseInt(v, 1, 24 * 3600, &n))
        return fail("--seconds takes 1 to 86400, not \"" + v + "\"");
      o.seconds = static_cast<int>(n);
    } else if (a == "--shots") {
      if (v.empty()) return fail("--shots needs a folder");
      o.shotsDir = v;
    }
  }
  // The struct's defaults describe a table against the computer, but they do not replace an
  // explicit choice.
  if (!kindGiven) return fail("give --play-computer 2|4 or --play-local 2|3|4");
  return o;
}

void LudoPlayOptions::ApplyToGameState(core::GameManager& gm) const {
  gm.resetAllData();
  // The three opponent lists get the same length, so one index fits them all.
  gm.opponentsIDs.assign(core::GameManager::kOpponentSlots, std::string());
  gm.opponentsNames.assign(core::GameManager::kOpponentSlots, std::string());
  gm.opponentsAvatarsIndex.assign(core::GameManager::kOpponentSlots, 0);
  // The cast goes by number, so the values of MyGameMode must match those of the game state's own
  // mode type.
  gm.mode = static_cast<decltype(gm.mode)>(static_cast<int>(mode));
  SetVariantOfGameState(gm, variant);
  gm.firstPlayerInGame = 0;
  gm.gameSceneStarted = false;
  if (opponents == Opponents::kComputer) {
    // The menu's "play offline", then the offline seats of the room controller.
    core::SetPlayOfflineFlags(gm);
    gm.type = seats == 2 ? core::MyGameType::TwoPlayer : core::MyGameType::FourPlayer;
    if (gm.nameMy.empty()) gm.nameMy = "You";
    // Seeded from the options, so the same seed gives the seat filling the same random sequence.
    std::mt19937_64 rng(seed);
    match::FillOfflineSeats(gm, rng, kStockAvatarCount);
  } else {
    // The local pass-and-play panel: the owner and up to three more people.
    std::vector<std::string> others;
    // The owner is "Player 1", so the others count from two: three seats add "Player 2" and
    // "Player 3".
    for (int i = 0; i < seats - 1; ++i) others.push_back("Player " + std::to_string(i + 2));
    core::SetLocalPlayers(gm, "Player 1", others);
  }
}

LudoScreenSetup LudoPlayOptions::MakeSetup(const core::GameManager& gm) const {
  LudoScreenSetup s;
  s.config = LudoConfigFromGameState(gm, kLocalPlayerId);
  // One seed is spread over separate streams: seed 1 gives 3 for the table, 4 for the device and 8
  // for autoplay. Table seeds are odd and device seeds even, so those two never coincide.
  s.config.tableSeed = seed * 2 + 1;
  s.config.deviceSeed = seed * 2 + 2;
  s.autoplay = autoplay;
  s.autoplaySeed = seed + 7;
  return s;
}

}  // namespace ludo
