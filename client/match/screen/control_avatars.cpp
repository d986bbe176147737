/*
 * Draws the match-players card on the menu's canvas: the player's own picture, up to three
 * opponent slots, the private-room controls and the join-failed window. Panel builds the nodes
 * when first needed and again once they are gone. The other methods look nodes up by name and skip
 * missing ones, so a name changed in Build must change in its lookups too. Reset returns the card
 * to waiting for a new table, then ShowSeat fills one slot at a time from the game state's
 * opponent lists. Taps on start, cancel and back go to the registered room controller.
 */
#include "match/screen/control_avatars.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/money.h"
#include "match/room_controller.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/picture_file.h"
#include "platform/ui/ui_runtime.h"

namespace match {
namespace {

constexpr ui::Color kInk{20, 33, 61, 255};
constexpr ui::Color kMuted{69, 82, 107, 255};
constexpr ui::Color kCard{255, 255, 255, 255};
constexpr ui::Color kWaiting{201, 214, 234, 255};
constexpr ui::Color kGold{224, 165, 38, 255};
constexpr ui::Color kAlert{176, 42, 55, 255};
// Tints of the built-in stock picture, by avatar number.
constexpr ui::Color kStockTints[] = {{255, 196, 120, 255}, {140, 200, 255, 255},
                                     {170, 230, 160, 255}, {240, 160, 200, 255},
                                     {200, 180, 255, 255}, {255, 230, 140, 255}};

ui::Node& Add(ui::Node& parent, const std::string& name, ui::NodeType type, float x, float y,
              float w, float h) {
  ui::Node& n = parent.Add(name, type);
  n.position = {x, y};
  n.size = {w, h};
  return n;
}

ui::Node& Label(ui::Node& parent, const std::string& name, const std::string& text, float x,
                float y, float w, float h, float font, ui::Color colour, bool bold = false) {
  ui::Node& n = Add(parent, name, ui::NodeType::kText, x, y, w, h);
  n.text = text;
  n.color = colour;  // a text is drawn in its node's colour
  n.text_style.font_size = font;
  n.text_style.color = colour;
  n.text_style.bold = bold;
  n.text_style.align = ui::HAlign::kCenter;
  n.text_style.fit = true;
  return n;
}

ui::Node& Button(ui::Node& parent, const std::string& name, const std::string& text, float x,
                 float y, float w, float h, ui::Color fill) {
  ui::Node& n = Add(parent, name, ui::NodeType::kButton, x, y, w, h);
  n.text = text;
  n.color = fill;
  // Half the height rounds the ends fully: a 76 high button gets a radius of 38.
  n.corner_radius = h / 2;
  n.text_style.font_size = 28;
  n.text_style.bold = true;
  n.text_style.align = ui::HAlign::kCenter;
  n.text_style.color = kInk;
  return n;
}

}  // namespace

ControlAvatars::ControlAvatars(ui::UiRuntime& ui, Options options)
    : ui_(ui), options_(std::move(options)) {}

// Returns the live panel, building it when there is none, or null while the menu has no canvas.
// panel_ is a raw pointer that does not show whether its node still exists, so panelLife_ has to
// be asked before it is used.
ui::Node* ControlAvatars::Panel() {
  if (panel_ != nullptr && panelLife_.Alive()) return panel_;
  panel_ = nullptr;
  ui::Node* canvas = options_.gm->MatchPlayersCanvas.Get();
  if (canvas == nullptr) return nullptr;
  Build(*canvas);
  return panel_;
}

ui::Node* ControlAvatars::Find(const std::string& name) {
  // From the canvas: the join-failed window sits beside the panel.
  ui::Node* p = Panel();
  // The panel is added straight to the canvas, so its parent is the canvas and the search also
  // reaches the menu's own nodes, such as MatchStake.
  return p == nullptr ? nullptr : p->Parent()->FindNode(name);
}

void ControlAvatars::SetText(const std::string& name, const std::string& text) {
  if (ui::Node* n = Find(name)) n->text = text;
}

void ControlAvatars::Show(const std::string& name, bool shown) {
  if (ui::Node* n = Find(name)) n->visible = shown;
}

// Moves the menu's nodes out of the way, then adds the card and the join-failed window. It must
// run once per canvas: a second run would add every node again and wrap the back tap twice. Panel
// ensures this by calling it only without a live panel.
void ControlAvatars::Build(ui::Node& canvas) {
  // The menu's own card keeps its stake and back control, below ours.
  if (ui::Node* card = canvas.FindNode("MatchCard")) {
    // The new panel covers y 100 to 930, so this card sits below it from 950 to 1140, just above
    // the countdown at 1160.
    card->position = {60, 950};
    card->size = {600, 190};
    if (ui::Node* t = card->FindNode("MatchTitle")) t->visible = false;
    if (ui::Node* s = card->FindNode("MatchStake")) s->position = {20, 10};
    if (ui::Node* b = card->FindNode("MatchPlayersBack")) {
      b->position = {180, 90};
      // Going back leaves the room being filled.
      auto menuBack = b->on_tap;
      // menuBack is a copy, because this assignment replaces the handler it was read from. The
      // room is left first, then the menu does its own step.
      b->on_tap = [this, menuBack] {
        if (IRoomController* room = options_.gm->playfabManager.Get())
          room->CancelWaitingForPlayer();
        if (menuBack) menuBack();
      };
    }
  }
  // The menu's start countdown goes below both.
  if (ui::Node* root = canvas.Parent())
    if (ui::Node* timer = root->FindNode("botTimer")) timer->position.y = 1160;
  ui::Node& p = Add(canvas, "MatchPlayers", ui::NodeType::kPanel, 40, 100, 640, 830);
  p.color = kCard;
  p.corner_radius = 28;
  Label(p, "MPStatus", "Finding players...", 20, 24, 600, 60, 36, kInk, true);
  Label(p, "MPSeated", "Players : 1", 20, 78, 290, 30, 24, kInk, true);
  ui::Node& online = Label(p, "MPPlayersOnline", "", 330, 80, 290, 28, 22, kMuted);
  ui::Node& me = Add(p, "MPMe", ui::NodeType::kPicture, 245, 110, 150, 150);
  me.picture = ui_.Pictures().Find("avatar");
  Label(p, "MPMeName", "", 20, 268, 600, 44, 30, kInk, true).text_style.ellipsize = true;
  Label(p, "MPVs", "VS", 20, 320, 600, 50, 34, kGold, true);
  for (int i = 0; i < 3; ++i) {
    const std::string s = "MPSlot" + std::to_string(i);
    // The slots start at x 30, 230 and 430, each 180 wide; the last ends at 610, leaving the same
    // margin of 30 on both sides of the 640 wide panel.
    ui::Node& slot =
        Add(p, s, ui::NodeType::kPanel, 30.0f + 200.0f * static_cast<float>(i), 390, 180, 220);
    slot.color = {0, 0, 0, 0};
    ui::Node& wait = Add(slot, s + "Wait", ui::NodeType::kPanel, 20, 0, 140, 140);
    wait.shape = ui::Shape::kEllipse;
    wait.color = kWaiting;
    Label(wait, s + "Invite", "Invite", 0, 45, 140, 50, 26, kMuted);
    Label(slot, s + "Progress", "Waiting...", 0, 150, 180, 44, 26, kMuted);
    // Lies over the waiting circle and its text, so a slot shows either those or this node. Its
    // visible flag is also what ShowSeatCount counts.
    ui::Node& place = Add(slot, s + "Place", ui::NodeType::kPanel, 0, 0, 180, 220);
    place.color = {0, 0, 0, 0};
    place.visible = false;
    Add(place, s + "Pic", ui::NodeType::kPicture, 20, 0, 140, 140);
    // A name is cut to its slot, never shrunk or run into the next one.
    Label(place, s + "Name", "", 0, 150, 180, 44, 28, kInk, true).text_style.ellipsize = true;
  }
  // Occupies y 610 to 700, inside the room code's 600 to 730, so the two must not show together;
  // PlayerDisconnected hides the code first.
  Label(p, "MPCantPlay", "Your opponent cannot play now. Go back and choose a table again.", 20,
        610, 600, 90, 28, kAlert, true)
      .text_style.wrap = true;
  if (ui::Node* n = p.FindNode("MPCantPlay")) {
    n->text_style.fit = false;
    n->visible = false;
  }
  ui::Node& code = Add(p, "MPRoomCode", ui::NodeType::kPanel, 20, 600, 600, 130);
  code.color = {238, 242, 248, 255};
  code.corner_radius = 18;
  Label(code, "MPRoomCodeLabel", "Room code: ask your friends to enter it", 10, 6, 580, 36, 24,
        kMuted);
  Label(code, "RoomIDText", "Fetching...", 10, 44, 380, 76, 48, kInk, true);
  Button(code, "MPShare", "Share", 400, 50, 180, 64, kGold).on_tap = [this] { ShareCode(); };
  Button(p, "MPStart", "Start game", 40, 740, 270, 76, kGold).on_tap = [this] {
    if (IRoomController* room = options_.gm->playfabManager.Get()) room->StartPrivateGame();
  };
  Button(p, "MPCancel", "Cancel", 330, 740, 270, 76, kWaiting).on_tap = [this] {
    if (IRoomController* room = options_.gm->playfabManager.Get()) room->CancelWaitingForPlayer();
    if (ui::Node* c = options_.gm->MatchPlayersCanvas.Get()) c->visible = false;
  };
  // Added to the canvas and not to the panel, so that at 720 by 1280 it also covers the menu's
  // card below.
  ui::Node& failed = Add(canvas, "MPJoinFailed", ui::NodeType::kPanel, 0, 0, 720, 1280);
  failed.color = {0, 0, 0, 150};
  failed.order = 5;
  failed.visible = false;
  ui::Node& box = Add(failed, "MPJoinFailedCard", ui::NodeType::kPanel, 60, 480, 600, 320);
  box.color = kCard;
  box.corner_radius = 28;
  Label(box, "MPJoinFailedTitle", "Could not join", 20, 24, 560, 56, 34, kInk, true);
  ui::Node& msg = Label(box, "FailedToJoinRoomText", "", 20, 90, 560, 110, 28, kMuted);
  msg.text_style.fit = false;
  msg.text_style.wrap = true;
  Button(box, "MPJoinFailedOk", "OK", 180, 220, 240, 76, kWaiting).on_tap = [this] {
    Show("MPJoinFailed", false);
    // After a failed join the card stays open. Only ShowGaveUp sets this flag, and then OK closes
    // the whole canvas as well.
    if (!backToMenu_) return;
    backToMenu_ = false;
    if (ui::Node* c = options_.gm->MatchPlayersCanvas.Get()) c->visible = false;
  };
  panel_ = &p;
  panelLife_ = p.Ref();
  // Assigning a new frame drops the one made for an earlier panel's label.
  playersOnline_ = std::make_unique<UpdateActivePlayersFrame>(ui_.Loop(), online, online.Ref(),
                                                              options_.playersOnline);
}

// Puts every part of the card into its state before an opponent is seated, whatever the last table
// left showing. The game state must describe the new table already, since its type, seat count,
// stake and JoinedByID are read here once.
void ControlAvatars::Reset(bool showBack) {
  core::GameManager& gm = *options_.gm;
  if (Panel() == nullptr) return;
  if (ui::Node* me = Find("MPMe"); me != nullptr && gm.avatarMy) me->picture = Seated(gm.avatarMy);
  std::string name = gm.nameMy;
  // The name comes from the game state, then from the myName callback, and is "You" when both are
  // empty.
  if (name.empty() && options_.myName) name = options_.myName();
  SetText("MPMeName", name.empty() ? "You" : name);
  SetText("MPStatus", "Finding players...");
  const int seats = gm.requiredPlayers;
  // Without four-player tables enabled, a table of more than two seats is still laid out with a
  // single opponent slot.
  const bool four = seats > 2 && options_.fourPlayerEnabled;
  LayOutSlots(four);
  for (int i = 0; i < 3; ++i) {
    const std::string s = "MPSlot" + std::to_string(i);
    Show(s, i == 0 || four);
    Show(s + "Wait", true);
    Show(s + "Progress", true);
    Show(s + "Place", false);
  }
  // Must follow the loop, because the count is taken from the nodes just hidden; here it gives
  // "Players : 1".
  ShowSeatCount();
  // Someone who came in by a code is not the creator and gets neither the code nor the start
  // control, but can still cancel.
  const bool creator = gm.type == core::MyGameType::Private && !gm.JoinedByID;
  Show("MPRoomCode", creator);
  if (creator) SetText("RoomIDText", "Fetching...");
  Show("MPStart", creator);
  SetStartUsable(false);
  Show("MPCancel", gm.type == core::MyGameType::Private);
  Show("MPCantPlay", false);
  Show("MPJoinFailed", false);
  backToMenu_ = false;
  // ShowGaveUp changes this title to "No game", so it is put back for the next table.
  SetText("MPJoinFailedTitle", "Could not join");
  SetBackButton(showBack);
  if (ui::Node* canvas = gm.MatchPlayersCanvas.Get()) canvas->visible = true;
  // A room joined by its code has the stake its creator chose, known once inside.
  if (ui::Node* stake = Find("MatchStake")) {
    // PlayerDisconnected hides the stake, and this brings it back.
    stake->visible = true;
    stake->text = gm.type == core::MyGameType::Private && gm.JoinedByID
                      ? std::string("Private room")
                      : "Entry " + core::FormatRupees(gm.payoutCoins);
  }
}

void ControlAvatars::SetBackButton(bool active) {
  if (ui::Node* p = Panel())
    if (ui::Node* b = p->Parent()->FindNode("MatchPlayersBack")) b->visible = active;
}

// Turns one slot from waiting to seated. The opponent lists must be filled before the call, as
// nothing here updates the slot later. A slot outside 0 to 2 is ignored, and a repeated call
// refreshes the seat without counting it twice, though the sound plays again.
void ControlAvatars::ShowSeat(int slot) {
  core::GameManager& gm = *options_.gm;
  if (slot < 0 || slot > 2 || Panel() == nullptr) return;
  const auto i = static_cast<std::size_t>(slot);
  const std::string s = "MPSlot" + std::to_string(slot);
  ui_.Sound().Play("turn");
  Show(s + "Wait", false);
  Show(s + "Progress", false);
  Show(s + "Place", true);
  if (ui::Node* pic = Find(s + "Pic")) {
    if (i < gm.opponentsAvatars.size() && gm.opponentsAvatars[i]) {
      pic->picture = Seated(gm.opponentsAvatars[i]);
      // White removes the tint a stock picture may have left on this node.
      pic->color = {255, 255, 255, 255};
    } else {
      // The built-in stock picture, tinted by the seat's avatar number.
      pic->picture = ui_.Pictures().Find("avatar");
      // When the list is too short the slot number stands in, so slot 2 takes the third tint.
      const int nr = i < gm.opponentsAvatarsIndex.size() ? gm.opponentsAvatarsIndex[i] : slot;
      // The clamp keeps the index within the six tints: 9 takes the last and -1 the first. Its
      // upper bound must follow the length of kStockTints.
      pic->color = kStockTints[static_cast<std::size_t>(std::clamp(nr, 0, 5))];
    }
  }
  SetText(s + "Name", i < gm.opponentsNames.size() ? gm.opponentsNames[i] : "");
  ShowSeatCount();
}

// Gives the round form of a picture, made once per picture id and then taken from seated_. An
// empty picture, the built-in stock one and one that RoundAvatar returns nothing for come back
// unchanged.
core::Image ControlAvatars::Seated(const core::Image& picture) {
  if (!picture || picture == ui_.Pictures().Find("avatar")) return picture;
  if (auto it = seated_.find(picture->Id()); it != seated_.end()) return it->second;
  core::Image round = ui::RoundAvatar(*picture, 256);
  if (!round) return picture;
  // The whole cache is emptied at eight entries, which keeps it small without tracking use; a
  // picture needed again is simply rounded again.
  if (seated_.size() >= 8) seated_.clear();
  seated_.emplace(picture->Id(), round);
  return round;
}

void ControlAvatars::LayOutSlots(bool four) {
  // Two seats: the one opponent's place spans the card, so a long name has room.
  for (int i = 0; i < 3; ++i) {
    const std::string s = "MPSlot" + std::to_string(i);
    // With four seats picX is (180 - 140) / 2 = 20, the same as in Build; with two it is (580 -
    // 140) / 2 = 220, which centres the 140 wide picture.
    const float w = four ? 180.0f : 580.0f;
    const float picX = (w - 140.0f) / 2;
    if (ui::Node* slot = Find(s)) {
      slot->position.x = four ? 30.0f + 200.0f * static_cast<float>(i) : 30.0f;
      slot->size.x = w;
    }
    for (const char* part : {"Progress", "Place", "Name"})
      if (ui::Node* n = Find(s + part)) n->size.x = w;
    // The circle is placed within the slot and the picture within the Place node, which itself
    // starts at the slot's x 0, so one offset lines up both.
    for (const char* part : {"Wait", "Pic"})
      if (ui::Node* n = Find(s + part)) n->position.x = picX;
  }
}

void ControlAvatars::SetStatus(const std::string& text) { SetText("MPStatus", text); }

// Turns the open card into a dead end: the code, start control and stake go, the message appears,
// and the back control is shown so the player can leave. The next Reset undoes all of this.
void ControlAvatars::PlayerDisconnected() {
  platform::Log::Info("match: Player disconnected");
  ui_.Sound().Play("left");
  Show("MPRoomCode", false);
  Show("MPStart", false);
  Show("MPCantPlay", true);
  SetStatus("The table was not filled");
  if (ui::Node* p = Panel())
    if (ui::Node* stake = p->Parent()->FindNode("MatchStake")) stake->visible = false;
  SetBackButton(true);
}

// Reuses the join-failed window with another title. The flag lasts until OK is tapped or Reset
// runs.
void ControlAvatars::ShowGaveUp(const std::string& text) {
  ShowJoinFailed(text);
  SetText("MPJoinFailedTitle", "No game");
  backToMenu_ = true;
}

// Counts what the card shows, not the members of the room. A slot counts only if it and its Place
// node are both visible, so a four-seat table with slots 0 and 1 seated reads "Players : 3".
void ControlAvatars::ShowSeatCount() {
  int shown = 1;  // the own seat
  for (int i = 0; i < 3; ++i) {
    const std::string s = "MPSlot" + std::to_string(i);
    ui::Node* slot = Find(s);
    ui::Node* place = Find(s + "Place");
    if (slot != nullptr && slot->visible && place != nullptr && place->visible) ++shown;
  }
  SetText("MPSeated", "Players : " + std::to_string(shown));
}

void ControlAvatars::ShowJoinFailed(const std::string& text) {
  SetText("FailedToJoinRoomText", text);
  Show("MPJoinFailed", true);
  SetBackButton(true);
}

void ControlAvatars::UpdateRoomID(const std::string& code) {
  // The waiting text is displayed but never stored as the room's code.
  if (code != "Fetching...") options_.gm->privateRoomID = code;
  SetText("RoomIDText", code);
}

void ControlAvatars::SetStartUsable(bool usable) {
  if (ui::Node* b = Find("MPStart")) {
    b->interactable = usable;
    b->opacity = usable ? 1.0f : 0.45f;
  }
}

// Takes the code from the label, so what is shared is what the player sees, and returns the
// finished text.
std::string ControlAvatars::ShareCode() {
  ui::Node* code = Find("RoomIDText");
  const std::string text =
      PrivateRoomShareText(options_.gameName, code ? code->text : "", options_.shareLink);
  platform::Log::Info("match: share \"" + text + "\" (Share via)");
  if (options_.clipboard != nullptr) options_.clipboard->SetText(text);
  SetText("MPRoomCodeLabel", "Copied: paste it to your friends");
  return text;
}

}  // namespace match
