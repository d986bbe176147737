// What the app's screens share besides the game state: the device's store, the
// backend, the address opener and the long-lived picture lists.
//
// The app owns every object named here for its whole run (tests own theirs), so
// a screen may keep a copy of this record; screens never free anything in it.
#pragma once

#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "platform/owner.h"

namespace platform {
class AddressOpener;
class PreferenceStore;
}  // namespace platform

namespace backend {
class BackendClient;
class SettlementOutbox;
}  // namespace backend

namespace core {

class GameManager;

struct ScreenServices {
  GameManager* gameState = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  backend::BackendClient* backend = nullptr;
  // Settlement requests of finished games; the home screen calls its Reconcile() when
  // it opens.
  backend::SettlementOutbox* settlementOutbox = nullptr;
  platform::AddressOpener* opener = nullptr;
  // The matchmaking controller's stock avatars, filled from the bots answer; null
  // while there is no matchmaking controller.
  std::vector<Image>* avatarSprites = nullptr;
  // Owner of work that must outlive a screen (bot pictures land in avatarSprites
  // after the splash is gone); it lives as long as avatarSprites.
  platform::OwnerRef appOwner;
  std::string installedVersion;  // this build's version text, e.g. "1.0"
  // Addresses the login scene opens (may be empty: the action is then inert).
  std::string supportChatUrl;
  std::string termsUrl;
  std::string privacyUrl;
};

}  // namespace core
