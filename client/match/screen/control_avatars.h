// The match-players screen: the own seat, one place per opponent slot (waiting,
// then the opponent's picture and name), the status line with its countdowns, the
// private room's code with its share and start controls, the join-failed window and
// the notice that an opponent cannot play now.
//
// It lives as long as the app (the room controller tells it what to show at any
// time) and draws into the menu scene's match canvas each time that scene is open;
// while no menu scene is open, what it is told only updates the game state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/screen_refs.h"
#include "match/match_players_view.h"
#include "match/screen/update_active_players_frame.h"
#include "platform/owner.h"

namespace core {
class GameManager;
}
namespace platform {
class Clipboard;
}
namespace ui {
class Node;
class UiRuntime;
}  // namespace ui

namespace match {

class ControlAvatars final : public MatchPlayersView {
 public:
  struct Options {
    core::GameManager* gm = nullptr;
    platform::Clipboard* clipboard = nullptr;  // the share sheet's stand-in on the desktop
    std::string gameName = "Ludo Brisk";       // the preference "GameName"
    std::string shareLink;                     // the download page
    bool fourPlayerEnabled = true;
    std::function<std::string()> myName;  // when the game state has no name yet
    // The players online as the room service last reported them (the counter's figure).
    UpdateActivePlayersFrame::Figure playersOnline;
  };
  ControlAvatars(ui::UiRuntime& ui, Options options);

  // MatchPlayersView.
  void Reset(bool showBack) override;
  void SetBackButton(bool active) override;
  void ShowSeat(int slot) override;
  void SetStatus(const std::string& text) override;
  void PlayerDisconnected() override;
  void ShowJoinFailed(const std::string& text) override;
  void ShowGaveUp(const std::string& text) override;
  void UpdateRoomID(const std::string& code) override;
  void SetStartUsable(bool usable) override;

  // The share text of the shown code (also copied and logged).
  std::string ShareCode();
  platform::OwnerRef Ref() const { return life_.Ref(); }

 private:
  ui::Node* Panel();
  ui::Node* Find(const std::string& name);
  void Build(ui::Node& canvas);
  void SetText(const std::string& name, const std::string& text);
  void Show(const std::string& name, bool shown);
  // "Players : N", N the seats shown (the own one and every filled opponent place).
  void ShowSeatCount();
  // A player's own picture as its seat shows it (round); a stock picture as it is.
  core::Image Seated(const core::Image& picture);
  // One opponent place in the middle (two seats) or three side by side.
  void LayOutSlots(bool four);

  ui::UiRuntime& ui_;
  Options options_;
  ui::Node* panel_ = nullptr;
  platform::OwnerRef panelLife_;
  bool backToMenu_ = false;  // the failure window's OK closes the match screen too
  std::unique_ptr<UpdateActivePlayersFrame> playersOnline_;
  // Round copies of the pictures shown, by the picture's id (a few players a table).
  std::map<std::uint64_t, core::Image> seated_;
  platform::Owner life_;
};

}  // namespace match
