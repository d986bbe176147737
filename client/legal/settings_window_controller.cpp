/*
 * Keeps the settings switches in step with the stored preferences. Open loads each switch and
 * attaches its handler, and Changed stores a flip and passes it on to the switches sharing that
 * key.
 */
#include "legal/settings_window_controller.h"

#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace legal {

SettingsWindowController::SettingsWindowController(ui::Node& window,
                                                   platform::PreferenceStore& prefs,
                                                   std::function<void(float)> setVolume)
    : window_(window), prefs_(prefs), setVolume_(std::move(setVolume)) {}

void SettingsWindowController::Open() {
  for (const Switch& s : kSwitches) {
    ui::Node* n = window_.FindNode(s.node);
    if (n == nullptr) continue;
    // The stored value is inverted: 1 means off, so a key never written reads as 0 and shows on.
    n->on = prefs_.GetInt(s.key, 0) != 1;
    const std::string_view key = s.key;
    n->on_change = [this, key](bool on) { Changed(key, on); };  // replaces earlier handlers
  }
}

void SettingsWindowController::Changed(std::string_view key, bool on) {
  prefs_.SetInt(key, on ? 0 : 1);
  // Switches that share the key show the same state.
  for (const Switch& s : kSwitches) {
    if (s.key != key) continue;
    if (ui::Node* n = window_.FindNode(s.node)) n->on = on;
  }
  // Only the sound key touches the volume, and an empty setVolume_ is allowed.
  if (key == core::StaticStrings::SoundsKey && setVolume_) setVolume_(on ? 1.0f : 0.0f);
}

}  // namespace legal
