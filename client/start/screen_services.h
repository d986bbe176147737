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
class Clipboard;
class PreferenceStore;
class Reachability;
}  // namespace platform

namespace backend {
class BackendClient;
class SettlementOutbox;
}  // namespace backend

namespace core {
class GameManager;
class StaticStrings;
}  // namespace core

namespace start {

struct ScreenServices {
  core::GameManager* gameState = nullptr;
  platform::PreferenceStore* prefs = nullptr;
  backend::BackendClient* backend = nullptr;
  // Settlement requests of finished games; the home screen calls its Reconcile() when
  // it opens.
  backend::SettlementOutbox* settlementOutbox = nullptr;
  platform::AddressOpener* opener = nullptr;
  // The matchmaking controller's stock avatars, filled from the bots answer; null
  // while there is no matchmaking controller.
  std::vector<core::Image>* avatarSprites = nullptr;
  // Owner of work that must outlive a screen (bot pictures land in avatarSprites
  // after the splash is gone); it lives as long as avatarSprites.
  platform::OwnerRef appOwner;
  std::string installedVersion;  // this build's version text, e.g. "1.0"
  // Addresses the login scene opens (may be empty: the action is then inert).
  std::string supportChatUrl;
  std::string termsUrl;
  std::string privacyUrl;

  // Home, menu and legal screens (null or empty where a test needs none).
  core::StaticStrings* strings = nullptr;          // null: StaticStrings::Instance()
  platform::Clipboard* clipboard = nullptr;        // null: copying is only logged
  platform::Reachability* reachability = nullptr;  // null: always reachable
  std::string appWebUrl;     // the app's site: share text, "contact-us" (ends in "/")
  std::string downloadUrl;   // the app's download page (the store link on the desktop)
  std::string whatsappLink;  // menu links; empty hides the control
  std::string facebookLink;
  std::string youtubeLink;
  std::string contactEmail;   // support mail address; empty hides the control
  std::string legalPlayerId;  // sent to the legal pages
  // Wallet (empty addresses leave the deposit inert).
  std::string paymentUrl;         // the payment web site (ends in "/")
  std::string successUrl;         // the success address a hosting browser reports
  long long maxDeposit = 100000;  // largest deposit the app starts, whole rupees
  std::string linkScriptUrl;      // the contact links' web script; empty: not polled
};

}  // namespace start
