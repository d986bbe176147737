// Row pictures of the competition lists: the rows are built at once and their
// pictures follow, at most four downloads at a time, web addresses only.
//
// A download that fails, or an address that is not http(s), hands the row nothing.
// Clearing the queue (a list built again) drops what is still waiting; answers of
// downloads already running for the old rows are dropped too, because each row's
// callback is bound to the row's node.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/owner.h"
#include "platform/task.h"

namespace backend {
class BackendClient;
}
namespace ui {
class Picture;
class PictureStore;
}  // namespace ui

namespace compete {

class PictureQueue {
 public:
  using Done = std::function<void(std::shared_ptr<ui::Picture>)>;
  static constexpr std::size_t kAtOnce = 4;

  // `pictures` may be null (the bytes are decoded as they are).
  PictureQueue(backend::BackendClient& backend, platform::TaskScope& tasks,
               ui::PictureStore* pictures)
      : backend_(backend), tasks_(tasks), pictures_(pictures) {}

  // `done` runs with the picture, or with null when there is none; not at all once
  // `owner` (the row) is gone.
  void Load(const std::string& url, platform::OwnerRef owner, Done done);
  void Clear();
  std::size_t Running() const { return running_; }
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Item {
    std::string url;
    platform::OwnerRef owner;
    Done done;
  };
  void Next();
  platform::Task Fetch(Item item, std::shared_ptr<int> generation, int mine);

  backend::BackendClient& backend_;
  platform::TaskScope& tasks_;
  ui::PictureStore* pictures_;
  std::deque<Item> waiting_;
  std::size_t running_ = 0;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace compete
