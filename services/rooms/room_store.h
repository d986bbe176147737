// Where rooms live. In memory on one node now; the lobby's list and the matching
// keys move behind this same interface to a shared store when rooms outgrow a node.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rooms/room.h"

namespace rooms {

class RoomStore {
 public:
  virtual ~RoomStore() = default;
  virtual Room* Find(const std::string& name) = 0;
  virtual Room& Add(std::unique_ptr<Room> room) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Every room, oldest first. `visit` returns false to stop.
  virtual void ForEach(const std::function<bool(Room&)>& visit) = 0;
  virtual std::size_t Count() const = 0;
  // A finished table's record, kept after its room is gone.
  virtual void KeepRecord(std::unique_ptr<TableRecord> record) = 0;
  virtual const TableRecord* FindRecord(const std::string& room) const = 0;
};

class MemoryRoomStore final : public RoomStore {
 public:
  explicit MemoryRoomStore(std::size_t keptRecords = 4096) : keptRecords_(keptRecords) {}

  Room* Find(const std::string& name) override {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
  }
  Room& Add(std::unique_ptr<Room> room) override {
    order_.push_back(room->name);
    Room& r = *room;
    byName_[room->name] = std::move(room);
    return r;
  }
  void Remove(const std::string& name) override {
    byName_.erase(name);
    std::erase(order_, name);
  }
  void ForEach(const std::function<bool(Room&)>& visit) override {
    for (const auto& name : order_)
      if (!visit(*byName_.at(name))) return;
  }
  std::size_t Count() const override { return byName_.size(); }
  void KeepRecord(std::unique_ptr<TableRecord> record) override {
    const std::string name = record->room;
    if (!records_.count(name)) recordOrder_.push_back(name);
    records_[name] = std::move(record);
    while (recordOrder_.size() > keptRecords_) {
      records_.erase(recordOrder_.front());
      recordOrder_.pop_front();
    }
  }
  const TableRecord* FindRecord(const std::string& room) const override {
    auto it = records_.find(room);
    return it == records_.end() ? nullptr : it->second.get();
  }

 private:
  std::size_t keptRecords_;
  // Hashed: every relayed frame finds its room by name.
  std::unordered_map<std::string, std::unique_ptr<Room>> byName_;
  std::vector<std::string> order_;
  std::map<std::string, std::unique_ptr<TableRecord>> records_;
  std::deque<std::string> recordOrder_;
};

}  // namespace rooms
