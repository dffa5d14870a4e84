/*
 * Gives each run its own nesting state on the stack so that Quit marks only the innermost run, and
 * turns the stored delayed-work time into a rounded-up millisecond delay and then into a native
 * wait time.
 */
#include "task_runtime/win_message_pump.h"

#include "task_runtime/loop_clock.h"

namespace nbase {

void WinMessagePump::Run(Delegate* delegate) {
  RunWithDispatcher(delegate, nullptr);
}

void WinMessagePump::RunWithDispatcher(Delegate* delegate,
                                       Dispatcher* dispatcher) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  PumpNestingState state;
  state.nesting_depth = state_ ? state_->nesting_depth + 1 : 1;
  state.delegate = delegate;
  state.dispatcher = dispatcher;
  PumpNestingState* previous = state_;
  state_ = &state;
  PumpLoop();
  // Restoring the outer state after PumpLoop returns lets an enclosing run go on with its own
  // delegate and quit flag.
  state_ = previous;
}

void WinMessagePump::Quit() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  if (state_)
    state_->quit_requested = true;
}

int64_t WinMessagePump::CurrentDelayMs() const {
  if (delayed_work_time_ == 0)
    return -1;
  TimeDelta delta = delayed_work_time_ - NowTicks();
  if (delta <= 0)
    return 0;
  // Rounds up by thousands: a delta of 1500 gives 2, and exactly 1000 gives 1.
  return (delta + 999) / 1000;
}

uint32_t WinMessagePump::WaitTimeFromDelay(int64_t delay_ms) {
  if (delay_ms < 0)
    return platform::INFINITE;
  if (delay_ms > kMaxWaitMs)
    return kMaxWaitMs;
  return static_cast<uint32_t>(delay_ms);
}

}  // namespace nbase
