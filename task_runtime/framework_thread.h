// Threads that own a message loop for their whole working life.
//
// A FrameworkThread creates its loop on the thread that runs it, calls
// OnThreadInit, runs the loop until it quits, calls OnThreadCleanup and
// destroys the loop (queued tasks are destroyed unrun, the proxy detached).
// It runs either on the calling thread (RunOnCurrentThread, the UI thread) or
// on an OS thread of its own (Start).
//
// Subclasses that override the hooks and run on their own OS thread must call
// StopAndJoin in their own destructor: by the time ~FrameworkThread runs, the
// subclass part is already gone.

#ifndef TASK_RUNTIME_FRAMEWORK_THREAD_H_
#define TASK_RUNTIME_FRAMEWORK_THREAD_H_

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "task_runtime/message_loop.h"
#include "task_runtime/weak_callback.h"
#include "task_runtime/win_message_pump.h"

namespace nbase {

class MessageLoopProxy;

// Any other value is taken as kDefaultLoop.
enum LoopType : int {
  kDefaultLoop = 0,  // MessageLoop, default pump
  kUiLoop = 1,       // UIMessageLoop, window-message pump
  kIoLoop = 2,       // IOMessageLoop, I/O pump
  kCustomLoop = 3,   // the loop factory's product
};

class MessageLoopFactory {
 public:
  virtual ~MessageLoopFactory() = default;
  // Called on the thread that will run the loop. Null fails the start.
  virtual std::unique_ptr<MessageLoop> CreateMessageLoop() = 0;
};

// The OS thread behind a thread object.
class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Joins an owned OS thread that is still running.
  virtual ~Thread();

  // The kernel id of the thread running the body, 0 while it is not running.
  pid_t thread_id() const { return thread_id_.load(); }

 protected:
  virtual void ThreadBody() {}

  // Starts an OS thread running ThreadBody. False if one is already owned.
  bool CreateOsThread();
  // Waits for the owned OS thread, if any. Not from that thread itself.
  void JoinOsThread();
  bool has_os_thread() const { return os_thread_.joinable(); }

  void set_thread_id(pid_t id) { thread_id_.store(id); }

 private:
  std::atomic<pid_t> thread_id_{0};
  std::thread os_thread_;
};

class FrameworkThread : public Thread, public virtual SupportWeakCallback {
 public:
  explicit FrameworkThread(std::string name);
  // Stops (quit once idle) and joins an owned OS thread.
  ~FrameworkThread() override;

  // Runs the body on the calling thread; returns once the loop quit and
  // everything is cleaned up. The UI thread calls it with kUiLoop.
  void RunOnCurrentThread(LoopType loop_type,
                          WinMessagePump::Dispatcher* dispatcher = nullptr);

  // Runs the body on a new OS thread and returns once OnThreadInit has
  // returned there. False when already started or the loop could not be
  // created.
  bool Start(LoopType loop_type);

  // For kCustomLoop; released after the run. Before starting only.
  void SetLoopFactory(std::shared_ptr<MessageLoopFactory> factory);

  // Asks the loop to quit once idle; repeated calls post nothing more.
  // Any thread; does nothing when no loop runs.
  void Stop();
  // Stop, then wait for an owned OS thread. Not from the thread itself.
  void StopAndJoin();

  // The running loop's proxy, empty when no loop runs. Any thread.
  std::shared_ptr<MessageLoopProxy> message_loop_proxy() const;
  // The running loop; use it on the thread itself only.
  MessageLoop* message_loop() const { return loop_; }
  const std::string& name() const { return name_; }

 protected:
  // Hooks, on the thread itself: after the loop is created, and after it
  // quit but before it is destroyed.
  virtual void OnThreadInit() {}
  virtual void OnThreadCleanup() {}

  // Thread:
  void ThreadBody() override;

 private:
  bool started_ = false;
  LoopType loop_type_ = kDefaultLoop;
  MessageLoop* loop_ = nullptr;  // written under lock_ on the thread itself
  std::shared_ptr<MessageLoopFactory> loop_factory_;
  WinMessagePump::Dispatcher* dispatcher_ = nullptr;

  mutable std::mutex lock_;
  bool stopping_ = false;  // guarded by lock_
  std::condition_variable started_cv_;
  bool started_signalled_ = false;  // guarded by lock_
  bool start_failed_ = false;       // guarded by lock_

  std::string name_;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_FRAMEWORK_THREAD_H_
