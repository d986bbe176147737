// The report of an unattended run: one JSON line per fact a test or a script
// waits for, written as it happens and flushed at once, so a reader polling the
// file sees where the app is even when the process is killed a moment later.
//
//   {"t":1.250,"scene":"Home"}                      a scene opened
//   {"t":9.870,"balance":100,"shown":"₹ 100"}       Home shows its loaded balance
//   {"t":12.40,"room":"R1","members":2}             the room (and its members) changed
//   {"t":12.60,"seat":0,"name":"Asha","picture":"128x128"}  the match-players screen shows
//                                                   an opponent (again when its picture changes)
//   {"t":80.02,"result":{...}}                      the game's end at this device
//   {"t":82.50,"moment":"finish_window"}            the game-finish window is up
//   {"t":90.00,"script":"failed","step":"tap X"}    a scripted step gave up
//
// "t" is loop time in seconds since the start of the run. No secret (token, code)
// is ever written.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/owner.h"

namespace ludo {
struct LudoResult;
}
namespace ui {
class Scene;
class UiRuntime;
}  // namespace ui

namespace app {

class RunReport {
 public:
  // Opens (truncates) `path`; Ok() is false when it cannot be written.
  RunReport(ui::UiRuntime& ui, const std::string& path);
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  bool Ok() const { return file_ != nullptr; }
  // Watches the scenes and Home's balance from now on, every frame.
  void Start();
  // The room this device is in and its member count ("" and 0: none), asked each frame.
  void SetRoomProbe(std::function<std::pair<std::string, int>()> probe) {
    roomProbe_ = std::move(probe);
  }

  void Result(const ludo::LudoResult& result, int mySeat);
  // A hand-cricket game's end here: {"result":{"game":"cricket","mine":12,"theirs":9,
  // "outcome":"won"}} ("lost", "tie").
  void CricketResult(int mine, int theirs, std::string_view outcome);
  void Moment(std::string_view name);
  void ScriptFailed(std::string_view step);

  // `text` as a JSON string literal, quotes included.
  static std::string Quote(std::string_view text);

 private:
  void Line(const std::string& body);
  void OnFrame();
  void SeatsShown(const ui::Scene& scene);

  ui::UiRuntime& ui_;
  std::FILE* file_ = nullptr;
  platform::Owner life_;
  platform::OwnerRef sceneLife_;
  std::string balanceShown_;
  std::function<std::pair<std::string, int>()> roomProbe_;
  std::pair<std::string, int> room_{"", 0};
  std::array<std::string, 3> seatsShown_;  // the seat lines last written, "" while hidden
};

}  // namespace app
