/*
 * Lets any thread post to one loop by forwarding each post under the proxy's lock, and returns
 * false once DetachLoop has nulled the target. The shared_ptr deleter calls
 * OnLastReferenceReleased. If the loop is alive and the release happens on another thread, it
 * posts a top-level task that owns a DeleteOnLoop, and the proxy is freed when that task is
 * destroyed on the loop.
 */
#include "task_runtime/message_loop_proxy.h"

#include <utility>

#include "task_runtime/message_loop.h"

namespace nbase {

MessageLoopProxy::DeleteOnLoop::~DeleteOnLoop() {
  // The releasing thread may still be leaving the locked section.
  { std::lock_guard<SpinLock> lock(proxy->lock_); }
  delete proxy;
}

MessageLoopProxy::MessageLoopProxy(MessageLoop* target) : target_(target) {}

// static
std::shared_ptr<MessageLoopProxy> MessageLoopProxy::Create(
    MessageLoop* target) {
  return std::shared_ptr<MessageLoopProxy>(
      new MessageLoopProxy(target),
      [](MessageLoopProxy* proxy) { proxy->OnLastReferenceReleased(); });
}

bool MessageLoopProxy::PostTask(Closure task) {
  std::lock_guard<SpinLock> lock(lock_);
  if (!target_)
    return false;
  target_->PostTask(std::move(task));
  return true;
}

bool MessageLoopProxy::PostDelayedTask(Closure task, TimeDelta delay) {
  std::lock_guard<SpinLock> lock(lock_);
  if (!target_)
    return false;
  if (delay == 0)
    target_->PostTask(std::move(task));
  else
    target_->PostDelayedTask(std::move(task), delay);
  return true;
}

bool MessageLoopProxy::PostTopLevelTask(Closure task) {
  std::lock_guard<SpinLock> lock(lock_);
  if (!target_)
    return false;
  target_->PostTopLevelTask(std::move(task));
  return true;
}

bool MessageLoopProxy::PostTopLevelDelayedTask(Closure task,
                                               TimeDelta delay) {
  std::lock_guard<SpinLock> lock(lock_);
  if (!target_)
    return false;
  if (delay == 0)
    target_->PostTopLevelTask(std::move(task));
  else
    target_->PostTopLevelDelayedTask(std::move(task), delay);
  return true;
}

bool MessageLoopProxy::IsOnLoopThread() const {
  std::lock_guard<SpinLock> lock(lock_);
  // The target_ check matters: after DetachLoop, both sides may be null on a thread with no loop.
  return target_ && target_ == MessageLoop::ForCurrentThread();
}

void MessageLoopProxy::DetachLoop() {
  std::lock_guard<SpinLock> lock(lock_);
  target_ = nullptr;
}

void MessageLoopProxy::OnLastReferenceReleased() {
  {
    std::unique_lock<SpinLock> lock(lock_);
    // The lock is held across the post, so DetachLoop cannot run between the check and the post
    // reaching the loop.
    if (target_ && target_ != MessageLoop::ForCurrentThread()) {
      // The task is the only holder of the guard: no copy stays here.
      target_->PostTopLevelTask(
          [guard = std::make_shared<DeleteOnLoop>(this)] {});
      return;
    }
  }
  // On the loop's own thread, or once the loop is detached, the proxy is deleted right here.
  delete this;
}

}  // namespace nbase
