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
};

struct SeedData {
  std::vector<SeedBot> bots;
  std::vector<SeedBanner> banners;
  std::vector<int64_t> stakes;  // the entry fees offered at random tables
  nlohmann::json gameconfig;    // members sent as "gameconfig", texts as the client reads them
  std::string app_version;      // e.g. "1.10"
  std::string website_url;      // download page, http or https
  SeedPages pages;              // "pages": "terms", "privacy", "contact" (each may be missing)
  std::vector<SeedPrize> fixed_prizes;  // "fixed_prizes" (may be missing)
  std::vector<std::string> leagues;     // "leagues": [{"id": ...}], the only ids a league
                                        // session may name (may be missing: none)

  // Nullopt with `error` filled when the file is missing, not JSON, or a member has the
  // wrong type.
  static std::optional<SeedData> Load(const std::string& path, std::string* error);
  static std::optional<SeedData> FromJson(const nlohmann::json& json, std::string* error);
};

}  // namespace api
