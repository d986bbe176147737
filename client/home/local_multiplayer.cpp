/*
 * Checks the names typed for a pass-and-play game, tracks how many people play and starts the game
 * scene. The constructor wires the taps, and Shown puts the panel back to no choice. SelectPlayers
 * then raises one flag and sets the count that LocalMultiplayer4 relies on to know which inputs to
 * read. The shared game state is reset and filled in PlayLocal, after the owner's and the other
 * names have passed.
 */
#include "home/local_multiplayer.h"

#include "core/game_manager.h"
#include "core/play_setup.h"
#include "home/init_menu_script.h"
#include "platform/log.h"
#include "platform/ui/node.h"

namespace home {

namespace {

constexpr std::size_t kMinName = 5;
constexpr std::size_t kMaxName = 20;

// Bytes of the form 10xxxxxx continue a UTF-8 character, so skipping them counts characters rather
// than bytes.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::optional<std::string> AcceptLocalName(std::string_view raw) {
  const std::size_t first = raw.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = raw.find_last_not_of(" \t\r\n");
  std::string_view name = raw.substr(first, last - first + 1);
  std::size_t chars = 0;
  std::size_t cut = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(name[i]))) continue;
    // This is the first byte of character 21, so cutting here never splits a character. With 25
    // ASCII letters the cut falls at byte 20.
    if (chars == kMaxName) {
      cut = i;
      break;
    }
    ++chars;
  }
  if (chars < kMinName) return std::nullopt;
  // The cut can leave a blank at the end that the trim above did not see: 19 letters, a blank and
  // more text come out as the 19 letters.
  std::string out(name.substr(0, cut));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

LocalMultiplayer::LocalMultiplayer(InitMenuScript& menu) : menu_(menu) {
  for (int choice = 1; choice <= 3; ++choice) {
    if (ui::Node* n = menu_.Find("LocalChoice" + std::to_string(choice))) {
      n->on_tap = [this, choice] { SelectPlayers(choice); };
    }
  }
  if (ui::Node* n = menu_.Find("LocalStart")) n->on_tap = [this] { LocalMultiplayer4(); };
  if (ui::Node* n = menu_.Find("LocalClose")) {
    n->on_tap = [this] { menu_.Show("LocalPanel", false); };
  }
}

void LocalMultiplayer::Shown() {
  menu_.SetText("MyOwn1", menu_.Services().gameState->nameMy);
  menu_.SetText("LocalPlayerName1", "Player 1");
  menu_.SetText("LocalPlayerName2", "Player 2");
  menu_.SetText("LocalPlayerName3", "Player 3");
  SelectPlayers(0);
}

// Choices 1, 2 and 3 stand for 2, 3 and 4 players. Any other value, such as the 0 from Shown,
// clears the flags and marks no choice but keeps the old count, so the flags and not the count
// tell whether a choice was made.
void LocalMultiplayer::SelectPlayers(int choice) {
  LocalT1isOn = LocalT2isOn = LocalT3isOn = false;
  switch (choice) {
    case 1:
      LocalT1isOn = true;
      NumberofLocalPlayer = 2;
      menu_.Show("LocalPlayerName2", false);
      menu_.Show("LocalPlayerName3", false);
      break;
    case 2:
      menu_.Show("LocalPlayerName2", true);
      menu_.Show("LocalPlayerName3", false);
      LocalT2isOn = true;
      NumberofLocalPlayer = 3;
      break;
    case 3:
      menu_.Show("LocalPlayerName3", true);
      menu_.Show("LocalPlayerName2", true);
      LocalT3isOn = true;
      NumberofLocalPlayer = 4;
      break;
    default:
      break;
  }
  for (int c = 1; c <= 3; ++c) {
    if (ui::Node* n = menu_.Find("LocalChoice" + std::to_string(c))) n->on = c == choice;
  }
}

bool LocalMultiplayer::LocalMultiplayer4() {
  if (!LocalT1isOn && !LocalT2isOn && !LocalT3isOn) return false;
  // A missing input node is treated like an unacceptable name, which stops the start.
  auto read = [this](const char* node) -> std::optional<std::string> {
    ui::Node* n = menu_.Find(node);
    return n != nullptr ? AcceptLocalName(n->text) : std::nullopt;
  };
  const std::optional<std::string> owner = read("MyOwn1");
  if (!owner) return false;
  // The inputs shown for the chosen count, in order.
  std::vector<std::string> names;
  // The owner is read separately. A count of 3 gives 2 others, so LocalPlayerName3, hidden for
  // that choice, is not read.
  const int others = NumberofLocalPlayer - 1;
  static constexpr const char* kInputs[] = {"LocalPlayerName1", "LocalPlayerName2",
                                            "LocalPlayerName3"};
  for (int i = 0; i < others; ++i) {
    const std::optional<std::string> name = read(kInputs[i]);
    if (!name) return false;
    names.push_back(*name);
  }
  PlayLocal(*owner, names);
  return true;
}

void LocalMultiplayer::PlayLocal(const std::string& owner, const std::vector<std::string>& names) {
  platform::Log::Info("Play Local Called");
  core::GameManager& gm = *menu_.Services().gameState;
  // Tested before the reset, so a further tap cannot wipe the data of a game whose scene has
  // started.
  if (gm.gameSceneStarted) return;
  gm.resetAllData();
  core::SetLocalPlayers(gm, owner, names);
  gm.opponentsAvatars.assign(gm.opponentsIDs.size(), gm.avatarMy);
  menu_.LoadGameScene(gm.GameScene);
}

}  // namespace home
