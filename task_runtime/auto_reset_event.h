// An auto-reset event: Signal from any thread, Wait on one thread. A signal
// with nobody asleep costs one atomic exchange and one load, no system call.

#ifndef TASK_RUNTIME_AUTO_RESET_EVENT_H_
#define TASK_RUNTIME_AUTO_RESET_EVENT_H_

#include <atomic>
#include <cstdint>

namespace nbase {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Signal();
  // Returns once signalled (consuming the signal) or after `timeout_ms`
  // (negative: no time-out). True when signalled.
  bool Wait(int64_t timeout_ms);

 private:
  std::atomic<int> signalled_{0};
  std::atomic<int> waiters_{0};
};

}  // namespace nbase

#endif  // TASK_RUNTIME_AUTO_RESET_EVENT_H_
