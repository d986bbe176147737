/*
 * Turns what the running app shows into JSON lines. After Start, a frame callback polls the room
 * probe, the current scene and a few of its nodes, compares each reading with the last one kept,
 * and sends only differences to Line. Game results, moments and script failures skip the polling
 * and come in as direct calls. Both ways hand Line the inside of a JSON object without its braces,
 * and free text goes through Quote first, so one fact stays on one line.
 */
#include "app/run_report.h"

#include <chrono>
#include <cstdint>

#include "ludo/ludo_result.h"
#include "ludo/ludo_types.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace app {

RunReport::RunReport(ui::UiRuntime& ui, const std::string& path) : ui_(ui) {
  file_ = std::fopen(path.c_str(), "w");
  // Not fatal: Line returns early on a null file, so the app runs on and simply reports nothing.
  if (file_ == nullptr) platform::Log::Error("report: cannot write " + path);
}

RunReport::~RunReport() {
  if (file_ != nullptr) std::fclose(file_);
}

void RunReport::Start() {
  // The callback captures this, so it is registered with life_'s reference to end with the report.
  ui_.Loop().OnFrame([this](platform::Duration) { OnFrame(); }, life_.Ref());
}

std::string RunReport::Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the UTF-8 bytes of a rupee sign would be negative and pass for control
    // characters; the cast lets them through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void RunReport::Line(const std::string& body) {
  if (file_ == nullptr) return;
  const double t = std::chrono::duration<double>(ui_.Loop().Now()).count();
  std::fprintf(file_, "{\"t\":%.3f,%s}\n", t, body.c_str());
  std::fflush(file_);
}

void RunReport::OnFrame() {
  if (roomProbe_) {
    std::pair<std::string, int> now = roomProbe_();
    // Name and count are compared together, so a member joining writes a line too. Before the
    // first room the probe's "" and 0 equal the initial value and nothing is written.
    if (now != room_) {
      room_ = std::move(now);
      Line("\"room\":" + Quote(room_.first) + ",\"members\":" + std::to_string(room_.second));
    }
  }
  const ui::Scene* scene = ui_.Scenes().Current();
  if (scene == nullptr) return;
  // A new scene is known by its root's life, as a new one may reuse the old memory.
  if (!sceneLife_.Bound() || !sceneLife_.Alive()) {
    sceneLife_ = scene->Root().Ref();
    // Forgotten with the old scene, so coming back to Home reports the balance again even if it is
    // the same.
    balanceShown_.clear();
    Line("\"scene\":" + Quote(scene->Name()));
  }
  if (scene->Name() == "MenuScene") SeatsShown(*scene);
  if (scene->Name() != "Home") return;
  // The balance counts once the details have loaded (the loading screen is gone).
  const ui::Node* loading = scene->FindNode("LoadingScreen");
  const ui::Node* coins = scene->FindNode("Coins");
  if (coins == nullptr || (loading != nullptr && loading->IsShown())) return;
  if (coins->text == balanceShown_) return;
  balanceShown_ = coins->text;
  std::string digits;
  // Keeps the digits only: "₹ 1,250" gives 1250, and a text without digits gives null.
  for (const char c : coins->text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const bool negative = coins->text.find('-') != std::string::npos;
  Line("\"balance\":" + (digits.empty() ? std::string("null") : (negative ? "-" : "") + digits) +
       ",\"shown\":" + Quote(coins->text));
}

void RunReport::SeatsShown(const ui::Scene& scene) {
  // The match-players screen's opponent places: who is shown and with what picture (its size
  // tells an uploaded picture from a stock one).
  for (std::size_t i = 0; i < seatsShown_.size(); ++i) {
    const std::string s = "MPSlot" + std::to_string(i);
    const ui::Node* place = scene.FindNode(s + "Place");
    const ui::Node* pic = scene.FindNode(s + "Pic");
    const ui::Node* name = scene.FindNode(s + "Name");
    std::string now;
    if (place != nullptr && place->IsShown() && pic != nullptr && name != nullptr) {
      now = "\"seat\":" + std::to_string(i) + ",\"name\":" + Quote(name->text) + ",\"picture\":";
      now += pic->picture ? Quote(std::to_string(pic->picture->Width()) + "x" +
                                  std::to_string(pic->picture->Height()))
                          : std::string("null");
    }
    if (now == seatsShown_[i]) continue;
    // A hidden seat is stored as "" without a line, so the same opponent shown again later is
    // reported again.
    seatsShown_[i] = now;
    if (!now.empty()) Line(now);
  }
}

void RunReport::Result(const ludo::LudoResult& result, int mySeat) {
  std::string places = "[";
  for (std::size_t i = 0; i < result.places.size(); ++i) {
    places += (i == 0 ? "" : ",") + std::to_string(result.places[i]);
  }
  places += "]";
  Line("\"result\":{\"why\":" + Quote(ludo::EndWhyText(result.why)) +
       ",\"winner\":" + std::to_string(result.winner) + ",\"me\":" + std::to_string(mySeat) +
       ",\"won\":" + (result.localWon ? "true" : "false") + ",\"places\":" + places +
       ",\"prize\":" + std::to_string(result.firstPlacePrize) + "}");
}

void RunReport::CricketResult(int mine, int theirs, std::string_view outcome) {
  // Shares the "result" key with the ludo line; the "game" field tells them apart.
  Line("\"result\":{\"game\":\"cricket\",\"mine\":" + std::to_string(mine) +
       ",\"theirs\":" + std::to_string(theirs) + ",\"outcome\":" + Quote(outcome) + "}");
}

void RunReport::Moment(std::string_view name) { Line("\"moment\":" + Quote(name)); }

void RunReport::ScriptFailed(std::string_view step) {
  Line("\"script\":\"failed\",\"step\":" + Quote(step));
}

}  // namespace app
