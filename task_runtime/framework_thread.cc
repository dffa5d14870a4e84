/*
 * Implements the OS thread wrapper and the framework thread's life cycle. Thread runs the virtual
 * ThreadBody on a std::thread. FrameworkThread's body builds the loop for its LoopType, publishes
 * loop_ under lock_, calls OnThreadInit, then wakes Start through started_cv_. Stop posts a quit
 * through the loop's proxy. After Run returns, the body cleans up, drops enrolment and clears
 * loop_ before the loop is shut down and destroyed.
 */
#include "task_runtime/framework_thread.h"

#include <unistd.h>

#include <utility>

#include "task_runtime/io_message_loop.h"
#include "task_runtime/message_loop_proxy.h"
#include "task_runtime/thread_registry.h"
#include "task_runtime/ui_message_loop.h"

namespace nbase {

Thread::~Thread() {
  JoinOsThread();
}

bool Thread::CreateOsThread() {
  if (os_thread_.joinable())
    return false;
  os_thread_ = std::thread([this] { ThreadBody(); });
  return true;
}

void Thread::JoinOsThread() {
  // A thread cannot wait for itself, so the join is skipped when called from the owned thread.
  if (os_thread_.joinable() && os_thread_.get_id() != std::this_thread::get_id())
    os_thread_.join();
}

FrameworkThread::FrameworkThread(std::string name) : name_(std::move(name)) {
  // Created now so that Stop may hand out callbacks from any thread without
  // ever writing the flag there.
  AcquireWeakFlag();
}

FrameworkThread::~FrameworkThread() {
  if (started_) {
    StopAndJoin();
    started_ = false;
  }
}

void FrameworkThread::RunOnCurrentThread(
    LoopType loop_type, WinMessagePump::Dispatcher* dispatcher) {
  loop_type_ = loop_type;
  dispatcher_ = dispatcher;
  started_ = true;
  ThreadBody();
}

bool FrameworkThread::Start(LoopType loop_type) {
  // A nonzero thread_id means a body is running, including one from RunOnCurrentThread, so a
  // second start is refused.
  if (has_os_thread() || thread_id() != 0)
    return false;
  loop_type_ = loop_type;
  dispatcher_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(lock_);
    started_signalled_ = false;
    start_failed_ = false;
  }
  started_ = true;
  if (!CreateOsThread())
    return false;
  std::unique_lock<std::mutex> lock(lock_);
  // Waits until the body has published its loop and returned from OnThreadInit, or found it had
  // none; the predicate covers spurious wakes.
  started_cv_.wait(lock, [this] { return started_signalled_; });
  bool failed = start_failed_;
  lock.unlock();
  // The body has already ended on the loop-less path; joining it clears has_os_thread, so Start
  // can be tried again.
  if (failed)
    JoinOsThread();
  return !failed;
}

void FrameworkThread::SetLoopFactory(
    std::shared_ptr<MessageLoopFactory> factory) {
  loop_factory_ = std::move(factory);
}

void FrameworkThread::Stop() {
  std::shared_ptr<MessageLoopProxy> proxy;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // stopping_ limits repeated calls to one posted quit task.
    if (stopping_ || !loop_)
      return;
    stopping_ = true;
    proxy = loop_->GetProxy();
  }
  // Posted outside lock_; the callback is tied to this object's weak flag, and QuitOnceIdle lets
  // queued tasks run first.
  proxy->PostTopLevelTask(MakeWeakCallback([] {
    if (MessageLoop* loop = MessageLoop::ForCurrentThread())
      loop->QuitOnceIdle();
  }));
}

void FrameworkThread::StopAndJoin() {
  Stop();
  JoinOsThread();
}

std::shared_ptr<MessageLoopProxy> FrameworkThread::message_loop_proxy()
    const {
  std::lock_guard<std::mutex> lock(lock_);
  return loop_ ? loop_->GetProxy() : nullptr;
}

void FrameworkThread::ThreadBody() {
  ThreadRegistry::BeginThreadBody(this);
  set_thread_id(static_cast<pid_t>(gettid()));

  std::unique_ptr<MessageLoop> loop;
  switch (loop_type_) {
    case kCustomLoop:
      if (loop_factory_)
        loop = loop_factory_->CreateMessageLoop();
      break;
    case kIoLoop:
      loop = std::make_unique<IOMessageLoop>();
      break;
    case kUiLoop:
      loop = std::make_unique<UIMessageLoop>();
      break;
    default:
      loop = std::make_unique<MessageLoop>();
      break;
  }

  // A null loop, from kCustomLoop without a factory or a factory returning null, skips the run and
  // reports failure to Start.
  if (loop) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      loop_ = loop.get();
    }
    OnThreadInit();
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    start_failed_ = !loop;
    started_signalled_ = true;
  }
  started_cv_.notify_all();

  if (loop) {
    loop->Run(dispatcher_);
    OnThreadCleanup();
    // A thread that forgot to withdraw must not be found with a dead loop.
    ThreadRegistry::WithdrawAll();
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Cleared before Shutdown, so Stop and message_loop_proxy find no loop from here on.
      // Resetting stopping_ lets a later run be stopped again.
      loop_ = nullptr;
      stopping_ = false;
    }
    // While the whole loop lives: a derived loop's own part goes first in
    // its destructor, and posters must find the loop detached by then.
    loop->Shutdown();
    loop.reset();
  }
  // Releasing the factory here keeps this object from holding it after the run.
  if (loop_type_ == kCustomLoop)
    loop_factory_.reset();

  set_thread_id(0);
  ThreadRegistry::EndThreadBody();
}

}  // namespace nbase
