/*
 * Turns the seed JSON into a SeedData, or refuses it as a whole with one message, so that no
 * half-filled result gets out. Load reads and parses the file and hands the JSON to FromJson,
 * which walks the sections in turn and passes leagues and tournaments to the helpers. Those
 * helpers report bad input by throwing; FromJson catches it, writes the text to *error and returns
 * nullopt, so error must point to a string. Fixed times are held as seconds since 1970 in UTC,
 * with ParseUtc and FormatUtc converting from and to text.
 */
#include "api/seed_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace api {

std::optional<SeedData> SeedData::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read seed file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The false turns exceptions off, so malformed text comes back as a discarded value. This call
  // is outside FromJson's try block, and a throw here would leave Load.
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) {
    *error = "seed file " + path + " is not JSON";
    return std::nullopt;
  }
  return FromJson(json, error);
}

namespace {

// Money and counts are whole numbers: 16.5 would otherwise be read as 16 without a word.
int64_t Whole(const nlohmann::json& v, const char* what) {
  // Goes by how the number is written: 16.0 is a float to the parser and is refused like 16.5, and
  // so is a quoted "16".
  if (!v.is_number_integer())
    throw std::runtime_error(std::string(what) + " is not a whole number");
  return v.get<int64_t>();
}

// Ids travel in room names and form fields: letters, digits, '-' and '_' only.
bool IsCompetitionId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // The cast is needed because isalnum is undefined for a negative char, which bytes above 0x7F
    // can be.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

// Besides fees it caps one pool prize. With at most 1000000 spots, fees times spots stay within
// 10^15, far inside int64_t.
constexpr int64_t kMaxFee = 1'000'000'000;

// Reads either "<name>_in", an offset, or "<name>_time", a fixed UTC time, and marks which one it
// was. The offset wins when both are there; with neither, at() throws. Offsets run from 0 to
// 3153600000 seconds, 100 years of 365 days.
SeedTime Time(const nlohmann::json& row, const std::string& name, const std::string& what) {
  if (row.contains(name + "_in")) {
    const int64_t in = Whole(row.at(name + "_in"), (what + " " + name + "_in").c_str());
    if (in < 0 || in > 100LL * 365 * 86400) throw std::runtime_error(what + ": " + name + "_in");
    return {true, in};
  }
  auto at = ParseUtc(row.at(name + "_time").get<std::string>());
  if (!at) throw std::runtime_error(what + ": " + name + "_time is not YYYY-MM-DD HH:MM:SS");
  return {false, *at};
}

// Which of two times comes first, for times of the same kind; mixed kinds are not compared.
bool Before(const SeedTime& a, const SeedTime& b) {
  // Strict for times of one kind: equal values are not before each other. Mixed kinds give true,
  // so a check written as !Before lets them through.
  return a.relative != b.relative || a.value < b.value;
}

// Throws on the first bad field. The id is checked first because every later message names the
// tournament by it.
SeedTournament Tournament(const nlohmann::json& t) {
  SeedTournament tour;
  tour.id = t.at("id").get<std::string>();
  if (!IsCompetitionId(tour.id)) throw std::runtime_error("a tournament id of 1 to 64 bytes");
  const std::string what = "tournament " + tour.id;
  // The title may be left out and is then the id.
  tour.title = t.value("title", tour.id);
  tour.entry_fee = Whole(t.at("entry_fee"), "entry_fee");
  const int64_t rounds = Whole(t.at("rounds"), "rounds");
  tour.prize1 = Whole(t.at("prize1"), "prize1");
  tour.prize2 = Whole(t.at("prize2"), "prize2");
  tour.prize3 = Whole(t.at("prize3"), "prize3");
  if (tour.entry_fee < 10 || tour.entry_fee > kMaxFee)
    throw std::runtime_error(what + ": a fee from 10 to 1000000000");
  // Checked while still 64 bits wide, so a huge value cannot wrap into the range when it is cast
  // to int.
  if (rounds < 1 || rounds > 10) throw std::runtime_error(what + ": rounds from 1 to 10");
  tour.rounds = static_cast<int>(rounds);
  // The chain also proves that no prize is negative. Equal prizes pass: 50, 50, 0 is in order,
  // while 50, 60, 0 is not.
  if (tour.prize3 < 0 || tour.prize2 < tour.prize3 || tour.prize1 < tour.prize2)
    throw std::runtime_error(what + ": prizes not in order");
  // Prizes may use up the fees of a full tournament exactly but not exceed them.
  if (tour.prize1 + tour.prize2 + tour.prize3 > tour.entry_fee * tour.places())
    throw std::runtime_error(what + ": prizes above its fees");
  tour.start = Time(t, "start", what);
  return tour;
}

// Expects an id that the caller has checked already; throws on the first bad field.
SeedLeague League(const nlohmann::json& l, const std::string& id) {
  SeedLeague league;
  league.id = id;
  const std::string what = "league " + id;
  league.title = l.value("title", id);
  const int64_t game = Whole(l.at("game"), "game");
  if (game != 1 && game != 2) throw std::runtime_error(what + ": game 1 (Ludo) or 2 (cricket)");
  league.game = static_cast<int>(game);
  league.entry_fee = Whole(l.at("entry_fee"), "entry_fee");
  league.total_spots = Whole(l.at("total_spots"), "total_spots");
  league.total_chances = Whole(l.at("total_chances"), "total_chances");
  league.prizepool = Whole(l.at("prizepool"), "prizepool");
  if (league.entry_fee < 10 || league.entry_fee > kMaxFee)
    throw std::runtime_error(what + ": a fee from 10 to 1000000000");
  if (league.total_spots < 1 || league.total_spots > 1'000'000)
    throw std::runtime_error(what + ": total_spots from 1 to 1000000");
  if (league.total_chances < 1 || league.total_chances > 1000)
    throw std::runtime_error(what + ": total_chances from 1 to 1000");
  // Comes after the limits on fee and spots, which keep this product from overflowing.
  if (league.prizepool < 0 || league.prizepool > league.entry_fee * league.total_spots)
    throw std::runtime_error(what + ": prizepool above its fees");
  league.start = Time(l, "start", what);
  league.end = Time(l, "end", what);
  league.result = Time(l, "result", what);
  // The end must lie after the start, but the result may fall on the very moment of the end. A
  // pair of different kinds is not compared.
  if (!Before(league.start, league.end) ||
      (league.end.relative == league.result.relative && league.result.value < league.end.value))
    throw std::runtime_error(what + ": not start < end <= result");
  // The lowest rank the next pool entry may start at, which rules out overlaps and wrong order but
  // allows gaps. For rank 1 at 500 and ranks 2 to 3 at 200 each, next goes 1, 2, 4 and sum goes 0,
  // 500, 900, so the prizepool must be 900.
  int64_t next = 1;
  int64_t sum = 0;
  for (const auto& r : l.at("pool")) {
    SeedLeagueRank rank{Whole(r.at("rank_from"), "rank_from"), Whole(r.at("rank_to"), "rank_to"),
                        Whole(r.at("prize_amount"), "prize_amount")};
    if (rank.rank_from < next || rank.rank_to < rank.rank_from ||
        rank.rank_to > league.total_spots || rank.prize_amount < 0 || rank.prize_amount > kMaxFee)
      throw std::runtime_error(what + ": pool ranks not ascending within the spots");
    next = rank.rank_to + 1;
    sum += (rank.rank_to - rank.rank_from + 1) * rank.prize_amount;
    league.pool.push_back(rank);
  }
  // An empty pool is therefore accepted only with a prizepool of 0.
  if (sum != league.prizepool) throw std::runtime_error(what + ": pool unlike its prizepool");
  return league;
}

}  // namespace

