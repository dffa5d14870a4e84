#include "platform/thread_queue.h"

#include <poll.h>
#include <linux/futex.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "platform/pointer_state.h"
#include "platform/rect.h"
#include "platform/window_table.h"

namespace platform::internal {

namespace {

// Holds the thread's queue; its destructor runs when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue)
      queue->Shutdown();
  }
};

thread_local QueueHolder g_holder;

std::atomic<int> g_next_watch_id{1};

bool InRange(UINT message, UINT min, UINT max) {
  if (min == 0 && max == 0)
    return true;
  return message >= min && message <= max;
}

// hwnd null: anything of the thread; -1: thread messages only.
bool ForWindow(HWND msg_hwnd, HWND filter) {
  if (filter == nullptr)
    return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
    return msg_hwnd == nullptr;
  return msg_hwnd == filter;
}

// One read resets an eventfd's whole count; a second would only fail.
void Drain(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof(value)) < 0 && errno == EINTR) {
  }
}

}  // namespace

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

UINT InputKind(UINT message) {
  if (message == WM_MOUSEMOVE)
    return QS_MOUSEMOVE;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
    return QS_MOUSEBUTTON;
  if (message >= WM_KEYDOWN && message <= 0x0109)
    return QS_KEY;
  // Hover and leave come from tracking, which Win32 reports as posted.
  return QS_POSTMESSAGE;
}

ThreadQueue::ThreadQueue() : thread_(std::this_thread::get_id()) {
  event_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ThreadQueue::~ThreadQueue() {
  if (event_fd_ >= 0)
    close(event_fd_);
}

ThreadQueue* ThreadQueue::Current() {
  if (!g_holder.queue)
    g_holder.queue = std::make_shared<ThreadQueue>();
  return g_holder.queue.get();
}

std::shared_ptr<ThreadQueue> ThreadQueue::CurrentShared() {
  if (!g_holder.queue)
    g_holder.queue = std::make_shared<ThreadQueue>();
  return g_holder.queue;
}

void ThreadQueue::Signal() {
  // One write per batch: later signals find the flag set until the owner
  // resets it, just before it looks at its queue again.
  if (signalled_.exchange(1, std::memory_order_seq_cst) != 0)
    return;
  // seq_cst against SleepOnFlag: either the owner sees the flag before it
  // sleeps or this sees it asleep.
  if (sleeping_on_flag_.load(std::memory_order_seq_cst)) {
    syscall(SYS_futex, reinterpret_cast<int*>(&signalled_), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
    return;
  }
  uint64_t one = 1;
  ssize_t ignored = write(event_fd_, &one, sizeof(one));
  (void)ignored;
}

void ThreadQueue::SleepOnFlag(int timeout_ms) {
  timespec relative{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  sleeping_on_flag_.store(true, std::memory_order_seq_cst);
  // Returns at once when the flag is already set.
  syscall(SYS_futex, reinterpret_cast<int*>(&signalled_), FUTEX_WAIT_PRIVATE, 0,
          timeout_ms < 0 ? nullptr : &relative, nullptr, 0);
  sleeping_on_flag_.store(false, std::memory_order_relaxed);
}

bool ThreadQueue::Post(const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!alive_)
      return false;
    posted_.push_back(msg);
    changed_ |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    quiet_.store(false, std::memory_order_release);
  }
  Signal();
  return true;
}

void ThreadQueue::PostQuit(int exit_code) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
    quit_code_ = exit_code;
    changed_ |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    quiet_.store(false, std::memory_order_release);
  }
  Signal();
}

void ThreadQueue::QueueInput(const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    input_.push_back(msg);
    changed_ |= InputKind(msg.message);
    quiet_.store(false, std::memory_order_release);
  }
  Signal();
}

LRESULT ThreadQueue::SendFromOtherThread(const std::shared_ptr<Window>& target,
                                         UINT message, WPARAM wparam, LPARAM lparam) {
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = target->hwnd;
  sent->message = message;
  sent->wparam = wparam;
  sent->lparam = lparam;
  sent->sender = shared_from_this();
  ThreadQueue* receiver = target->queue.get();
  {
    std::lock_guard<std::mutex> lock(receiver->mu_);
    if (!receiver->alive_)
      return 0;
    receiver->sent_.push_back(sent);
    receiver->has_sent_.store(true, std::memory_order_release);
    receiver->changed_ |= QS_SENDMESSAGE;
    receiver->quiet_.store(false, std::memory_order_release);
  }
  receiver->Signal();
  for (;;) {
    signalled_.store(0, std::memory_order_seq_cst);
    DeliverSentMessages();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (sent->done)
        return sent->result;
    }
    pollfd pfd{event_fd_, POLLIN, 0};
    if (poll(&pfd, 1, -1) > 0)
      Drain(event_fd_);
  }
}

