// The connection-lost and reconnect windows, drawn over every scene.
//
// While the room connection is being opened again the reconnect window shows;
// when it is still down after `lostAfter` on the loop clock the connection-lost
// window replaces it (the client keeps trying meanwhile, and "Try again" asks at
// once). A connection that is back closes both.
#pragma once

#include <functional>
#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ui {
class Node;
class UiRuntime;
}  // namespace ui

namespace match {

class ConnectionLostController {
 public:
  struct Options {
    std::function<void()> retry;     // "Try again"
    std::function<void()> closeApp;  // "Close app"
    platform::Duration lostAfter = platform::Seconds(10);
  };
  ConnectionLostController(ui::UiRuntime& ui, Options options);

  // The room connection's state, as the room controller reports it.
  void Reconnecting(const std::string& why);
  void Lost(const std::string& why);
  void Up();

  void showDialog();
  bool Shown() const;
  bool ReconnectShown() const;
  platform::OwnerRef Ref() const { return life_.Ref(); }

 private:
  ui::Node& Window(const std::string& name, const std::string& title, const std::string& text);

  ui::UiRuntime& ui_;
  Options options_;
  ui::Node* lost_ = nullptr;
  ui::Node* reconnect_ = nullptr;
  platform::TimerId lostTimer_ = 0;
  platform::Owner life_;
};

}  // namespace match
