// The settlement of one hand-cricket game with the backend, for this device's seat
// only: the entry confirmation, the win (or tie) report, the league points and the
// history record, each made once and handed to the app's settlement outbox, which
// keeps it until the backend has answered.
//
// Every request carries the table's game session ("gamesession"); without one
// nothing is sent. The backend takes the money from the session and its record;
// the figures in the forms are this device's view, whole rupees. A computer seat's
// points are the referee's: no device sends them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cricket/hand_cricket_view.h"
#include "platform/http_client.h"

namespace backend {
class SettlementOutbox;
}
namespace match {
class TableChannel;
}

namespace cricket {

// What the settlement knows of its table.
struct CricketTable {
  std::string gameSession;   // room "gs"
  std::optional<int> stake;  // room "pc": the entry fee
  std::optional<int> prize;  // room "firstPrize": the first-place prize
  bool malformed = false;    // a room value above was not a number: nothing is sent
  bool isLeague = false;
  bool leagueFirstGame = false;  // the league entry's first game is charged by the entry
  std::string leagueId;
  std::string opponentName;  // as the game screen shows it
  bool opponentComputer = false;
  std::string name2, name3;  // "oppo2", "oppo3"
};

// Reads "gs", "pc" and "firstPrize" into `table`. A value that is not a whole number
// (not below 0) is logged and left unset, and marks the table malformed: money is not
// settled on a guess.
using RoomLookup = std::function<std::optional<std::string>(const std::string& key)>;
void ReadCricketSession(const RoomLookup& room, CricketTable& table);
void ReadCricketSession(const match::TableChannel& room, CricketTable& table);

class HandCricketBackendSettlement final : public HandCricketSettlement {
 public:
  // `outbox` outlives this object (the app owns it).
  HandCricketBackendSettlement(backend::SettlementOutbox& outbox, CricketTable table);

  void JoinFees() override;
  void OnResult(const CricketResult& result, int mySeat) override;
  void ReportWin(long long prize) override;  // won or tied
  void RecordLoss() override;

  const CricketTable& Table() const { return table_; }

 private:
  bool Paid(const char* what) const;
  void WinAmount();
  void UpdatePoints();
  void History(const char* status);
  void Send(const char* kind, const char* path, platform::FormFields fields);

  backend::SettlementOutbox& outbox_;
  CricketTable table_;
  std::optional<CricketResult> result_;
  int mySeat_ = 0;
  bool joinDone_ = false;
  bool endDone_ = false;
};

}  // namespace cricket
