// The seam between a message loop and the way its thread sleeps.
//
// A pump drives its delegate (the loop) in a fixed rhythm; the anatomy of a
// run, common to every pump:
//
//   for (;;) {
//     did_work  = delegate->RunImmediateWork();      // posted tasks
//     did_work |= delegate->RunDueDelayedWork(&t);   // due delayed tasks
//     [pump-specific native work: window messages, I/O completions]
//     if (quit) break;
//     if (did_work) continue;
//     did_work = delegate->RunIdleWork();            // deferred, quit-when-idle
//     if (quit) break;
//     if (did_work) continue;
//     sleep until WakeForWork, native input or time t
//   }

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
