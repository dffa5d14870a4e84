// A lock that spins briefly before sleeping, for the short critical sections
// of task posting (append one task, swap a queue), where a thread on another
// core usually releases it within a few hundred cycles.

#ifndef TASK_RUNTIME_SPIN_LOCK_H_
#define TASK_RUNTIME_SPIN_LOCK_H_

#include <atomic>

namespace nbase {

class SpinLock {
 public:
  static constexpr int kSpinCount = 2000;

  SpinLock() = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() {
    int expected = kUnlocked;
    if (state_.compare_exchange_strong(expected, kLocked,
                                       std::memory_order_acquire))
      return;
    LockSlow();
  }

  bool try_lock() {
    int expected = kUnlocked;
    return state_.compare_exchange_strong(expected, kLocked,
                                          std::memory_order_acquire);
  }

  void unlock() {
    if (state_.exchange(kUnlocked, std::memory_order_release) == kContended)
      state_.notify_one();
  }

 private:
  enum : int { kUnlocked = 0, kLocked = 1, kContended = 2 };

  void LockSlow();

  std::atomic<int> state_{kUnlocked};
};

}  // namespace nbase

#endif  // TASK_RUNTIME_SPIN_LOCK_H_
