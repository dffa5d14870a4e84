// Common base of the pumps that sleep on a native event source (the window
// message queue, the I/O readiness queue) rather than on a plain event.
//
// Kicks: WakeForWork flips `have_work_` from 0 to 1 and only then sends one
// native kick, so at most one kick per pump is in flight; the pump clears the
// flag when it consumes the kick.

#ifndef TASK_RUNTIME_WIN_MESSAGE_PUMP_H_
#define TASK_RUNTIME_WIN_MESSAGE_PUMP_H_

#include <atomic>
#include <cstdint>

#include "platform/thread_checker.h"
#include "platform/win32_types.h"
#include "task_runtime/message_pump.h"

namespace nbase {

class WinMessagePump : public MessagePump {
 public:
  // Takes over dispatching of window messages for a run.
  class Dispatcher {
   public:
    virtual ~Dispatcher() = default;
    // False makes the current run quit.
    virtual bool Dispatch(const platform::MSG& msg) = 0;
  };

  // The longest wait or timer period; 0xFFFFFFFF would mean no time-out.
  static constexpr uint32_t kMaxWaitMs = 0xFFFFFFFEu;

  WinMessagePump() = default;
  WinMessagePump(const WinMessagePump&) = delete;
  WinMessagePump& operator=(const WinMessagePump&) = delete;

  // MessagePump:
  void Run(Delegate* delegate) override;
  void Quit() override;

  // A run whose window messages go to `dispatcher` (may be null). Loop
  // thread.
  void RunWithDispatcher(Delegate* delegate, Dispatcher* dispatcher);

  // Milliseconds until the delayed-work time, rounded up; 0 when past, -1
  // when there is no delayed work.
  int64_t CurrentDelayMs() const;
  // A CurrentDelayMs value as a wait time: -1 is INFINITE, capped at
  // kMaxWaitMs.
  static uint32_t WaitTimeFromDelay(int64_t delay_ms);

 protected:
  struct PumpNestingState {
    int nesting_depth = 1;
    bool quit_requested = false;
    Delegate* delegate = nullptr;
    Dispatcher* dispatcher = nullptr;
  };

  // One run; returns once `state_->quit_requested` is seen.
  virtual void PumpLoop() = 0;

  // Everything but WakeForWork is the loop thread's. Debug builds only.
  platform::ThreadChecker loop_thread_checker_;
  TimeTicks delayed_work_time_ = 0;
  std::atomic<int32_t> have_work_{0};
  PumpNestingState* state_ = nullptr;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_WIN_MESSAGE_PUMP_H_
