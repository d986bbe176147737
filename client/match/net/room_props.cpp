/*
 * Turns the game state into the short texts a room carries, and reads such texts back into the
 * game state. Writers and readers come in pairs that must change together: MatchingKey with
 * TakeModeFromKey, GenerateBotScript with ExtractBotScript, AddEntryFee with PaidRoom. Nothing is
 * kept between calls; results go to the return value, the GameManager or the CreateOptions, and
 * random texts draw from the caller's generator.
 */
#include "match/net/room_props.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <functional>

#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/net/game_choice.h"

namespace match::net {
namespace {

// These words open the Ludo key and TakeModeFromKey finds them again as prefixes, so none may
// begin with another.
const char* ModeName(core::MyGameMode m) {
  switch (m) {
    case core::MyGameMode::Classic:
      return "Classic";
    case core::MyGameMode::Master:
      return "Master";
    case core::MyGameMode::Quick:
      return "Quick";
  }
  return "Classic";
}

const char* TypeName(core::MyGameType t) {
  switch (t) {
    case core::MyGameType::TwoPlayer:
      return "TwoPlayer";
    case core::MyGameType::FourPlayer:
      return "FourPlayer";
    case core::MyGameType::Private:
      return "Private";
  }
  return "TwoPlayer";
}

}  // namespace

std::optional<int> ParseRoomInt(const std::string& text) {
  int v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The second test refuses a number with text after it: "12a" stops at the 'a'. Empty,
  // overflowing, space-led and '+'-led texts fail in from_chars; "-5" and "007" pass.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string MatchingKey(const core::GameManager& gm) {
  if (core::ChosenGame(gm) == core::Game::kCricket) return CricketKey(gm);
  // Skill mode wins when both flags are set. A Classic two-player skill game at stake 500 gives
  // "ClassicTwoPlayer500SkillMode".
  const char* variant = gm.isSkillMode ? "SkillMode" : gm.classicMode ? "ClassicMode" : "TimerMode";
  return std::string(ModeName(gm.mode)) + TypeName(gm.type) + std::to_string(gm.payoutCoins) +
         variant;
}

bool TakeModeFromKey(const std::string& key, core::GameManager& gm) {
  const std::string_view k = key;
  if (IsCricketKey(k)) {
    core::ChooseGame(gm, core::Game::kCricket);
    return true;
  }
  std::optional<core::MyGameMode> mode;
  // Only the two ends of the key are read; type and stake in the middle are ignored.
  // "MasterFourPlayer100TimerMode" sets Master and clears both variant flags.
  for (const core::MyGameMode m :
       {core::MyGameMode::Classic, core::MyGameMode::Master, core::MyGameMode::Quick})
    if (k.starts_with(ModeName(m))) mode = m;
  const bool skill = k.ends_with("SkillMode");
  const bool classic = k.ends_with("ClassicMode");
  // Tested before the first write to gm, so a refused key leaves the game state as it was.
  if (!mode || (!skill && !classic && !k.ends_with("TimerMode"))) return false;
  core::ChooseGame(gm, core::Game::kLudo);
  gm.mode = *mode;
  gm.isSkillMode = skill;
  gm.classicMode = classic;
  return true;
}

std::string DrawPrivateCode(std::mt19937_64& rng) {
  std::string code;
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 8; ++i) code.push_back(static_cast<char>('0' + digit(rng)));
  return code;
}

std::string GenerateBotScript(std::mt19937_64& rng, double playerTime) {
  static constexpr std::array<int, 15> kSixes = {3,  6,  14, 21, 25, 26, 30, 36,
                                                 37, 40, 44, 45, 49, 55, 56};
  std::uniform_int_distribution<int> die(1, 6);
  std::uniform_int_distribution<int> low(1, 5);
  std::string values;
  int sixes = 0;
  for (int i = 0; i < 100; ++i) {
    int v = 6;
    // Positions (from 0) in kSixes get a six without a draw and leave the count alone. Elsewhere a
    // six drawn while the count is 2 is replaced by 1 to 5.
    if (std::find(kSixes.begin(), kSixes.end(), i) == kSixes.end()) {
      v = die(rng);
      if (v == 6 && sixes == 2) {
        v = low(rng);
        sixes = 1;
      } else if (v == 6) {
        ++sixes;
      } else {
        sixes = 0;
      }
    }
    if (i > 0) values += ',';
    values += std::to_string(v);
  }
  // The upper bound is held at or above the lower one, as the distribution requires. A playerTime
  // of 20 gives delays from 2.0 to 2.5; at 10 both bounds are 1.5.
  const double from = std::max(playerTime / 10.0, 1.5);
  const double to = std::max(from, playerTime * 0.125);
  std::uniform_real_distribution<double> delay(from, to);
  std::string delays;
  for (int i = 0; i < 100; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", delay(rng));
    if (i > 0) delays += ',';
    delays += buf;
  }
  return values + ";" + delays;
}

