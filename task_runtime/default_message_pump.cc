#include "task_runtime/default_message_pump.h"

#include <algorithm>

namespace nbase {

void DefaultMessagePump::Run(Delegate* delegate) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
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
          event_.Wait(-1);
        } else {
          TimeDelta delay = delayed_work_time_ - NowTicks();
          if (delay <= 0)
            delayed_work_time_ = 0;  // The next pass runs the due task.
          else  // Capped: a far-off time must not overflow the clock.
            event_.Wait(std::min<int64_t>((delay + 999) / 1000, 0xFFFFFFFE));
        }
      }
    }
    did_work = delegate->RunImmediateWork();
  }
  quit_requested_ = false;
}

void DefaultMessagePump::Quit() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  quit_requested_ = true;
}

void DefaultMessagePump::WakeForWork() {
  event_.Signal();
}

void DefaultMessagePump::WakeAtTime(TimeTicks time) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  // Only the pump's own thread calls this; it recomputes its wait anyway.
  delayed_work_time_ = time;
}

}  // namespace nbase
