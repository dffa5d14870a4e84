#ifndef TASK_RUNTIME_UI_MESSAGE_LOOP_H_
#define TASK_RUNTIME_UI_MESSAGE_LOOP_H_

#include "task_runtime/message_loop.h"
#include "task_runtime/win_ui_message_pump.h"

namespace nbase {

// The UI thread's loop: tasks interleaved with window messages.
class UIMessageLoop : public MessageLoop {
 public:
  UIMessageLoop();
  ~UIMessageLoop() override;

  // The calling thread's loop if it is a UI loop, else null.
  static UIMessageLoop* ForCurrentThread();

  // Loop thread only.
  WinUIMessagePump* ui_pump() const {
    return static_cast<WinUIMessagePump*>(pump());
  }
};

}  // namespace nbase

#endif  // TASK_RUNTIME_UI_MESSAGE_LOOP_H_
