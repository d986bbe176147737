// The places, the wait for this device's hand-over, and the reports.
#include "ludo/ludo_game_end.h"

#include <utility>

#include "ludo/ludo_ranking.h"

namespace ludo {

void LudoGameEnd::End(EndWhy why, std::vector<int> first, int last) {
  if (result_ || pending_) return;  // a game ends exactly once
  if (host_->Speaks() && handOversBack_ < handOversSent_) {
    pending_ = PendingEnd{why, std::move(first), last};
    host_->Halt();
    loop_->CallLater(
        kEndEchoWait, [this] { FinishPending(); }, host_->Life());
    return;
  }
  Decide(why, LudoRanking::OrderByScore(host_->Table(), first, last, host_->GoneOrder()));
}

void LudoGameEnd::HandOverBack() {
  if (++handOversBack_ >= handOversSent_) FinishPending();
}

void LudoGameEnd::FinishPending() {
  if (!pending_) return;
  const PendingEnd end = std::move(*pending_);
  pending_.reset();
  Decide(end.why,
         LudoRanking::OrderByScore(host_->Table(), end.first, end.last, host_->GoneOrder()));
}

void LudoGameEnd::Decide(EndWhy why, std::vector<int> places) {
  const auto& table = host_->Table();
  const int me = host_->myIndex();
  LudoResult r;
  r.why = why;
  r.places = std::move(places);
  for (int s = 0; s < table.SeatCount() && s < 4; ++s) r.scores[s] = table.panels[s].Score;
  r.winner = r.places.empty() ? -1 : r.places.front();
  r.localWon = r.winner == me && !host_->SeatIsBot(me) && !(config_->observer && host_->Online());
  r.computerWon = r.winner >= 0 && host_->SeatIsBot(r.winner);
  r.firstPlacePrize = config_->firstplaceprize;
  result_ = r;
  host_->Halt();
  if (recorder_ != nullptr) {
    // The leavers, in the order they went, as the places count them; the moment a leave
    // came may differ by a network delay between devices, its place in that order not.
    for (const int seat : host_->GoneOrder()) recorder_->OnLeft(seat);
    recorder_->OnEnd(*result_);
  }
  if (settlement_ != nullptr) {
    // One report, by seat: this device speaks for its own seat only, once.
    if (r.localWon) settlement_->ReportWin(r.firstPlacePrize);
    if (config_->isLeague && host_->Online() && me >= 0 && me < 4 && !host_->SeatIsBot(me))
      settlement_->ReportLeaguePoints(r.scores[me]);
    settlement_->RecordHistory(false);
  }
  if (r.localWon) host_->View().OnSound(LudoSound::kWin);
  host_->View().OnResult(*result_);
}

}  // namespace ludo
