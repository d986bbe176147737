// Settings of a service: a JSON object read from a file, each key overridable from the
// environment as LUDOBRISK_<KEY> (upper case), which is where deployments put secrets.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace svc {

class Settings {
 public:
  // Reads `path` (empty = no file). Returns nullopt and fills `error` when the file cannot be
  // read or is not a JSON object.
  static std::optional<Settings> Load(const std::string& path, std::string* error);
  static Settings FromJson(nlohmann::json values);

  std::string Text(const std::string& key, const std::string& fallback) const;
  int64_t Integer(const std::string& key, int64_t fallback) const;

 private:
  std::optional<std::string> FromEnvironment(const std::string& key) const;
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace svc
