// What every wallet screen is given: the app's shared services, the loop, and a way
// to have the player's details loaded again (the home screen's own load, so the
// balance, the bank on file and the mode are stored in one place).
#pragma once

#include <functional>

#include "start/screen_services.h"

namespace platform {
class MainLoop;
}

namespace wallet {

struct WalletContext {
  start::ScreenServices services;
  platform::MainLoop* loop = nullptr;
  std::function<void()> reloadDetails;  // may be empty: nothing is reloaded
};

}  // namespace wallet
