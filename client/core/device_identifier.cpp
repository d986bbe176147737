/*
 * Returns the stored id if its format is right; otherwise draws a new one, stores it and returns
 * it.
 */
#include "core/device_identifier.h"

#include <random>

#include "core/pref_keys.h"
#include "platform/preference_store.h"

namespace core {
namespace {

bool LooksLikeId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string DeviceIdentifier(platform::PreferenceStore& prefs) {
  std::string id = prefs.GetString(pref_keys::kDeviceToken);
  if (LooksLikeId(id)) return id;
  std::random_device os;  // the OS's random source (getrandom on Linux)
  static constexpr char kHex[] = "0123456789abcdef";
  id.clear();
  for (int i = 0; i < 8; ++i) {
    const unsigned v = os();
    // Takes the low 16 bits, lowest digit first: 0x1a2b appends "b2a1". Eight draws give the 32
    // characters LooksLikeId requires.
    for (int k = 0; k < 4; ++k) id += kHex[(v >> (k * 4)) & 0xF];
  }
  prefs.SetString(pref_keys::kDeviceToken, id);
  return id;
}

}  // namespace core
