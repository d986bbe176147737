#include "api/seed_data.h"

#include <algorithm>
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
  if (!v.is_number_integer())
    throw std::runtime_error(std::string(what) + " is not a whole number");
  return v.get<int64_t>();
}

}  // namespace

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
      SeedPrize prize{p.at("kind").get<std::string>(), p.at("id").get<std::string>(),
                      Whole(p.at("entry_fee"), "entry_fee"),
                      static_cast<int>(std::clamp<int64_t>(Whole(p.at("seats"), "seats"), 0, 5)),
                      Whole(p.at("first_prize"), "first_prize")};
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
      // One prize per kind and id: a second would silently replace the first.
      for (const SeedPrize& other : seed.fixed_prizes) {
        if (other.kind == prize.kind && other.id == prize.id)
          throw std::runtime_error("fixed prize " + prize.kind + " " + prize.id + " twice");
      }
      seed.fixed_prizes.push_back(std::move(prize));
    }
    for (const auto& l : json.value("leagues", nlohmann::json::array())) {
      std::string id = l.at("id").get<std::string>();
      if (id.empty() || id.size() > 64) throw std::runtime_error("a league id of 1 to 64 bytes");
      seed.leagues.push_back(std::move(id));
    }
    return seed;
  } catch (const std::exception& e) {
    *error = std::string("seed data: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace api
