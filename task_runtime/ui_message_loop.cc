#include "task_runtime/ui_message_loop.h"

#include <memory>

namespace nbase {

UIMessageLoop::UIMessageLoop()
    : MessageLoop(Type::kUI, std::make_shared<WinUIMessagePump>()) {}

UIMessageLoop::~UIMessageLoop() {
  // Before this class's part goes: posters call into the whole object.
  Shutdown();
}

// static
UIMessageLoop* UIMessageLoop::ForCurrentThread() {
  MessageLoop* loop = MessageLoop::ForCurrentThread();
  return loop && loop->type() == Type::kUI ? static_cast<UIMessageLoop*>(loop)
                                           : nullptr;
}

}  // namespace nbase
