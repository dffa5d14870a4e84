#include "task_runtime/io_message_loop.h"

#include <memory>

namespace nbase {

IOMessageLoop::IOMessageLoop()
    : MessageLoop(Type::kIO, std::make_shared<WinIOMessagePump>()) {}

IOMessageLoop::~IOMessageLoop() {
  // Before this class's part goes: posters call into the whole object.
  Shutdown();
}

// static
IOMessageLoop* IOMessageLoop::ForCurrentThread() {
  MessageLoop* loop = MessageLoop::ForCurrentThread();
  return loop && loop->type() == Type::kIO ? static_cast<IOMessageLoop*>(loop)
                                           : nullptr;
}

}  // namespace nbase