void ThreadQueue::Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  ThreadQueue* sender = sent->sender.get();
  {
    std::lock_guard<std::mutex> lock(sender->mu_);
    sent->result = result;
    sent->done = true;
  }
  sender->Signal();
}

bool ThreadQueue::DeliverSentMessages() {
  bool delivered = false;
  if (!has_sent_.load(std::memory_order_acquire))
    return false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (sent_.empty()) {
        has_sent_.store(false, std::memory_order_relaxed);
        break;
      }
      sent = sent_.front();
      sent_.pop_front();
    }
    LRESULT result = 0;
    if (auto window = FindWindow(sent->hwnd))
      result = CallProc(window, sent->message, sent->wparam, sent->lparam);
    Complete(sent, result);
    delivered = true;
  }
  return delivered;
}

UINT ThreadQueue::PresentLocked(uint64_t now) {
  UINT present = 0;
  if (!sent_.empty())
    present |= QS_SENDMESSAGE;
  if (!posted_.empty() || quit_)
    present |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const MSG& msg : input_)
    present |= InputKind(msg.message);
  if (!paint_.empty())
    present |= QS_PAINT;
  for (Timer& timer : timers_) {
    if (timer.due <= now) {
      present |= QS_TIMER;
      if (!timer.reported) {
        timer.reported = true;
        changed_ |= QS_TIMER;
      }
    }
  }
  return present;
}

int64_t ThreadQueue::NextTimerInLocked(uint64_t now) const {
  int64_t best = -1;
  for (const Timer& timer : timers_) {
    int64_t in = timer.due <= now ? 0 : static_cast<int64_t>(timer.due - now);
    if (best < 0 || in < best)
      best = in;
  }
  return best;
}

bool ThreadQueue::AnyPendingSource() {
  for (auto& watch : watches_) {
    if (watch->active && watch->pending && watch->pending())
      return true;
  }
  return false;
}

void ThreadQueue::PollSources(int timeout_ms) {
  // Reset before the caller looks at the queue, so that anything signalled
  // after that look signals anew and wakes the wait below.
  // A plain load first: the exchange would take the cache line from posting
  // threads on every pass of a busy loop.
  const bool signalled = signalled_.load(std::memory_order_relaxed) &&
                         signalled_.exchange(0, std::memory_order_acq_rel) != 0;
  if (watches_.empty()) {
    // Nothing to learn from a poll: the flag says whether there is news, and
    // a wait needs no descriptor. A signal that wrote the event meanwhile
    // costs a later poll one early return.
    if (timeout_ms != 0 && !signalled)
      SleepOnFlag(timeout_ms);
    return;
  }
  if (signalled || AnyPendingSource())
    timeout_ms = 0;
  // Copied: callbacks may add or remove watches.
  std::vector<std::shared_ptr<WatchEntry>> watches = watches_;
  std::vector<pollfd> fds;
  fds.push_back({event_fd_, POLLIN, 0});
  for (auto& watch : watches)
    fds.push_back({watch->fd, POLLIN, 0});
  int ready = poll(fds.data(), fds.size(), timeout_ms);
  if (ready < 0 && errno != EINTR)
    ready = 0;
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    // Cleared before the read, so that the next pass does not read again for
    // a signal this read already took, and a signal after it writes anew.
    signalled_.store(0, std::memory_order_seq_cst);
    Drain(event_fd_);
  }
  for (size_t i = 0; i < watches.size(); ++i) {
    auto& watch = watches[i];
    if (!watch->active)
      continue;
    bool readable = ready > 0 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR));
    if (readable || (watch->pending && watch->pending()))
      watch->on_readable();
  }
}

