#include "task_runtime/default_message_pump.h"

#include <algorithm>
#include <chrono>

namespace nbase {

void DefaultMessagePump::Run(Delegate* delegate) {
  bool did_work = delegate->RunImmediateWork();
  while (!quit_requested_) {
    did_work |= delegate->RunDueDelayedWork(&delayed_work_time_);
    if (quit_requested_)
      break;
    if (!did_work) {
      did_work = delegate->RunIdleWork();
      if (quit_requested_)
        break;
      if (!did_work) {
        if (delayed_work_time_ == 0) {
          Wait(-1);
        } else {
          TimeDelta delay = delayed_work_time_ - NowTicks();
          if (delay <= 0)
            delayed_work_time_ = 0;  // The next pass runs the due task.
          else  // Capped: a far-off time must not overflow the clock.
            Wait(std::min<int64_t>((delay + 999) / 1000, 0xFFFFFFFE));
        }
      }
    }
    did_work = delegate->RunImmediateWork();
  }
  quit_requested_ = false;
}

void DefaultMessagePump::Quit() {
  quit_requested_ = true;
}

void DefaultMessagePump::WakeForWork() {
  {
    std::lock_guard<std::mutex> lock(event_lock_);
    signalled_ = true;
  }
  event_cv_.notify_one();
}

void DefaultMessagePump::WakeAtTime(TimeTicks time) {
  // Only the pump's own thread calls this; it recomputes its wait anyway.
  delayed_work_time_ = time;
}

void DefaultMessagePump::Wait(int64_t timeout_ms) {
  std::unique_lock<std::mutex> lock(event_lock_);
  if (timeout_ms < 0) {
    event_cv_.wait(lock, [this] { return signalled_; });
  } else {
    event_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [this] { return signalled_; });
  }
  signalled_ = false;
}

}  // namespace nbase
