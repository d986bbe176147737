// Owner tokens: everything timed belongs to the object that started it.
//
// An object that starts delayed calls, tasks or tweens holds an `Owner`. Work it
// schedules keeps an `OwnerRef` (a weak view) and checks `Alive()` before running,
// so work whose owner is gone is dropped instead of touching freed memory.
#pragma once

#include <memory>

namespace platform {

class OwnerRef {
 public:
  OwnerRef() = default;
  explicit OwnerRef(std::weak_ptr<const void> token) : token_(std::move(token)), bound_(true) {}

  // An unbound ref (default-constructed) means "no owner": always alive.
  bool Alive() const { return !bound_ || !token_.expired(); }
  bool Bound() const { return bound_; }

 private:
  std::weak_ptr<const void> token_;
  bool bound_ = false;
};

class Owner {
 public:
  Owner() : token_(std::make_shared<char>(0)) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() = default;

  OwnerRef Ref() const { return OwnerRef(token_); }
  // Ends everything scheduled under this owner so far; the owner stays usable.
  void Reset() { token_ = std::make_shared<char>(0); }

 private:
  std::shared_ptr<const void> token_;
};

// A non-owning reference that knows when its target's owner is gone: `Get()`
// yields nullptr once the registering screen has been destroyed.
template <typename T>
class Registered {
 public:
  Registered() = default;
  Registered(T* ptr, OwnerRef ref) : ptr_(ptr), ref_(std::move(ref)) {}

  T* Get() const { return (ptr_ != nullptr && ref_.Bound() && ref_.Alive()) ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  void Clear() { *this = Registered(); }

 private:
  T* ptr_ = nullptr;
  OwnerRef ref_;
};

}  // namespace platform
