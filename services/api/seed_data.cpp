#include "api/seed_data.h"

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
    for (const auto& fee : json.at("stakes")) seed.stakes.push_back(fee.get<int64_t>());
    seed.gameconfig = json.value("gameconfig", nlohmann::json::object());
    if (!seed.gameconfig.is_object()) throw std::runtime_error("gameconfig is not an object");
    seed.app_version = json.at("app_version").get<std::string>();
    seed.website_url = json.at("website_url").get<std::string>();
    const nlohmann::json pages = json.value("pages", nlohmann::json::object());
    if (!pages.is_object()) throw std::runtime_error("pages is not an object");
    seed.pages.terms = pages.value("terms", std::string());
    seed.pages.privacy = pages.value("privacy", std::string());
    seed.pages.contact = pages.value("contact", std::string());
    return seed;
  } catch (const std::exception& e) {
    *error = std::string("seed data: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace api
