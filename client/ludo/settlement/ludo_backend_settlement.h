// The settlement of one Ludo game with the backend: the entry confirmation, the win
// report, the league points and the history record, each made once and handed to
// the app's settlement outbox, which keeps it until the backend has answered. The
// history record closes the game: a report after it is not sent.
//
// Every request carries the table's game session ("gamesession"); without one (a
// table the room service opened no session for, or a room property that is not a
// number) nothing is sent. The backend takes the amounts from the session; the
// figures in the forms are this device's view, all whole rupees.
#pragma once

#include <optional>
#include <string>

#include "ludo/ludo_config.h"
#include "ludo/ludo_settlement.h"
#include "platform/http_client.h"

namespace backend {
class SettlementOutbox;
}

namespace ludo {

class LudoBackendSettlement final : public LudoSettlement {
 public:
  // `outbox` outlives this object (the app owns it).
  explicit LudoBackendSettlement(backend::SettlementOutbox& outbox);

  void OpenTable(const LudoConfig& table) override;  // JoinFees
  void ReportWin(int prize) override;                // WinAmount
  void ReportLeaguePoints(int points) override;      // UpdatePoints
  void RecordHistory(bool left) override;            // LeaveHistory, or History

  // "Ludo Classic", "Ludo Skill" or "Ludo Timer".
  static std::string GameName(const LudoConfig& table);
  // "twoplayerwin", "fourplayerwin" or "Private".
  static std::string WinType(const LudoConfig& table);
  // The table's real seat count as text ("2" or "4"; a private table's own count).
  static std::string SeatLimit(const LudoConfig& table);

 private:
  // The session's requests start alike; false (logged) when there is no session.
  bool HasSession(const char* what) const;
  void JoinFees();
  void WinAmount(int prize);
  void UpdatePoints(int points);
  void LeaveHistory();
  void History();
  void Send(const char* kind, const char* path, platform::FormFields fields);
  platform::FormFields PlayerForm() const;
  void AddOpponents(platform::FormFields& form) const;

  backend::SettlementOutbox& outbox_;
  std::optional<LudoConfig> table_;  // from OpenTable
  bool won_ = false;                 // this seat is first
  int prize_ = 0;                    // its prize, when won_
  bool winDone_ = false;
  bool pointsDone_ = false;
  bool historyDone_ = false;  // the leave record or the finished game's record
};

}  // namespace ludo
