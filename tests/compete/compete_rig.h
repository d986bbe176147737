// One device with the competition panels, headless, against a loopback backend fed
// with JSON: a bare scene whose controller lays the panels over it, a room controller
// that records what it is asked, and the menu's hooks counted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compete/compete_panels.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "home/home_backend.h"
#include "match/room_controller.h"
#include "platform/ui/node.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_controller.h"
#include "platform/ui/ui_runtime.h"
#include "support/quiet_room_controller.h"
#include "support/screen_rig.h"

namespace compete {

// What the panels ask of the room controller.
struct FakeRoom : test_support::QuietRoomController {
  void MatchPlayer(bool) override { ++matchPlayer; }
  void JoinRoomAndStartGame() override { ++randomJoins; }
  // Clearing the name makes CurrentRoom() empty again, so a test can tell that a room made for a
  // challenge was given up.
  void CancelWaitingForPlayer() override {
    ++cancels;
    room.clear();
  }
  // The name is copied from roomOnCreate within the call, so CurrentRoom() gives it at once and no
  // later callback is needed.
  void CreateChallengeRoom() override {
    ++challengeCreates;
    room = roomOnCreate;
  }
  bool JoinChallengeRoom(const std::string& name) override {
    challengeJoins.push_back(name);
    return true;
  }
  // Folds the three arguments into one string that a test compares whole: "t77-r1-2", "77" and 2
  // are kept as "t77-r1-2|77|2".
  void JoinTournamentRoom(const std::string& name, const std::string& id, int seats) override {
    tournamentJoins.push_back(name + "|" + id + "|" + std::to_string(seats));
  }
  std::string CurrentRoom() const override { return room; }
  platform::OwnerRef Ref() const { return life.Ref(); }

  int matchPlayer = 0;
  int randomJoins = 0;
  int challengeCreates = 0;
  int cancels = 0;
  std::vector<std::string> challengeJoins;
  std::vector<std::string> tournamentJoins;
  std::string room;
  std::string roomOnCreate = "svc-room-1";
  // Backs Ref(), which the device hands out along with the pointer. Declared last, it is destroyed
  // before the fields the overrides write to.
  platform::Owner life;
};

// Builds the panels on opening and hands them out through a pointer to the device's own field, so
// tests reach them without going through the scene.
class CompeteScene : public ui::SceneController {
 public:
  CompeteScene(start::ScreenServices services, MenuHooks hooks, std::unique_ptr<CompetePanels>* out)
      : services_(std::move(services)), hooks_(std::move(hooks)), out_(out) {}
  void Open() override {
    CompeteContext ctx;
    ctx.services = services_;
    ctx.tasks = &Tasks();
    ctx.owner = Ref();
    ctx.hooks = hooks_;
    *out_ = CompetePanels::Attach(CurrentScene().Root(), LB_ASSET_DIR, Ui().Pictures(), ctx);
  }
  // Destroys the panels, so a reference a test took from them must not be used after the scene
  // closes.
  void Close() override { out_->reset(); }

 private:
  start::ScreenServices services_;
  MenuHooks hooks_;
  std::unique_ptr<CompetePanels>* out_;
};

// A signed-in player, 1001, with 500 coins. The constructor loads the scene, so the panels are
// there before a test's first line.
struct CompeteDevice : test_support::ScreenRig {
  explicit CompeteDevice(test_support::JsonBackend& b) : ScreenRig(b.BaseUrl()) {
    gameState.playfabManager = core::Ref<match::IRoomController>(&room, room.Ref());
    prefs.SetString(core::pref_keys::kPID, "1001");
    gameState.TotalCoins = 500;
    MenuHooks hooks;
    hooks.startTimer = [this] { ++timers; };
    hooks.showMatchPlayers = [this](core::Rupees fee) { matchFees.push_back(fee); };
    hooks.showLowBalance = [this] { ++lowBalance; };
    // The hooks are captured by copy because the local ends with the constructor; the counters
    // they raise are reached through this.
    driver.Scenes().Register(
        "Compete",
        [this, hooks] { return std::make_unique<CompeteScene>(services, hooks, &panels); }, false);
    EXPECT_TRUE(driver.LoadScene("Compete"));
  }
  // A node of one panel by name.
  ui::Node* In(CompeteScreen& s, const std::string& name) { return s.Find(name); }
  // The pointers belong to the holder, so fetch them again after a panel refills its list. An
  // unknown holder gives an empty vector.
  std::vector<ui::Node*> Rows(CompeteScreen& s, const std::string& holder) {
    std::vector<ui::Node*> out;
    if (ui::Node* h = s.Find(holder)) {
      for (const auto& c : h->Children()) out.push_back(c.get());
    }
    return out;
  }
  // Calls the handler directly and does not look at visibility. A failed assertion leaves only
  // this helper, and the test goes on.
  void Tap(ui::Node* n) {
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->on_tap);
    n->on_tap();
  }
  // Loop time passes while transfers are answered.
  void Wait(double seconds) {
    // The end is fixed in loop time and reached in steps of 0.05 s, so Wait(1) takes about twenty
    // frames, each giving transfers a chance first.
    const platform::TimePoint until = driver.Loop().Now() + platform::Seconds(seconds);
    while (driver.Loop().Now() < until) {
      http.WaitForActivity(2);
      driver.Loop().RunFrame(platform::Seconds(0.05));
    }
    PumpIdle();
  }

  FakeRoom room;
  std::unique_ptr<CompetePanels> panels;
  int timers = 0;
  int lowBalance = 0;
  std::vector<core::Rupees> matchFees;
};

}  // namespace compete
