#pragma once

#include <atomic>

namespace tavrenk {

// Asked for from another thread or a signal handler, seen by the download
// at its next byte. A lock-free atomic store is safe in a signal handler.
class CancelToken {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  void Reset() { cancelled_.store(false, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// True when a token is given and asks to stop.
inline bool CancelAsked(const CancelToken* token) { return token != nullptr && token->Cancelled(); }

}  // namespace tavrenk