bool ThreadQueue::Peek(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  DeliverSentMessages();
  PollSources(0);
  DeliverSentMessages();
  if (quiet_.load(std::memory_order_acquire))
    return false;
  std::lock_guard<std::mutex> lock(mu_);
  changed_ = 0;
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (ForWindow(it->hwnd, hwnd) && InRange(it->message, min, max)) {
      *msg = *it;
      // Posting never reads the pointer; the message learns it here.
      msg->pt = CursorPosition();
      if (remove & PM_REMOVE) {
        posted_.erase(it);
        NoteIfQuietLocked();
      }
      return true;
    }
  }
  if (quit_) {
    // Taken whatever the filter, so that modal loops see it too.
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quit_code_);
    msg->time = static_cast<DWORD>(NowMs());
    msg->pt = CursorPosition();
    if (remove & PM_REMOVE)
      quit_ = false;
    return true;
  }
  for (auto it = input_.begin(); it != input_.end(); ++it) {
    if (ForWindow(it->hwnd, hwnd) && InRange(it->message, min, max)) {
      *msg = *it;
      if (remove & PM_REMOVE)
        input_.erase(it);
      return true;
    }
  }
  if (InRange(WM_PAINT, min, max)) {
    // Left in place: painting validates it.
    for (const PaintEntry& entry : paint_) {
      if (ForWindow(entry.hwnd, hwnd)) {
        *msg = MSG{};
        msg->hwnd = entry.hwnd;
        msg->message = WM_PAINT;
        msg->time = static_cast<DWORD>(NowMs());
        msg->pt = CursorPosition();
        return true;
      }
    }
  }
  // Most peeks find no timer at all; they need not read the clock.
  if (timers_.empty()) {
    NoteIfQuietLocked();
    return false;
  }
  if (!InRange(WM_TIMER, min, max))
    return false;
  const uint64_t now = NowMs();
  Timer* best = nullptr;
  for (Timer& timer : timers_) {
    if (timer.due <= now && ForWindow(timer.hwnd, hwnd) && (!best || timer.due < best->due))
      best = &timer;
  }
  if (!best)
    return false;
  *msg = MSG{};
  msg->hwnd = best->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = best->id;
  msg->lParam = reinterpret_cast<LPARAM>(best->proc);
  msg->time = static_cast<DWORD>(now);
  msg->pt = CursorPosition();
  if (remove & PM_REMOVE) {
    best->due = now + best->period;
    best->reported = false;
  }
  return true;
}

DWORD ThreadQueue::Wait(DWORD timeout_ms, DWORD wake_mask, DWORD flags) {
  const uint64_t start = timeout_ms == INFINITE ? 0 : NowMs();
  // The sleep at the end of a pass also asked every source; a flag it left
  // set only costs the next sleep an early return.
  bool just_polled = false;
  for (;;) {
    if (!just_polled)
      PollSources(0);
    // An endless wait with no timer needs no clock.
    uint64_t now = timeout_ms != INFINITE ? NowMs() : 0;
    int64_t timer_in = -1;
    // A quiet queue has nothing to report and no timer to wait for.
    if (!quiet_.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(mu_);
      if (now == 0 && !timers_.empty())
        now = NowMs();
      UINT present = PresentLocked(now);
      if (flags & MWMO_INPUTAVAILABLE) {
        if (present & wake_mask)
          return WAIT_OBJECT_0;
      } else if (changed_ & wake_mask) {
        changed_ &= ~wake_mask;
        return WAIT_OBJECT_0;
      }
      timer_in = (wake_mask & QS_TIMER) ? NextTimerInLocked(now) : -1;
    }
    int64_t left = -1;
    if (timeout_ms != INFINITE) {
      uint64_t elapsed = now - start;
      if (elapsed >= timeout_ms)
        return WAIT_TIMEOUT;
      left = static_cast<int64_t>(timeout_ms - elapsed);
    }
    if (timer_in >= 0 && (left < 0 || timer_in < left))
      left = timer_in;
    int poll_ms = left < 0 ? -1
                           : static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max()));
    PollSources(poll_ms);
    just_polled = true;
  }
}

DWORD ThreadQueue::Status(UINT flags) {
  PollSources(0);
  if (quiet_.load(std::memory_order_acquire))
    return 0;
  std::lock_guard<std::mutex> lock(mu_);
  UINT present = PresentLocked(timers_.empty() ? 0 : NowMs());
  DWORD result = ((changed_ & flags) << 16) | (present & flags);
  changed_ = 0;
  NoteIfQuietLocked();
  return result;
}

