// The settings window: six switches, each stored under its key (1 = off,
// anything else = on), read when the window opens. Sounds and background music
// share one key and so one state: flipping either flips both, and the app's
// volume follows at once.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "core/static_strings.h"

namespace platform {
class PreferenceStore;
}
namespace ui {
class Node;
}

namespace legal {

class SettingsWindowController {
 public:
  struct Switch {
    std::string_view node;
    std::string_view key;
  };
  static constexpr std::array<Switch, 6> kSwitches = {{
      {"Sounds", core::StaticStrings::SoundsKey},
      {"BackgroundMusic", core::StaticStrings::MusicKey},
      {"Vibrations", core::StaticStrings::VibrationsKey},
      {"Notifications", core::StaticStrings::NotificationsKey},
      {"FriendsRequests", core::StaticStrings::FriendsRequestesKey},
      {"PrivateRoomRequests", core::StaticStrings::PrivateRoomKey},
  }};

  // `setVolume` gets 1 or 0 when the sound key changes.
  SettingsWindowController(ui::Node& window, platform::PreferenceStore& prefs,
                           std::function<void(float)> setVolume);
  // Reads the stored states into the switches and attaches one handler each.
  void Open();

 private:
  void Changed(std::string_view key, bool on);
  ui::Node& window_;
  platform::PreferenceStore& prefs_;
  std::function<void(float)> setVolume_;
};

}  // namespace legal
