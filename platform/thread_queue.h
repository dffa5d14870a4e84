// The message queue of one thread: sent, posted and input messages, timers,
// the windows waiting to be painted, and the descriptors the thread sleeps on.
// Private to the port: callers use message_queue.h.
#ifndef PLATFORM_THREAD_QUEUE_H_
#define PLATFORM_THREAD_QUEUE_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_queue.h"
#include "platform/win32_types.h"
#include "platform/window_record.h"

namespace platform::internal {

// Milliseconds of CLOCK_MONOTONIC.
uint64_t NowMs();

// QS_* kind of a message taken from the input queue.
UINT InputKind(UINT message);

// A message sent from another thread, waiting for its answer.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  bool done = false;  // Guarded by the sender's queue lock.
  std::shared_ptr<ThreadQueue> sender;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  ThreadQueue();
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  // The calling thread's queue, created on first use.
  static ThreadQueue* Current();
  static std::shared_ptr<ThreadQueue> CurrentShared();

  std::thread::id thread() const { return thread_; }

  // Any thread. False once the owning thread has ended.
  bool Post(const MSG& msg);
  void PostQuit(int exit_code);
  // Owning thread only: a message produced by the backend (mouse, keys).
  void QueueInput(const MSG& msg);
  // Any thread; blocks until answered. The caller's own queue keeps answering
  // messages sent to it meanwhile.
  LRESULT SendFromOtherThread(const std::shared_ptr<Window>& target, UINT message,
                              WPARAM wparam, LPARAM lparam);

  // Owning thread.
  bool Peek(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
  DWORD Wait(DWORD timeout_ms, DWORD wake_mask, DWORD flags);
  DWORD Status(UINT flags);
  // Delivers every message sent by other threads; true if one was delivered.
  bool DeliverSentMessages();

  // Timers (any thread; they fire on the owning thread).
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
  bool KillTimer(HWND hwnd, UINT_PTR id);

  // Extra wake-up sources; `pending` (optional) tells about data already read
  // from the descriptor but not yet handled (a client library's own buffer).
  int Watch(int fd, std::function<void()> on_readable, std::function<bool()> pending);
  void Unwatch(int id);

  // Painting. The update area of each window waiting to be painted lives here,
  // under the queue's lock, so any thread may invalidate. `client` clips what
  // the owning thread stores; other threads store the rectangle as given
  // (null: the whole window) and the owner clips it when it reads it.
  void Invalidate(HWND hwnd, const RECT* rect, const RECT* client);
  // Owning thread. Clears the update area when `rect` covers it (null: always);
  // a partial validation keeps the bounding rectangle, which only over-paints.
  void Validate(HWND hwnd, const RECT* rect, const RECT& client);
  // Owning thread: the update area clipped to `client`; false when none.
  bool UpdateRect(HWND hwnd, const RECT& client, RECT* rect);
  // Owning thread: as UpdateRect, and validates.
  bool TakeUpdateRect(HWND hwnd, const RECT& client, RECT* rect);

  // Drops queued messages, timers, the update area and pending sends of a
  // window being destroyed.
  void ForgetWindow(HWND hwnd);

  // Wakes the owning thread's wait.
  void Signal();

  MessageFilterHook hook;  // Owning thread only.

  // Called when the owning thread ends: fails pending sends, refuses new posts.
  void Shutdown();

 private:
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    uint64_t period;
    uint64_t due;
    TIMERPROC proc;
    bool reported;  // Its QS_TIMER was already counted as new.
  };
  struct PaintEntry {
    HWND hwnd;
    RECT rect;
  };
  struct WatchEntry {
    int id;
    int fd;
    std::function<void()> on_readable;
    std::function<bool()> pending;
    bool active = true;
  };

  // Runs the watch callbacks of readable descriptors; waits up to timeout_ms
  // (-1: no limit) for the event descriptor or a watched one. Owning thread.
  void PollSources(int timeout_ms);
  // Sleeps until Signal() or the time-out (-1: none). Owning thread.
  void SleepOnFlag(int timeout_ms);
  // Under mu_: kinds present now, and records newly due timers in changed_.
  UINT PresentLocked(uint64_t now);
  // Under mu_: sets quiet_ when nothing at all is queued or changed.
  void NoteIfQuietLocked();
  // Under mu_: milliseconds to the next timer, -1 for none.
  int64_t NextTimerInLocked(uint64_t now) const;
  void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
  bool ReadUpdateRect(HWND hwnd, const RECT& client, RECT* rect, bool validate);
  // Under mu_: the entry of `hwnd` in paint_, or end.
  std::vector<PaintEntry>::iterator PaintOfLocked(HWND hwnd);
  bool AnyPendingSource();

  std::thread::id thread_;
  int event_fd_ = -1;
  // Set by Signal() until the owner next polls; spares a write per post.
  // Also the futex word a thread with no watched descriptor sleeps on.
  std::atomic<int> signalled_{0};
  // While the owner sleeps on signalled_ rather than in poll.
  std::atomic<bool> sleeping_on_flag_{false};

  std::mutex mu_;
  // True only while nothing is queued, pending or changed, so that the
  // owner's peeks and status reads on an idle queue skip the lock. Cleared
  // under mu_ by everything that adds; set under mu_ only by the owner.
  std::atomic<bool> quiet_{true};
  std::deque<std::shared_ptr<SentMessage>> sent_;
  // Mirrors !sent_.empty() (written under mu_) so that peeks skip the lock.
  std::atomic<bool> has_sent_{false};
  std::deque<MSG> posted_;
  std::deque<MSG> input_;
  bool quit_ = false;
  int quit_code_ = 0;
  UINT changed_ = 0;
  bool alive_ = true;
  std::vector<Timer> timers_;
  std::vector<PaintEntry> paint_;  // In order of first invalidation.
  UINT_PTR next_thread_timer_id_ = 1;

  std::vector<std::shared_ptr<WatchEntry>> watches_;  // Owning thread only.
};

}  // namespace platform::internal

#endif  // PLATFORM_THREAD_QUEUE_H_
