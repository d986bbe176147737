// Home's hand-cricket panel: the head-to-head tables from the backend (each with its
// entry fee and prize), the confirm dialog, the insufficient-balance dialog, a free
// game against the computer, private rooms (created at the chosen table's stake, or
// joined by code), and while a table fills the match-players screen with its waiting
// countdown.
//
// Every entry chooses hand cricket in the game state first, so the room controller
// keys, creates and opens a cricket table; the lobby connection is never cleared
// for it (a paid table without the room service fails with the failure dialog, and
// nothing is charged). The countdown stops when the wait ends any way: back, the
// table left or given up, or the game starting.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "platform/json_reader.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
}

namespace home {

struct CricketContest {
  std::string id;
  core::Rupees fee = 0;
  core::Rupees prize = 0;
};

// The rows of a "api/player/getcricketcontest" answer, in order: at most `maxRows`
// entries are read; an entry whose fee or prize is not a whole number, or is
// negative, is skipped (logged). nullopt when the answer has no "cricketbidlist".
std::optional<std::vector<CricketContest>> ReadCricketContests(const platform::Json& answer,
                                                               std::size_t maxRows);

class HandCricketWindow {
 public:
  static constexpr std::size_t kMaxRows = 50;
  static constexpr int kWaitSeconds = 60;
  // Seconds a table asked for waits for the lobby (Home reconnects to it on opening).
  static constexpr double kConnectSeconds = 10;
  static constexpr const char* kConnecting = "Connecting to the game server\xE2\x80\xA6";
  using Find = std::function<ui::Node*(std::string_view)>;

  // `tasks`, `owner` and the nodes `find` returns belong to the home scene; `heldReason`
  // says why a paid table waits (empty: it does not).
  HandCricketWindow(start::ScreenServices services, platform::MainLoop& loop,
                    platform::TaskScope& tasks, platform::OwnerRef owner, Find find,
                    std::function<std::string()> heldReason);

  // The panel opens: cricket is the chosen game; the list is fetched again.
  void Shown();
  void Hide();
  // The head-to-head list.
  void Cricket_Contest();
  const std::vector<CricketContest>& Rows() const { return rows_; }

  // Row `index` of the list: the confirm dialog with its fee.
  void ShowConfirmDialog(std::size_t index);
  // The confirmed table: a random two-seat table at its stake.
  void StartGame();
  // The confirmed table's stake in a private room of two.
  void CreatePrivateRoom();
  // A free game against the computer on this device.
  void PlayFree();

  // The waiting countdown.
  void startTimer();
  void StopTimer();
  bool TimerRunning() const { return tick_ != 0; }
  int value = kWaitSeconds;  // seconds left

  // The match-players screen's back control.
  void Back();
  // The device's back key: closes what the panel has open (true), else false.
  bool BackPressed();

 private:
  platform::Task FetchContests();
  void SetText(std::string_view node, const std::string& text);
  void Show(std::string_view node, bool shown);
  bool Visible(std::string_view node);
  void BuildRows();
  void RegisterScreens();
  // Starting any table: the old room left, the table state reset, cricket chosen.
  void NewTable();
  // False (with its dialog shown) when a paid table cannot be started now.
  bool MayPay(core::Rupees fee);
  void OpenMatchPlayers(bool showBack);
  // Runs `go` once the room controller is in the lobby; after kConnectSeconds without it,
  // the failure dialog instead (nothing asked, nothing charged).
  void WhenInLobby(std::function<void()> go);
  void StopConnecting();
  // While the countdown runs: stops it once the wait is over.
  void WatchWait();

  start::ScreenServices services_;
  platform::MainLoop& loop_;
  platform::TaskScope& tasks_;
  platform::OwnerRef owner_;
  Find find_;
  std::function<std::string()> heldReason_;
  std::vector<CricketContest> rows_;
  std::optional<CricketContest> chosen_;
  platform::TimerId tick_ = 0;
  platform::TimerId watch_ = 0;
  platform::TimerId connecting_ = 0;
  ui::Node* rowTemplate_ = nullptr;
  bool fetching_ = false;
  bool waitShown_ = false;  // the match-players screen was up when the countdown started
};

}  // namespace home