void ThreadQueue::NoteIfQuietLocked() {
  if (changed_ == 0 && sent_.empty() && posted_.empty() && !quit_ && input_.empty() &&
      paint_.empty() && timers_.empty())
    quiet_.store(true, std::memory_order_relaxed);
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  // Win32 raises short periods to 10 ms; so do we, keeping timers from spinning.
  uint64_t period = std::max<uint64_t>(elapse_ms, 10);
  // The clock counts whole milliseconds: starting from the next one keeps a
  // timer from firing up to a millisecond before its period has passed.
  uint64_t now = NowMs() + 1;
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!alive_)
      return 0;
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
      return t.hwnd == hwnd && t.id == id;
    });
    if (it != timers_.end()) {
      it->period = period;
      it->due = now + period;
      it->proc = proc;
      it->reported = false;
      result = hwnd ? id : it->id;
    } else {
      if (!hwnd) {
        // Thread timers get an id of their own, as Win32 does.
        id = next_thread_timer_id_++;
      }
      timers_.push_back(Timer{hwnd, id, period, now + period, proc, false});
      result = id;
    }
    quiet_.store(false, std::memory_order_release);
  }
  Signal();
  return result ? result : 1;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return t.hwnd == hwnd && t.id == id;
  });
  if (it == timers_.end())
    return false;
  timers_.erase(it);
  return true;
}

int ThreadQueue::Watch(int fd, std::function<void()> on_readable,
                       std::function<bool()> pending) {
  auto entry = std::make_shared<WatchEntry>();
  entry->id = g_next_watch_id++;
  entry->fd = fd;
  entry->on_readable = std::move(on_readable);
  entry->pending = std::move(pending);
  watches_.push_back(entry);
  return entry->id;
}

void ThreadQueue::Unwatch(int id) {
  for (auto it = watches_.begin(); it != watches_.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->active = false;
      watches_.erase(it);
      return;
    }
  }
}

std::vector<ThreadQueue::PaintEntry>::iterator ThreadQueue::PaintOfLocked(HWND hwnd) {
  return std::find_if(paint_.begin(), paint_.end(),
                      [hwnd](const PaintEntry& e) { return e.hwnd == hwnd; });
}

void ThreadQueue::Invalidate(HWND hwnd, const RECT* rect, const RECT* client) {
  // Another thread cannot read the window's size: it stores "everything" and
  // the owner clips on reading.
  constexpr int32_t kHuge = 1 << 30;
  RECT area = rect ? *rect : RECT{-kHuge, -kHuge, kHuge, kHuge};
  if (client && !IntersectRect(&area, area, *client))
    return;
  if (IsRectEmpty(area))
    return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!alive_)
      return;
    auto it = PaintOfLocked(hwnd);
    if (it == paint_.end())
      paint_.push_back(PaintEntry{hwnd, area});
    else
      UnionRect(&it->rect, it->rect, area);
    changed_ |= QS_PAINT;
    quiet_.store(false, std::memory_order_release);
  }
  if (std::this_thread::get_id() != thread_)
    Signal();
}

void ThreadQueue::Validate(HWND hwnd, const RECT* rect, const RECT& client) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = PaintOfLocked(hwnd);
  if (it == paint_.end())
    return;
  RECT u;
  if (!rect || !IntersectRect(&u, it->rect, client) || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                rect->bottom >= u.bottom))
    paint_.erase(it);
}

bool ThreadQueue::UpdateRect(HWND hwnd, const RECT& client, RECT* rect) {
  return ReadUpdateRect(hwnd, client, rect, false);
}

bool ThreadQueue::TakeUpdateRect(HWND hwnd, const RECT& client, RECT* rect) {
  return ReadUpdateRect(hwnd, client, rect, true);
}

bool ThreadQueue::ReadUpdateRect(HWND hwnd, const RECT& client, RECT* rect, bool validate) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = PaintOfLocked(hwnd);
  if (it == paint_.end()) {
    *rect = RECT{};
    return false;
  }
  // Clipped for the owner; an area wholly outside still asks for a paint.
  IntersectRect(rect, it->rect, client);
  if (validate)
    paint_.erase(it);
  return true;
}

void ThreadQueue::ForgetWindow(HWND hwnd) {
  std::vector<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto drop = [hwnd](const MSG& msg) { return msg.hwnd == hwnd; };
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), drop), posted_.end());
    input_.erase(std::remove_if(input_.begin(), input_.end(), drop), input_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                  timers_.end());
    auto paint = PaintOfLocked(hwnd);
    if (paint != paint_.end())
      paint_.erase(paint);
    for (auto it = sent_.begin(); it != sent_.end();) {
      if ((*it)->hwnd == hwnd) {
        orphans.push_back(*it);
        it = sent_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& sent : orphans)
    Complete(sent, 0);
}

void ThreadQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard<std::mutex> lock(mu_);
    alive_ = false;
    orphans.swap(sent_);
    posted_.clear();
    input_.clear();
    timers_.clear();
    paint_.clear();
  }
  for (auto& sent : orphans)
    Complete(sent, 0);
  watches_.clear();
  ForgetWindowsOfThread(thread_);
}

}  // namespace platform::internal
