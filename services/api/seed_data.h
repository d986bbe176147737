// What an operator edits by hand and the service reads once at start: the computer-played
// seats, the banners, the stakes and game settings, the current app version with its
// download address, the texts of the legal and contact pages, and the contests' and
// challenges' first prizes. A JSON file; the shipped default
// is services/api/seed.json.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace api {

struct SeedBot {
  std::string username;
  std::string playerid;
  std::string photo;
};

struct SeedBanner {
  std::string url;
  std::string target_url;
};

// The texts of the site's pages: the legal pages the app shows as text, and the same
// texts (and the contact page) as web pages for a browser.
struct SeedPages {
  std::string terms;
  std::string privacy;
  std::string contact;
};

// The first prize of a contest or challenge table (table `fixed_prizes`): what its game
// sessions pay the first place, never more than the pot less the commission.
struct SeedPrize {
  std::string kind;  // "contest" or "challenge"
  std::string id;    // the contest's or challenge's id, as the table's "tr"
  int64_t entry_fee = 0;
  int seats = 2;
  int64_t first_prize = 0;
  std::string game = "ludo";  // "ludo" or "cricket" (a head-to-head contest: kind "contest",
                              // two seats); only a session of this game may take the prize
  int64_t second_prize = 0;   // a Ludo contest's second place (0: none)
};

// A competition's time: a UTC instant, or seconds after the service first saw the row (fixed
// then, kept across restarts).
struct SeedTime {
  bool relative = false;
  int64_t value = 0;
  int64_t At(int64_t first_seen) const { return relative ? first_seen + value : value; }
};

// A knock-out Ludo tournament: 4 x 2^(rounds - 1) places, two-seat tables up to the last four,
// who play a four-seat final for the three prizes.
struct SeedTournament {
  std::string id;
  std::string title;
  int64_t entry_fee = 0;
  int rounds = 1;
  int64_t prize1 = 0, prize2 = 0, prize3 = 0;
  SeedTime start;
  int64_t places() const { return int64_t{4} << (rounds - 1); }
};

struct SeedLeagueRank {
  int64_t rank_from = 0, rank_to = 0, prize_amount = 0;
};

// A league with entries (a row that gives "entry_fee"); a row of only an id is a league whose
// sessions are merely allowed (no entries, no pool).
struct SeedLeague {
  std::string id;
  std::string title;
  int game = 2;  // 1 Ludo, 2 hand cricket
  int64_t entry_fee = 0;
  int64_t total_spots = 0;
  int64_t total_chances = 0;
  int64_t prizepool = 0;
  SeedTime start, end, result;
  std::vector<SeedLeagueRank> pool;
};

// "YYYY-MM-DD HH:MM:SS" in UTC, as the lists send times; nullopt for anything else.
std::optional<int64_t> ParseUtc(const std::string& text);
std::string FormatUtc(int64_t seconds);

struct SeedData {
  std::vector<SeedBot> bots;
  std::vector<SeedBanner> banners;
  std::vector<int64_t> stakes;  // the entry fees offered at random tables
  nlohmann::json gameconfig;    // members sent as "gameconfig", texts as the client reads them
  std::string app_version;      // e.g. "1.10"
  std::string website_url;      // download page, http or https
  SeedPages pages;              // "pages": "terms", "privacy", "contact" (each may be missing)
  std::vector<SeedPrize> fixed_prizes;      // "fixed_prizes" (may be missing)
  std::vector<std::string> leagues;         // "leagues": [{"id": ...}], the only ids a league
                                            // session may name (may be missing: none)
  std::vector<SeedLeague> entry_leagues;    // the rows of "leagues" with entries
  std::vector<SeedTournament> tournaments;  // "tournaments" (may be missing)

  // Nullopt with `error` filled when the file is missing, not JSON, or a member has the
  // wrong type.
  static std::optional<SeedData> Load(const std::string& path, std::string* error);
  static std::optional<SeedData> FromJson(const nlohmann::json& json, std::string* error);
};

}  // namespace api
