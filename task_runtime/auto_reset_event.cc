/*
 * Implements the auto-reset event on a Linux futex. signalled_ is both the flag and the futex
 * word, and waiters_ lets Signal skip the wake system call when nobody sleeps. Wait takes the flag
 * with an exchange, sleeps otherwise, and rechecks after every wake, whether spurious, timed out
 * or real.
 */
#include "task_runtime/auto_reset_event.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>


namespace nbase {

namespace {

static_assert(sizeof(std::atomic<int>) == sizeof(int),
              "the futex word is the atomic itself");

int* FutexWord(std::atomic<int>* a) { return reinterpret_cast<int*>(a); }

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void AutoResetEvent::Signal() {
  // seq_cst on both sides: either Wait sees the signal before sleeping or
  // this sees the waiter and wakes it.
  if (signalled_.exchange(1) == 0 && waiters_.load() > 0)
    syscall(SYS_futex, FutexWord(&signalled_), FUTEX_WAKE_PRIVATE, 1,
            nullptr, nullptr, 0);
}

bool AutoResetEvent::Wait(int64_t timeout_ms) {
  // An absolute monotonic deadline means a pass after a spurious wake sleeps only for what is
  // left: 1500 ms asked at 10000 gives 11500.
  const int64_t deadline = timeout_ms < 0 ? -1 : MonotonicMs() + timeout_ms;
  for (;;) {
    if (signalled_.exchange(0) == 1)
      return true;
    timespec rel{};
    if (deadline >= 0) {
      int64_t left = deadline - MonotonicMs();
      if (left <= 0)
        return false;
      rel.tv_sec = static_cast<time_t>(left / 1000);
      rel.tv_nsec = static_cast<long>((left % 1000) * 1000000);
    }
    waiters_.fetch_add(1);
    // The kernel sleeps only while the word is still 0, so a Signal landing after the exchange
    // above returns at once instead of being lost.
    syscall(SYS_futex, FutexWord(&signalled_), FUTEX_WAIT_PRIVATE, 0,
            deadline >= 0 ? &rel : nullptr, nullptr, 0);
    waiters_.fetch_sub(1);
  }
}

}  // namespace nbase
