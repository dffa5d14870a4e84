#ifndef TASK_RUNTIME_IO_MESSAGE_LOOP_H_
#define TASK_RUNTIME_IO_MESSAGE_LOOP_H_

#include "task_runtime/message_loop.h"
#include "task_runtime/win_io_message_pump.h"

namespace nbase {

// A loop whose thread also waits for ready descriptors.
class IOMessageLoop : public MessageLoop {
 public:
  IOMessageLoop();
  ~IOMessageLoop() override;

  // The calling thread's loop if it is an I/O loop, else null.
  static IOMessageLoop* ForCurrentThread();

  // Binds descriptors to handlers; loop thread only.
  WinIOMessagePump* io_pump() const {
    return static_cast<WinIOMessagePump*>(pump());
  }
};

}  // namespace nbase

#endif  // TASK_RUNTIME_IO_MESSAGE_LOOP_H_
