/*
 * Implements the I/O pump on epoll. An eventfd registered with the pump's own address as its
 * marker carries wake-ups from other threads, while each watched context is registered under its
 * own address. GetCompletion turns one epoll_wait batch into queued items and hands them out one
 * at a time. WaitForCompletion either drains the wake-up or calls the context's handler between
 * observer notifications, deleting orphaned contexts. PumpLoop interleaves the delegate's work
 * with a non-blocking completion check and blocks only when nothing ran; watched_ and
 * queued_items_ are kept in step so no item of a stopped context reaches a handler.
 */
#include "task_runtime/win_io_message_pump.h"

#include <errno.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace nbase {

namespace {
// At most 16 ready descriptors are taken per epoll_wait; the rest stay ready (level-triggered) and
// come back on a later wait.
constexpr int kMaxEventsPerWait = 16;
}  // namespace

WinIOMessagePump::WinIOMessagePump() {
  // If either descriptor fails, the wake eventfd is never registered and is_valid stays false.
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ >= 0 && wake_fd_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    // No context can share the pump's address, so this pointer tells wake-ups from descriptor
    // events in GetCompletion.
    ev.data.ptr = this;  // marks the wake-up packet
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
  }
}

WinIOMessagePump::~WinIOMessagePump() {
  // Queued items may point at contexts deleted below, so they go first.
  queued_items_.clear();
  // Orphans are ours; live handlers still own their contexts.
  for (IOCompletionContext* context : watched_) {
    if (!context->handler)
      delete context;
  }
  if (wake_fd_ >= 0)
    close(wake_fd_);
  if (epoll_fd_ >= 0)
    close(epoll_fd_);
}

void WinIOMessagePump::WakeForWork() {
  // have_work_ coalesces kicks: only the caller that flips it from 0 to 1 writes to the eventfd,
  // until the loop drains it and stores 0.
  if (have_work_.exchange(1) != 0)
    return;  // A kick is already in flight.
  uint64_t one = 1;
  if (wake_fd_ < 0 || write(wake_fd_, &one, sizeof(one)) != sizeof(one))
    have_work_.store(0);  // Nothing in flight; a later post may kick again.
}

void WinIOMessagePump::WakeAtTime(TimeTicks time) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  delayed_work_time_ = time;
}

bool WinIOMessagePump::WatchFileDescriptor(IOCompletionContext* context) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  // The watched_ check refuses a second registration of the same context; epoll_ctl itself refuses
  // a bad descriptor such as -1.
  if (!context || !context->handler || !is_valid() ||
      watched_.count(context))
    return false;
  epoll_event ev{};
  ev.events = context->events;
  ev.data.ptr = context;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, context->fd, &ev) != 0)
    return false;
  watched_.insert(context);
  return true;
}

bool WinIOMessagePump::StopWatching(IOCompletionContext* context) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(loop_thread_checker_);
  if (!watched_.erase(context))
    return false;
  // The descriptor may already be closed; then the kernel dropped it.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, context->fd, nullptr);
  // Drops items already taken from epoll for this context, so WaitForCompletion never hands a
  // stopped context to its handler.
  std::erase_if(queued_items_, [context](const CompletedIOItem& item) {
    return item.context == context;
  });
  return true;
}

void WinIOMessagePump::PumpLoop() {
  Delegate* delegate = state_->delegate;
  for (;;) {
    bool more_work = delegate->RunImmediateWork();
    if (state_->quit_requested)
      break;
    // A timeout of 0 makes this a non-blocking poll: at most one completion between the immediate
    // and the delayed work.
    more_work |= WaitForCompletion(0);
    if (state_->quit_requested)
      break;
    more_work |= delegate->RunDueDelayedWork(&delayed_work_time_);
    if (state_->quit_requested)
      break;
    if (more_work)
      continue;
    more_work = delegate->RunIdleWork();
    if (state_->quit_requested)
      break;
    if (more_work)
      continue;
    // Reached only when no step ran anything; blocks for the wait derived from the pending
    // delayed-work time until a descriptor or the wake eventfd becomes ready.
    WaitForCompletion(WaitTimeFromDelay(CurrentDelayMs()));
  }
}

bool WinIOMessagePump::GetCompletion(uint32_t timeout_ms,
                                     CompletedIOItem* item) {
  if (queued_items_.empty()) {
    if (!is_valid())
      return false;
    // platform::INFINITE maps to epoll's -1 (no timeout); any other value is clamped to INT_MAX,
    // so 3000000000 ms becomes 2147483647.
    int timeout = timeout_ms == platform::INFINITE
                      ? -1
                      : static_cast<int>(std::min<uint32_t>(timeout_ms, INT_MAX));
    epoll_event events[kMaxEventsPerWait];
    int n = epoll_wait(epoll_fd_, events, kMaxEventsPerWait, timeout);
    for (int i = 0; i < n; ++i) {
      CompletedIOItem ready;
      if (events[i].data.ptr == this) {
        ready.key = this;
        ready.context = this;
      } else {
        auto* context = static_cast<IOCompletionContext*>(events[i].data.ptr);
        ready.key = context->handler;
        ready.context = context;
        // `bytes` carries the epoll event mask (EPOLLIN, EPOLLERR, ...), not a byte count.
        ready.bytes = events[i].events;
        // On EPOLLERR the pending socket error is read into `error`; if getsockopt fails, `error`
        // stays 0.
        if (events[i].events & EPOLLERR) {
          int error = 0;
          socklen_t len = sizeof(error);
          if (getsockopt(context->fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0)
            ready.error = static_cast<uint32_t>(error);
        }
      }
      queued_items_.push_back(ready);
    }
  }
  // Still empty after a timeout, an interrupted wait or an invalid pump.
  if (queued_items_.empty())
    return false;
  *item = queued_items_.front();
  queued_items_.pop_front();
  return true;
}

bool WinIOMessagePump::WaitForCompletion(uint32_t timeout_ms) {
  CompletedIOItem item;
  if (!GetCompletion(timeout_ms, &item))
    return false;

  if (item.key == this && item.context == this) {
    // Drain before clearing the flag: a kick sent in between is then
    // covered by the immediate work the caller runs next.
    uint64_t count;
    // The eventfd is non-blocking: the first read returns and resets the whole counter, the next
    // fails with EAGAIN and ends the loop.
    while (read(wake_fd_, &count, sizeof(count)) > 0) {
    }
    have_work_.store(0);
    return true;
  }

  auto* context = static_cast<IOCompletionContext*>(item.context);
  // Its context was stopped after the item was queued; it still counts as work.
  if (!watched_.count(context))
    return true;  // Stopped after the completion was queued.
  if (!context->handler) {
    // An orphaned context is unregistered, then freed: the pump owns it once the handler is null.
    StopWatching(context);
    delete context;
    return true;
  }
  // Observers bracket only handler calls; wake-ups and orphans do not notify them.
  observers_.Notify([](IOObserver* o) { o->WillHandleCompletion(); });
  context->handler->OnCompletion(context, item.bytes, item.error);
  observers_.Notify([](IOObserver* o) { o->DidHandleCompletion(); });
  return true;
}

}  // namespace nbase
