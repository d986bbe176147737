/*
 * Looks a key up in the environment first, then in the loaded JSON object, and falls back to the
 * caller's default. The environment is read on each lookup, while the file is read once in Load.
 * Text and Integer share this order but differ in how they treat a value of the wrong type.
 */
#include "common/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace svc {

std::optional<Settings> Settings::Load(const std::string& path, std::string* error) {
  Settings settings;
  if (path.empty()) return settings;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read settings file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad JSON comes back as a discarded value, which the next check turns into
  // an error.
  auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    *error = "settings file " + path + " is not a JSON object";
    return std::nullopt;
  }
  settings.values_ = std::move(parsed);
  return settings;
}

Settings Settings::FromJson(nlohmann::json values) {
  Settings settings;
  if (values.is_object()) settings.values_ = std::move(values);
  return settings;
}

std::optional<std::string> Settings::FromEnvironment(const std::string& key) const {
  std::string name = "LUDOBRISK_";
  for (char c : key) name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string Settings::Text(const std::string& key, const std::string& fallback) const {
  if (auto env = FromEnvironment(key)) return *env;
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  // A value that is not a string is given as its JSON text, so 8080 becomes "8080" and true
  // becomes "true".
  return it->dump();
}

int64_t Settings::Integer(const std::string& key, int64_t fallback) const {
  std::string text;
  if (auto env = FromEnvironment(key)) {
    text = *env;
  } else {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (!it->is_string()) return fallback;
    text = it->get<std::string>();
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "5000" gives 5000, while "5s", "" and "+5" give the
  // fallback. A malformed environment value therefore also hides the file's value.
  if (ec != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

}  // namespace svc
