#ifndef TASK_RUNTIME_DEFAULT_MESSAGE_PUMP_H_
#define TASK_RUNTIME_DEFAULT_MESSAGE_PUMP_H_

#include "platform/thread_checker.h"
#include "task_runtime/auto_reset_event.h"
#include "task_runtime/message_pump.h"

namespace nbase {

// The pump of threads that only run tasks: sleeps on an auto-reset event.
class DefaultMessagePump : public MessagePump {
 public:
  DefaultMessagePump() = default;
  DefaultMessagePump(const DefaultMessagePump&) = delete;
  DefaultMessagePump& operator=(const DefaultMessagePump&) = delete;

  // MessagePump:
  void Run(Delegate* delegate) override;
  void Quit() override;
  void WakeForWork() override;
  void WakeAtTime(TimeTicks time) override;

 private:
  AutoResetEvent event_;

  // Everything but WakeForWork is the loop thread's. Debug builds only.
  platform::ThreadChecker loop_thread_checker_;
  bool quit_requested_ = false;
  TimeTicks delayed_work_time_ = 0;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_DEFAULT_MESSAGE_PUMP_H_
