// Devices with a room controller each (game state, preference store, connection)
// against the real room service, and the pump that runs them on a virtual clock: it
// jumps to the next timer only while no frame is on its way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/net/play_fab_manager.h"
#include "net_rig.h"

namespace play_fab_test {

using match::net::PlayFabManager;
using net_test::RoomsProcess;

class RecordingView final : public match::MatchPlayersView {
 public:
  void Reset(bool) override { calls.push_back("reset"); }
  void SetBackButton(bool on) override { back = on; }
  void ShowSeat(int slot) override { seats.push_back(slot); }
  void SetStatus(const std::string& text) override { status = text; }
  void PlayerDisconnected() override { calls.push_back("disconnected"); }
  void ShowJoinFailed(const std::string& text) override { failed = text; }
  void UpdateRoomID(const std::string& c) override { code = c; }
  void SetStartUsable(bool u) override { startUsable = u; }

  std::vector<std::string> calls;
  std::vector<int> seats;
  std::string status, failed, code;
  // Each flag starts at the opposite of what the tests wait for, so a back of false or a
  // startUsable of true proves the controller made the call.
  bool back = true, startUsable = false;
  platform::Owner life;
};

// The callbacks built in the constructor capture this, so a device must stay at one address; the
// fixture therefore holds each by unique_ptr.
struct Device {
  Device(platform::IoPump& pump, const std::string& url, const std::string& id,
         const std::string& name, PlayFabManager::Options extra)
      : prefs(":memory:") {
    prefs.SetString(core::pref_keys::kPID, id);
    prefs.SetString(core::pref_keys::kN, name);
    prefs.SetString(core::pref_keys::kSessionToken, "token-" + id);
    // From here the rig's own values replace whatever the caller put in these four options; the
    // other options pass through. The identity is read from the store at each call, so a test can
    // change the player or token after construction.
    extra.url = url;
    extra.identity = [this] { return match::net::IdentityFromPrefs(prefs); };
    extra.loadScene = [this](const std::string& scene) { loaded.push_back(scene); };
    extra.prefs = &prefs;
    manager = std::make_unique<PlayFabManager>(pump, gm, std::move(extra));
    manager->SetView(platform::Registered<match::MatchPlayersView>(&view, view.life.Ref()));
  }
  void Choose(core::MyGameType type, core::Rupees stake) {
    gm.type = type;
    gm.payoutCoins = stake;
    gm.classicMode = true;
    manager->MatchPlayer(true);
    manager->JoinRoomAndStartGame();
  }
  platform::PreferenceStore prefs;
  core::GameManager gm;
  RecordingView view;
  std::vector<std::string> loaded;
  // Declared last so that it is destroyed first, while the store, game state and view it points to
  // still exist.
  std::unique_ptr<PlayFabManager> manager;
};

class PlayFabManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RoomsArgs is virtual, so it is called here and not in a constructor, where a derived
    // fixture's override would not yet apply.
    rooms_ = std::make_unique<RoomsProcess>(RoomsArgs());
    ASSERT_FALSE(rooms_->Url().empty()) << "the room service did not start";
    pump_ = std::make_unique<platform::IoPump>(loop_);
  }
  void TearDown() override {
    // The managers were built on the pump, so they go before it.
    devices_.clear();
    pump_.reset();
  }

  Device& Add(const std::string& id, const std::string& name,
              PlayFabManager::Options options = {}) {
    // A seed of 1 counts as not chosen: the first device gets 11, the second 12, so their draws
    // differ. An explicit seed such as 77 is kept, which lets a test force equal room codes.
    if (options.seed == 1) options.seed = devices_.size() + 11;
    devices_.push_back(std::make_unique<Device>(*pump_, rooms_->Url(), id, name, options));
    Device& d = *devices_.back();
    d.manager->Connect();
    EXPECT_TRUE(Run([&] { return d.manager->IsInLobby(); }));
    return d;
  }

  bool Settled() const {
    // A test may reset a device's manager to play an app that quit; such a device holds nothing
    // up.
    for (const auto& d : devices_)
      if (d->manager && !d->manager->Client().Settled()) return false;
    return true;
  }

  // Pumps until `done`; while every client is settled and the sockets stay quiet,
  // the loop clock jumps to its next timer, at most up to `limit` of game time.
  bool Run(const std::function<bool()>& done, double limit = 60) {
    const platform::TimePoint end = loop_.Now() + platform::Seconds(limit);
    // A real-time cap beside the virtual one: while a client never settles the virtual clock never
    // jumps, and only this ends the loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int quiet = 0;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      pump_->WaitForActivity(2);
      loop_.RunFrame(platform::Duration(0));
      quiet = Settled() ? quiet + 1 : 0;
      // Ten settled rounds in a row are needed before a jump; one unsettled round starts the count
      // again.
      if (quiet < 10) continue;
      quiet = 0;
      platform::TimePoint next{};
      if (!loop_.NextDue(&next) || next > end) {
        if (loop_.Now() >= end) return done();
        // With a limit of 2 and the next timer at 5, the clock stops at 2, and after ten more
        // quiet rounds the result is done(). A condition that is always false thus just lets that
        // much game time pass.
        next = end;
      }
      if (next > loop_.Now()) loop_.AdvanceTo(next);
    }
    return true;
  }

  // More arguments for the room service (a backend, say).
  virtual std::vector<std::string> RoomsArgs() const { return {}; }

  std::unique_ptr<RoomsProcess> rooms_;
  platform::MainLoop loop_;
  std::unique_ptr<platform::IoPump> pump_;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace play_fab_test
