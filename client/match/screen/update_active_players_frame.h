// The counter of players online on the match-players screen: 0.2 s after it opens and
// then every 0.2 s its text reads "Online : " and the number of players the room
// service last reported connected to the app. The figure comes from a reader (the room
// controller keeps it and asks the service for a fresh one now and then), so the
// counter itself sends nothing; before the first figure the text stays as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ui {
class Node;
}  // namespace ui

namespace match {

class UpdateActivePlayersFrame {
 public:
  using Figure = std::function<std::optional<std::uint32_t>()>;
  static constexpr platform::Duration kEvery = platform::Seconds(0.2);

  // `text` is the counter's own text element, alive while `textLife` is; the counter
  // stops with it or with this object.
  UpdateActivePlayersFrame(platform::MainLoop& loop, ui::Node& text, platform::OwnerRef textLife,
                           Figure figure);
  UpdateActivePlayersFrame(const UpdateActivePlayersFrame&) = delete;
  UpdateActivePlayersFrame& operator=(const UpdateActivePlayersFrame&) = delete;

 private:
  void Update();

  platform::MainLoop& loop_;
  ui::Node* text_;
  platform::OwnerRef textLife_;
  Figure figure_;
  platform::TimerId timer_ = 0;
  platform::Owner life_;
};

}  // namespace match
