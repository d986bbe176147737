/*
 * Keeps the table of a running game as JSON in the preference store and puts it back into the game
 * state after a restart. The JSON and the room name have a key each, and a non-empty room name
 * alone marks a game as unfinished. Begin and Restore use the store directly, so they need one to
 * exist, which a true HasUnfinishedGame shows. The entry names and types written by Save must
 * match those Restore reads.
 */
#include "match/net/table_resume.h"

#include <nlohmann/json.hpp>

#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"

namespace match::net {

bool TableResume::HasUnfinishedGame() const {
  return prefs_ != nullptr && !prefs_->GetString(core::pref_keys::kResumeRoom).empty();
}

std::string TableResume::RecordedRoom() const {
  return prefs_ == nullptr ? std::string() : prefs_->GetString(core::pref_keys::kResumeRoom);
}

std::int64_t TableResume::RecordedStake() const {
  if (prefs_ == nullptr) return 0;
  // With exceptions turned off, empty or broken text gives a discarded value, which is not an
  // object, so the stake becomes 0.
  const nlohmann::json j =
      nlohmann::json::parse(prefs_->GetString(core::pref_keys::kResumeTable), nullptr, false);
  if (!j.is_object()) return 0;
  const auto fee = j.find("fee");
  return fee != j.end() && fee->is_number_integer() ? fee->get<std::int64_t>() : 0;
}

std::string TableResume::Begin() {
  // The wish is used up here; Interrupt sets it again if the connection ends before the game
  // arrives.
  wanted_ = false;
  resuming_ = true;
  return prefs_->GetString(core::pref_keys::kResumeRoom);
}

void TableResume::Clear() {
  if (prefs_ == nullptr || !HasUnfinishedGame()) return;
  prefs_->DeleteKey(core::pref_keys::kResumeRoom);
  prefs_->DeleteKey(core::pref_keys::kResumeTable);
}

// What the game scene builds its table from, kept while the game is on.
void TableResume::Save(const std::string& room, const std::string& player) {
  if (prefs_ == nullptr) return;
  nlohmann::json j;
  j["player"] = player;
  j["game"] = core::ChosenGame(gm_) == core::Game::kCricket ? "cricket" : "ludo";
  j["type"] = static_cast<int>(gm_.type);
  j["subtype"] = static_cast<int>(gm_.Subtype);
  j["mode"] = static_cast<int>(gm_.mode);
  j["classic"] = gm_.classicMode;
  j["skill"] = gm_.isSkillMode;
  j["league"] = gm_.isLeague;
  j["leagueId"] = gm_.league_id;
  j["fee"] = gm_.payoutCoins;
  j["firstPrize"] = gm_.firstplaceprize;
  j["secondPrize"] = gm_.secondplaceprize;
  j["name"] = gm_.nameMy;
  j["owner"] = gm_.roomOwner;
  j["computer"] = gm_.isPlayingWithComputer;
  j["ids"] = gm_.opponentsIDs;
  j["names"] = gm_.opponentsNames;
  j["avatars"] = gm_.opponentsAvatarsIndex;
  j["firstSeat"] = gm_.firstPlayerInGame;
  j["playerTime"] = gm_.playerTime;
  j["turns"] = gm_.totalTurnCount;
  // The replace handler swaps invalid UTF-8 in a name for the replacement character, where the
  // default handler would throw.
  prefs_->SetString(core::pref_keys::kResumeTable,
                    j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // Written after the table, since this key is the one HasUnfinishedGame looks at.
  prefs_->SetString(core::pref_keys::kResumeRoom, room);
}

bool TableResume::Restore(const std::string& player) {
  const nlohmann::json j =
      nlohmann::json::parse(prefs_->GetString(core::pref_keys::kResumeTable), nullptr, false);
  if (!j.is_object() || j.value("player", std::string()) != player) return false;
  try {
    // Past this point a false result can leave the game state reset or partly filled, whereas
    // another player's record is turned away before anything changes.
    gm_.resetAllData();
    gm_.offlineMode = gm_.isLocalMultiplayer = gm_.isLocalPLay = false;
    // A record from before games were told apart is a Ludo game's.
    const std::string game = j.value("game", std::string("ludo"));
    if (game != "ludo" && game != "cricket") return false;
    core::ChooseGame(gm_, game == "cricket" ? core::Game::kCricket : core::Game::kLudo);
    // A missing entry makes at() throw and a wrong type makes get() throw, and both end in the
    // catch below. An entry added to Save therefore needs value() with a default, as "game" has,
    // if older records are to stay readable.
    gm_.type = static_cast<core::MyGameType>(j.at("type").get<int>());
    gm_.Subtype = static_cast<core::MyGameSubType>(j.at("subtype").get<int>());
    gm_.mode = static_cast<core::MyGameMode>(j.at("mode").get<int>());
    gm_.classicMode = j.at("classic").get<bool>();
    gm_.isSkillMode = j.at("skill").get<bool>();
    gm_.isLeague = j.at("league").get<bool>();
    gm_.league_id = j.at("leagueId").get<std::string>();
    gm_.payoutCoins = j.at("fee").get<core::Rupees>();
    gm_.firstplaceprize = j.at("firstPrize").get<core::Rupees>();
    gm_.secondplaceprize = j.at("secondPrize").get<core::Rupees>();
    gm_.nameMy = j.at("name").get<std::string>();
    gm_.roomOwner = j.at("owner").get<bool>();
    gm_.isPlayingWithComputer = j.at("computer").get<bool>();
    gm_.opponentsIDs = j.at("ids").get<std::vector<std::string>>();
    gm_.opponentsNames = j.at("names").get<std::vector<std::string>>();
    gm_.opponentsAvatarsIndex = j.at("avatars").get<std::vector<int>>();
    gm_.firstPlayerInGame = j.at("firstSeat").get<int>();
    gm_.playerTime = j.at("playerTime").get<double>();
    gm_.totalTurnCount = j.at("turns").get<int>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

}  // namespace match::net