// Accepts exactly "YYYY-MM-DD HH:MM:SS". A result of 6 means that all numbers were read and
// nothing followed them; a seventh conversion into tail would mean extra text. Because %d also
// takes a sign, negative parts are refused below.
std::optional<int64_t> ParseUtc(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  char tail = 0;
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
    return std::nullopt;
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
      se > 59 || h < 0 || mi < 0 || se < 0)
    return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  const int yy = y - (mo <= 2);
  // Years are counted from March, so a leap day falls at the end of its year, and are grouped in
  // eras of 400 years, 146097 days each. For 2000-03-01, era is 5 and yoe, doy and doe are 0,
  // giving 730485 - 719468 = 11017 days. For 1970-01-01, yy is 1969, doe is 135080 and the result
  // is 584388 + 135080 - 719468 = 0.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468;
  return days * 86400 + h * 3600 + mi * 60 + se;
}

std::string FormatUtc(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r fills the caller's tm, so threads do not share a static buffer, and it applies no
  // local time zone.
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
  return out;
}

// Keys read with at() are required and throw when absent; those read with value() fall back to a
// default but still throw on a wrong type.
std::optional<SeedData> SeedData::FromJson(const nlohmann::json& json, std::string* error) {
  try {
    SeedData seed;
    for (const auto& b : json.at("bots")) {
      seed.bots.push_back({b.at("username").get<std::string>(), b.at("playerid").get<std::string>(),
                           b.at("photo").get<std::string>()});
    }
    for (const auto& b : json.at("banners")) {
      seed.banners.push_back(
          {b.at("url").get<std::string>(), b.value("target_url", std::string())});
    }
    for (const auto& fee : json.at("stakes")) {
      // A table charges at most a billion rupees a seat; its prize is worked out from that.
      const int64_t stake = Whole(fee, "a stake");
      if (stake <= 0 || stake > 1'000'000'000)
        throw std::runtime_error("a stake is not from 1 to 1000000000");
      seed.stakes.push_back(stake);
    }
    seed.gameconfig = json.value("gameconfig", nlohmann::json::object());
    if (!seed.gameconfig.is_object()) throw std::runtime_error("gameconfig is not an object");
    seed.app_version = json.at("app_version").get<std::string>();
    seed.website_url = json.at("website_url").get<std::string>();
    const nlohmann::json pages = json.value("pages", nlohmann::json::object());
    if (!pages.is_object()) throw std::runtime_error("pages is not an object");
    seed.pages.terms = pages.value("terms", std::string());
    seed.pages.privacy = pages.value("privacy", std::string());
    seed.pages.contact = pages.value("contact", std::string());
    for (const auto& p : json.value("fixed_prizes", nlohmann::json::array())) {
      // Seats are clamped to 0 to 5 before the cast to int: 4294967298 would otherwise wrap to 2,
      // but becomes 5. Both ends of the clamp lie outside the accepted 2 to 4 and are refused
      // below.
      SeedPrize prize{p.at("kind").get<std::string>(), p.at("id").get<std::string>(),
                      Whole(p.at("entry_fee"), "entry_fee"),
                      static_cast<int>(std::clamp<int64_t>(Whole(p.at("seats"), "seats"), 0, 5)),
                      Whole(p.at("first_prize"), "first_prize")};
      prize.second_prize = Whole(p.value("second_prize", nlohmann::json(0)), "second_prize");
      if (prize.kind != "contest" && prize.kind != "challenge")
        throw std::runtime_error("fixed prize of kind " + prize.kind);
      if (prize.id.empty() || prize.entry_fee <= 0 || prize.seats < 2 || prize.seats > 4 ||
          prize.first_prize < 0)
        throw std::runtime_error("fixed prize " + prize.kind + " " + prize.id + " is not whole");
      prize.game = p.value("game", std::string("ludo"));
      if (prize.game != "ludo" && prize.game != "cricket")
        throw std::runtime_error("fixed prize " + prize.kind + " " + prize.id + " of game " +
                                 prize.game);
      if (prize.game == "cricket" && (prize.kind != "contest" || prize.seats != 2))
        throw std::runtime_error("cricket prize " + prize.id + " is not a two-seat contest");
      // A challenge's prize is written when a player creates it, under the challenge's id.
      if (prize.kind == "challenge")
        throw std::runtime_error("fixed prize of a challenge " + prize.id +
                                 ": challenges are made by players");
      if (prize.entry_fee < 10 || prize.entry_fee > 1'000'000'000)
        throw std::runtime_error("contest " + prize.id + ": a fee from 10 to 1000000000");
      if (prize.second_prize < 0 || (prize.game == "cricket" && prize.second_prize != 0))
        throw std::runtime_error("contest " + prize.id + ": a second prize it cannot pay");
      // The fee is at most 1000000000 and the seats at most 4, so the product fits easily. At a
      // fee of 100 with 2 seats, prizes of 150 and 50 pass and 150 and 51 do not.
      if (prize.first_prize + prize.second_prize > prize.entry_fee * prize.seats)
        throw std::runtime_error("contest " + prize.id + ": prizes above its fees");
      // One prize per kind and id: a second would silently replace the first.
      for (const SeedPrize& other : seed.fixed_prizes) {
        if (other.kind == prize.kind && other.id == prize.id)
          throw std::runtime_error("fixed prize " + prize.kind + " " + prize.id + " twice");
      }
      seed.fixed_prizes.push_back(std::move(prize));
    }
    for (const auto& l : json.value("leagues", nlohmann::json::array())) {
      std::string id = l.at("id").get<std::string>();
      if (!IsCompetitionId(id)) throw std::runtime_error("a league id of 1 to 64 bytes");
      if (std::find(seed.leagues.begin(), seed.leagues.end(), id) != seed.leagues.end())
        throw std::runtime_error("league " + id + " twice");
      // Every league is listed by id, but only one with an entry_fee is read and checked in full
      // by League.
      seed.leagues.push_back(id);
      if (l.contains("entry_fee")) seed.entry_leagues.push_back(League(l, id));
    }
    for (const auto& t : json.value("tournaments", nlohmann::json::array())) {
      SeedTournament tour = Tournament(t);
      for (const SeedTournament& other : seed.tournaments) {
        if (other.id == tour.id) throw std::runtime_error("tournament " + tour.id + " twice");
      }
      seed.tournaments.push_back(std::move(tour));
    }
    // Reached only when every section passed; *error is left untouched.
    return seed;
  } catch (const std::exception& e) {
    *error = std::string("seed data: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace api
