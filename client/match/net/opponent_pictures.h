// The opponents who join a room, as the seats show them: the name and player id
// from the member's nickname ("name|id") in the first free opponent slot, and a
// picture: the one the backend names for that player, else a stock picture downloaded
// (a few tries, further apart each time), else a built-in one.
//
// A seat is reported present as soon as the member is known, with a built-in picture
// until its own arrives (reported then as a new picture): every member of the room then
// sees and counts the same seats at the same time, and a table never waits on a backend
// that cannot answer. Retries belong to the current room (`room`).
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace core {
class GameManager;
}

namespace match::net {

class OpponentPictures {
 public:
  struct Options {
    // An opponent's picture address from the backend; nullopt when the details
    // cannot be had (any failure).
    std::function<void(const std::string& playerId,
                       std::function<void(std::optional<std::string> photo)>)>
        fetchDetails;
    // Downloads a picture; a null image on failure. Empty: no downloads (stock pictures).
    std::function<void(const std::string& url, std::function<void(core::Image)>)> download;
    std::string stockAvatarBase;             // "<base>Avatar/<n>.png"
    std::vector<core::Image> avatarSprites;  // built-in stock pictures
    int maxStockDownloads = 3;               // then a built-in stock picture
    // The opponent in `slot` is at the table (once per member and room).
    std::function<void(int slot, const std::string& id)> seatPresent;
    // The opponent in `slot`, already present, has its picture now.
    std::function<void(int slot)> pictureArrived;
  };

  OpponentPictures(platform::MainLoop& loop, core::GameManager& gm, std::mt19937_64& rng,
                   const platform::Owner& room, Options options);

  // A member by its nickname; one that is not "name|id" is not one of ours and ignored.
  void Identify(const std::string& nickname);
  // Opponents whose details could not be fetched (shown with a stock picture).
  int DetailsFailures() const { return detailsFailures_; }
  // A new room: nobody is present yet.
  void NewRoom() { present_.clear(); }

 private:
  void PictureFor(int slot, const std::string& id, std::optional<std::string> photo);
  void StockPicture(int slot, const std::string& id, int attempt);
  void Present(int slot, const std::string& id);

  platform::MainLoop& loop_;
  core::GameManager& gm_;
  std::mt19937_64& rng_;
  const platform::Owner& room_;
  Options options_;
  int detailsFailures_ = 0;
  std::vector<std::string> present_;  // ids reported present in this room
};

}  // namespace match::net
