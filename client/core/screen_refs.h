// Non-owning references from the game state to screens, their elements and
// pictures.
//
// The game state outlives every screen, so it never holds a plain pointer to
// one: a screen registers itself (or an element) as a Registered<T> tied to
// its owner token, and once the screen is gone a reader gets nullptr instead
// of freed memory. The classes named here live in other folders; only their
// names are needed, so they are declared, not included.
#pragma once

#include <memory>

#include "platform/owner.h"

namespace ui {
class Node;
class Picture;
}  // namespace ui

namespace ludo {
class IMiniGame;
}  // namespace ludo

namespace match {
class IRoomController;
class ControlAvatars;
class ConnectionLostController;
}  // namespace match

namespace home {
class InitMenuScript;
}  // namespace home

namespace core {

template <typename T>
using Ref = platform::Registered<T>;

// A screen element (panel, button, text, dialog) registered by its screen.
// A node carries its own owner token, so `ScreenObject(node, node->Ref())`
// clears itself when the node is destroyed with its scene.
using ScreenObject = Ref<ui::Node>;

// A picture; shared because one picture is shown in several places at once.
using Image = std::shared_ptr<ui::Picture>;

}  // namespace core
