/*
 * Fills an opponent slot in the game manager from a member's nickname and then settles its picture
 * through asynchronous callbacks. Identify stores name, id and a provisional sprite, announces the
 * seat through Present, and only then asks for details. The answer passes through PictureFor to a
 * download or to StockPicture, and a picture that arrives goes back through Present. The list of
 * present ids ties these steps together: it separates a first announcement from a later picture
 * and lets StockPicture keep what is already shown.
 */
#include "match/net/opponent_pictures.h"

#include <algorithm>

#include "core/game_manager.h"
#include "platform/log.h"

namespace match::net {

using platform::Log;

// The loop, game manager, random generator and room owner are kept by reference, so they must
// outlive this object.
OpponentPictures::OpponentPictures(platform::MainLoop& loop, core::GameManager& gm,
                                   std::mt19937_64& rng, const platform::Owner& room,
                                   Options options)
    : loop_(loop), gm_(gm), rng_(rng), room_(room), options_(std::move(options)) {}

// The first bar splits the nickname: "Ann|77" gives name "Ann" and id "77", and any later bar
// stays in the id.
void OpponentPictures::Identify(const std::string& nickname) {
  const auto bar = nickname.find('|');
  if (bar == std::string::npos) return;  // not one of ours
  const std::string name = nickname.substr(0, bar);
  const std::string id = nickname.substr(bar + 1);
  const auto slots = static_cast<std::size_t>(core::GameManager::kOpponentSlots);
  // The lists only grow, so filled slots survive and the indexing below stays in range.
  if (gm_.opponentsIDs.size() < slots) gm_.opponentsIDs.resize(slots);
  if (gm_.opponentsNames.size() < slots) gm_.opponentsNames.resize(slots);
  if (gm_.opponentsAvatars.size() < slots) gm_.opponentsAvatars.resize(slots);
  int slot = 0;
  for (std::size_t i = 0; i < slots; ++i)
    if (gm_.opponentsIDs[i].empty()) {
      slot = static_cast<int>(i);
      break;
    }
  for (std::string* n : {&gm_.Name1, &gm_.Name2, &gm_.Name3})
    if (n->size() <= 1) {
      *n = name;
      break;
    }
  gm_.opponentsNames[slot] = name;
  gm_.opponentsIDs[slot] = id;
  // The remainder wraps a short sprite list: with two sprites, slot 2 takes sprite 0.
  if (!options_.avatarSprites.empty())
    gm_.opponentsAvatars[slot] =
        options_.avatarSprites[static_cast<std::size_t>(slot) % options_.avatarSprites.size()];
  Present(slot, id);
  if (!options_.fetchDetails) {
    StockPicture(slot, id, 0);
    return;
  }
  options_.fetchDetails(id, [this, slot, id](std::optional<std::string> photo) {
    PictureFor(slot, id, std::move(photo));
  });
}

void OpponentPictures::PictureFor(int slot, const std::string& id,
                                  std::optional<std::string> photo) {
  if (!photo) {
    // Shown with its nickname and a stock picture, and counted: a table must not
    // wait for ever on a backend that cannot answer.
    ++detailsFailures_;
    Log::Warning("room: the details of " + id + " could not be fetched; a stock picture stands in");
    // Starting at the limit skips the downloads, unlike an empty address below, which starts at
    // attempt 0.
    StockPicture(slot, id, options_.maxStockDownloads);
    return;
  }
  if (!options_.download || photo->empty()) {
    StockPicture(slot, id, 0);
    return;
  }
  options_.download(*photo, [this, slot, id](core::Image img) {
    if (!img) {
      StockPicture(slot, id, 0);
      return;
    }
    gm_.opponentsAvatars[slot] = std::move(img);
    Present(slot, id);
  });
}

// Attempts count from 0: with a limit of 3, attempts 0, 1 and 2 download and attempt 3 ends here.
void OpponentPictures::StockPicture(int slot, const std::string& id, int attempt) {
  if (attempt >= options_.maxStockDownloads || !options_.download ||
      options_.stockAvatarBase.empty()) {
    // Already shown with a built-in picture: that one stays.
    if (std::find(present_.begin(), present_.end(), id) != present_.end()) return;
    if (!options_.avatarSprites.empty()) {
      const auto n =
          std::uniform_int_distribution<std::size_t>(0, options_.avatarSprites.size() - 1)(rng_);
      gm_.opponentsAvatars[slot] = options_.avatarSprites[n];
    }
    Present(slot, id);
    return;
  }
  // Both bounds are included, and each try draws afresh, so a retry may ask for a different
  // picture.
  const int nr = std::uniform_int_distribution<int>(1, 27)(rng_);
  const std::string url = options_.stockAvatarBase + "Avatar/" + std::to_string(nr) + ".png";
  options_.download(url, [this, slot, id, attempt](core::Image img) {
    if (img) {
      gm_.opponentsAvatars[slot] = std::move(img);
      Present(slot, id);
      return;
    }
    // Bounded: 1 s, 2 s, 4 s apart, then a built-in picture.
    loop_.CallLater(
        platform::Seconds(static_cast<double>(1 << attempt)),
        [this, slot, id, attempt] { StockPicture(slot, id, attempt + 1); }, room_.Ref());
  });
}

void OpponentPictures::Present(int slot, const std::string& id) {
  if (std::find(present_.begin(), present_.end(), id) != present_.end()) {
    if (options_.pictureArrived) options_.pictureArrived(slot);
    return;
  }
  // Recorded before the callback, so a nested call for the same id cannot announce, and count, the
  // seat twice.
  present_.push_back(id);
  if (options_.seatPresent) options_.seatPresent(slot, id);
}

}  // namespace match::net
