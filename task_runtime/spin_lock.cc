#include "task_runtime/spin_lock.h"

namespace nbase {

namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void SpinLock::LockSlow() {
  for (int i = 0; i < kSpinCount; ++i) {
    CpuRelax();
    if (state_.load(std::memory_order_relaxed) == kUnlocked &&
        try_lock())
      return;
  }
  // Sleep; a holder that sees kContended wakes one sleeper on unlock.
  while (state_.exchange(kContended, std::memory_order_acquire) !=
         kUnlocked)
    state_.wait(kContended, std::memory_order_relaxed);
}

}  // namespace nbase
