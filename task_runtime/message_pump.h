// The seam between a message loop and the way its thread sleeps.
//
// A pump drives its delegate (the loop) in a fixed rhythm. The anatomy of a
// run of the window-message pump, the UI thread's:
//
//   for (;;) {
//     did_work  = take and handle one window message   // sent ones first
//     did_work |= delegate->RunImmediateWork();       // one posted task
//     did_work |= delegate->RunDueDelayedWork(&t);    // one due delayed task
//     if (did_work) continue;
//     did_work = delegate->RunIdleWork();             // deferred, quit-when-idle
//     if (did_work) continue;
//     sleep until a message, input, WakeForWork or time t
//   }
//
// with quit checked after every step. The I/O pump takes one completion
// (without waiting) between the immediate and the delayed work and sleeps on
// its completions; the default pump has no native work and sleeps on an
// event, and after a sleep runs immediate work before the delayed work.

#ifndef TASK_RUNTIME_MESSAGE_PUMP_H_
#define TASK_RUNTIME_MESSAGE_PUMP_H_

#include "task_runtime/loop_clock.h"

namespace nbase {

class MessagePump {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Each returns true when it ran a task. Pump's thread only.
    virtual bool RunImmediateWork() = 0;
    // `next_due_time` is the pump's delayed-work time (0 = none), updated.
    virtual bool RunDueDelayedWork(TimeTicks* next_due_time) = 0;
    virtual bool RunIdleWork() = 0;
  };

  virtual ~MessagePump() = default;

  // Runs until Quit. Loop thread.
  virtual void Run(Delegate* delegate) = 0;
  // Makes the innermost run return at its next check. Loop thread.
  virtual void Quit() = 0;
  // Immediate work arrived. Any thread; never call it holding a lock the
  // loop thread may wait for.
  virtual void WakeForWork() = 0;
  // The earliest delayed task is now due at `time`. Loop thread.
  virtual void WakeAtTime(TimeTicks time) = 0;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_MESSAGE_PUMP_H_