// Replaces both lists of gm. Unreadable items are dropped and later ones move up: "3,x,6;1.5"
// gives values 3, 6 and delay 1.5. Without a ';' the whole text is read as values and the delays
// stay empty.
void ExtractBotScript(const std::string& script, core::GameManager& gm) {
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  const auto semi = script.find(';');
  auto each = [](const std::string& part, const std::function<void(const std::string&)>& f) {
    std::size_t at = 0;
    // Equality is allowed because a trailing comma puts `at` on the end, where the item is empty
    // and the loop stops.
    while (at <= part.size()) {
      const auto comma = part.find(',', at);
      const std::string item = part.substr(at, comma == std::string::npos ? comma : comma - at);
      if (!item.empty()) f(item);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  };
  each(script.substr(0, semi), [&](const std::string& v) {
    if (auto n = ParseRoomInt(v)) gm.botDiceValues.push_back(*n);
  });
  if (semi == std::string::npos) return;
  each(script.substr(semi + 1), [&](const std::string& v) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // An unmoved `end` means no number was found. Unlike the dice values, a delay may have text
    // after its number.
    if (end != v.c_str()) gm.botDelays.push_back(d);
  });
}

RoomClient::Identity IdentityFromPrefs(const platform::PreferenceStore& prefs) {
  RoomClient::Identity id;
  id.playerId = prefs.GetString(core::pref_keys::kPID);
  id.token = prefs.GetString(core::pref_keys::kSessionToken);
  id.nickname = prefs.GetString(core::pref_keys::kN, "Guest123") + "|" + id.playerId;
  return id;
}

// Dropping one bit keeps the number within a signed 64-bit integer.
std::string NewSeed(std::mt19937_64& rng) { return std::to_string(rng() >> 1); }

int RequiredPlayers(const core::GameManager& gm, bool fourPlayerEnabled) {
  if (gm.type == core::MyGameType::TwoPlayer) return 2;
  // A private table needs both the four-player subtype and the switch to seat four.
  if (gm.type == core::MyGameType::Private)
    return gm.Subtype == core::MyGameSubType::PrivateFourPlayer && fourPlayerEnabled ? 4 : 2;
  return fourPlayerEnabled ? 4 : 2;
}

RoomProps TableKind(const core::GameManager& gm, bool random) {
  std::string kind = random ? "menu" : "private";
  std::string ref;
  // A league takes precedence over a challenge id, whatever `random` says.
  if (gm.isLeague) {
    kind = "league";
    ref = gm.league_id;
  } else if (gm.Challangeid != 0) {
    // Contests are found by random matchmaking; a challenge is played in a room of its own.
    kind = random ? "contest" : "challenge";
    ref = std::to_string(gm.Challangeid);
  }
  RoomProps props = {{"tk", kind, false}};
  // Menu and private tables have no reference, so they carry "tk" alone.
  if (!ref.empty()) props.push_back({"tr", ref, false});
  return props;
}

void AddEntryFee(const core::GameManager& gm, CreateOptions& o) {
  // A free table gets no "pc" at all, which PaidRoom reads as unpaid. Unlike "tk" and "tr", the
  // fee is listed.
  if (gm.payoutCoins > 0) o.props.push_back({"pc", std::to_string(gm.payoutCoins), true});
}

bool PaidRoom(const RoomClient& client) {
  const auto it = client.Properties().find("pc");
  if (it == client.Properties().end()) return false;
  const std::optional<int> fee = ParseRoomInt(it->second);
  return fee && *fee > 0;
}

bool IsMasterClient(const RoomClient& client) {
  // InRoom comes first because both member numbers start at -1 and would compare equal without a
  // room.
  return client.InRoom() && client.LocalMember() == client.MasterClient();
}

}  // namespace match::net
