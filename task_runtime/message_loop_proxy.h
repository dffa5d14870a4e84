// A shared, thread-safe handle for posting to one loop.
//
// Created by its loop and handed out as std::shared_ptr. It outlives the loop
// safely: once the loop is destroyed every post returns false and the
// closure is dropped. Every operation may be called from any thread.
//
// Lock order: the proxy's lock, then the loop's incoming lock. The loop
// detaches under the proxy's lock (MessageLoop::Shutdown) before any part of
// it is destroyed, so a post either reaches a whole, live loop or fails.

#ifndef TASK_RUNTIME_MESSAGE_LOOP_PROXY_H_
#define TASK_RUNTIME_MESSAGE_LOOP_PROXY_H_

#include <memory>
#include <mutex>

#include "task_runtime/closure.h"
#include "task_runtime/loop_clock.h"
#include "task_runtime/spin_lock.h"
#include "task_runtime/weak_callback.h"

namespace nbase {

class MessageLoop;

class MessageLoopProxy : public SupportWeakCallback {
 public:
  MessageLoopProxy(const MessageLoopProxy&) = delete;
  MessageLoopProxy& operator=(const MessageLoopProxy&) = delete;

  // False (closure dropped) once the loop is gone.
  virtual bool PostTask(Closure task);
  // A delay of exactly 0 posts an immediate task.
  virtual bool PostDelayedTask(Closure task, TimeDelta delay);
  virtual bool PostTopLevelTask(Closure task);
  virtual bool PostTopLevelDelayedTask(Closure task, TimeDelta delay);

  // True when the loop lives and is the calling thread's loop.
  virtual bool IsOnLoopThread() const;

 protected:
  explicit MessageLoopProxy(MessageLoop* target);
  ~MessageLoopProxy() override = default;

 private:
  friend class MessageLoop;

  // The only way to make one: the returned reference's deleter calls
  // OnLastReferenceReleased instead of deleting.
  static std::shared_ptr<MessageLoopProxy> Create(MessageLoop* target);

  // Called by the loop's Shutdown.
  virtual void DetachLoop();
  // Deletes the proxy, on the loop's thread while the loop lives.
  virtual void OnLastReferenceReleased();

  // Owned by the deletion task: the proxy goes when that task is destroyed,
  // whether it ran or was discarded with its loop, so it is never leaked.
  struct DeleteOnLoop {
    explicit DeleteOnLoop(MessageLoopProxy* p) : proxy(p) {}
    DeleteOnLoop(const DeleteOnLoop&) = delete;
    DeleteOnLoop& operator=(const DeleteOnLoop&) = delete;
    ~DeleteOnLoop();
    MessageLoopProxy* proxy;
  };

  mutable SpinLock lock_;
  MessageLoop* target_;  // guarded by lock_
};

}  // namespace nbase

#endif  // TASK_RUNTIME_MESSAGE_LOOP_PROXY_H_
