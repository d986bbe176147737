/*
 * Puts computer players into the free opponent slots of an online table, in stages joined by loop
 * timers and room events. On the master, the timer armed by WaitForNewPlayer announces the start
 * and enters LoadBots, and AddBots later sends one request per free slot. AddBotAsked checks a
 * requested slot, waits a moment and lets AddBot write the id, name and avatar into the game
 * state's opponent lists. The avatar and name draws share dexes_, y_ and botNamesUsed_, which
 * ResetDraws must clear before a new table draws from them.
 */
#include "match/net/seat_filler.h"

#include <algorithm>

#include "core/game_manager.h"
#include "match/net/room_props.h"
#include "platform/log.h"

namespace match::net {
namespace {

using platform::Log;

constexpr std::array<const char*, 10> kStockNames = {"Speedster", "Turbo",    "Nitro", "Velocity",
                                                     "Racer",     "Storm",    "Blaze", "Shadow",
                                                     "Thunder",   "Lightning"};

}  // namespace

SeatFiller::SeatFiller(platform::MainLoop& loop, RoomClient& client, core::GameManager& gm,
                       std::mt19937_64& rng, const platform::Owner& room, Options options)
    : loop_(loop), client_(client), gm_(gm), rng_(rng), room_(room), options_(std::move(options)) {
  // dexes_ starts out all zeros, which AddBot would read as avatar 0 being taken already.
  ResetDraws();
}

void SeatFiller::WaitForNewPlayer() {
  if (!IsMasterClient(client_) || gm_.type == core::MyGameType::Private) return;
  CancelTimer();
  const double after =
      std::uniform_real_distribution<double>(options_.seatFillMin, options_.seatFillMax)(rng_);
  timer_ = loop_.CallLater(
      platform::Seconds(after),
      [this] {
        // Cleared before the start runs, so TimerPending turns false and a later CancelTimer has
        // no spent id to cancel.
        timer_ = 0;
        StartGameWithBots();
      },
      room_.Ref());
}

void SeatFiller::CancelTimer() {
  if (timer_ != 0) loop_.Cancel(timer_);
  timer_ = 0;
}

bool SeatFiller::TimerPending() const { return timer_ != 0 && loop_.IsPending(timer_); }

void SeatFiller::StartGameWithBots() {
  if (!IsMasterClient(client_)) {
    Log::Info("room: Not Master client");
    return;
  }
  // People may have filled the table while the timer ran.
  if (static_cast<int>(client_.Members().size()) >= gm_.requiredPlayers) return;
  client_.SendEvent(kStartWithBots, To::kAll, false, "");
  LoadBots();
}

void SeatFiller::ResetDraws() {
  // 100 marks an unused entry: AddBot compares these with avatar numbers from 0 to avatarCount -
  // 1, so avatarCount must not exceed 100.
  dexes_.fill(100);
  y_ = 0;
  botNamesUsed_.clear();
}

void SeatFiller::LoadBots() {
  ResetDraws();
  client_.SetFlags(0);
  if (options_.status) options_.status("Adding computer players...");
  if (!IsMasterClient(client_)) return;
  if (options_.botsEnabled && !options_.botsEnabled()) return;
  loop_.CallLater(
      platform::Seconds(3), [this] { AddBots(); }, room_.Ref());
}

void SeatFiller::AddBots() {
  if (!client_.InRoom()) return;
  const int members = static_cast<int>(client_.Members().size());
  if (members >= gm_.requiredPlayers) return;
  client_.SendEvent(kStartWithBots, To::kAll, false, "");
  // With 4 required and 2 members, need is 2: if slot 0 holds a person, the loop passes over it
  // and asks for slots 1 and 2.
  const int need = gm_.requiredPlayers - members;
  int asked = 0;
  for (int slot = 0; slot < core::GameManager::kOpponentSlots && asked < need; ++slot) {
    // A slot beyond the end of the list counts as free, because AddBot grows the lists only when
    // it adds a seat.
    if (slot < static_cast<int>(gm_.opponentsIDs.size()) && !gm_.opponentsIDs[slot].empty())
      continue;
    client_.SendEvent(kAddBot, To::kAll, false, std::to_string(slot));
    ++asked;
  }
}

void SeatFiller::AddBotAsked(const std::string& payload, bool inGame) {
  const auto slot = ParseRoomInt(payload);
  if (!slot || *slot < 0 || *slot >= core::GameManager::kOpponentSlots || inGame) {
    Log::Warning("room: a computer seat for a bad slot \"" + payload + "\" is ignored");
    return;
  }
  Log::Info("room: Adding bot at index: " + std::to_string(*slot) + " on all clients.");
  const double wait = std::uniform_real_distribution<double>(0.0, 0.9)(rng_);
  loop_.CallLater(
      platform::Seconds(wait), [this, s = *slot] { AddBot(s); }, room_.Ref());
}

void SeatFiller::AddBot(int slot) {
  const auto slots = static_cast<std::size_t>(core::GameManager::kOpponentSlots);
  if (gm_.opponentsIDs.size() < slots) gm_.opponentsIDs.resize(slots);
  if (gm_.opponentsNames.size() < slots) gm_.opponentsNames.resize(slots);
  if (gm_.opponentsAvatars.size() < slots) gm_.opponentsAvatars.resize(slots);
  if (gm_.opponentsAvatarsIndex.size() < slots) gm_.opponentsAvatarsIndex.resize(slots, 5);
  const std::string id = "_BOT" + std::to_string(slot);
  // Checked after the pause, so a person seated meanwhile, or a repeated request, does not lose
  // the slot to a second computer seat.
  if (!gm_.opponentsIDs[static_cast<std::size_t>(slot)].empty()) return;
  // A stock avatar no other computer seat of this table has.
  const int count = std::max(1, options_.avatarCount);
  // With six avatars and 2 and 4 already given, the draw is among 0, 1, 3 and 5. When none is left
  // it falls back to 0.
  std::vector<int> free;
  for (int nr = 0; nr < count; ++nr)
    if (std::find(dexes_.begin(), dexes_.end(), nr) == dexes_.end()) free.push_back(nr);
  const int nr =
      free.empty() ? 0 : free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng_)];
  if (y_ < dexes_.size()) dexes_[y_++] = nr;
  // A name no other seat of this table has (the list may repeat names).
  std::vector<std::string> names =
      gm_.isLeague && !gm_.leaguebotsName.empty() ? gm_.leaguebotsName : gm_.botsName;
  if (names.empty()) names.assign(kStockNames.begin(), kStockNames.end());
  // Quote marks go before the comparisons below, so a quoted and a plain spelling count as one
  // name.
  for (auto& n : names) std::erase(n, '"');
  std::vector<std::string> choices;
  for (const auto& n : names) {
    const bool taken =
        n.empty() ||
        std::find(botNamesUsed_.begin(), botNamesUsed_.end(), n) != botNamesUsed_.end() ||
        std::find(gm_.opponentsNames.begin(), gm_.opponentsNames.end(), n) !=
            gm_.opponentsNames.end() ||
        std::find(choices.begin(), choices.end(), n) != choices.end();
    if (!taken) choices.push_back(n);
  }
  std::string name =
      choices.empty()
          ? "Computer " + std::to_string(slot + 1)
          : choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng_)];
  botNamesUsed_.push_back(name);
  const auto s = static_cast<std::size_t>(slot);
  if (static_cast<std::size_t>(nr) < options_.avatarSprites.size())
    gm_.opponentsAvatars[s] = options_.avatarSprites[static_cast<std::size_t>(nr)];
  gm_.opponentsAvatarsIndex[s] = nr;
  gm_.opponentsIDs[s] = id;
  gm_.opponentsNames[s] = name;
  if (slot == 0) {
    gm_.bot1id = nr;
    gm_.Name1 = name;
  } else if (slot == 1) {
    gm_.bot2id = nr;
    gm_.Name2 = name;
  } else {
    gm_.bot3id = nr;
    gm_.Name3 = name;
  }
  // Called last, so the receiver finds the id, name and avatar already in place.
  if (options_.seatPresent) options_.seatPresent(slot, id);
}

}  // namespace match::net
