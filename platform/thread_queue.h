// The message queue of one thread, and the process-wide table of windows.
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

namespace platform::internal {

class ThreadQueue;

// The backend's part of a window.
struct NativeWindow {
  virtual ~NativeWindow() = default;
};

// Milliseconds of CLOCK_MONOTONIC.
uint64_t NowMs();

// Everything the port knows about a window. Handles are serial numbers, never
// addresses, so a stale handle can not reach a later window.
struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<ThreadQueue> queue;  // Of the owning thread.
  std::thread::id thread;
  std::wstring class_name;
  UINT class_style = 0;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // Owner of a top-level window, or HWND_MESSAGE.
  bool message_only = false;
  std::wstring text;
  intptr_t user_data = 0;
  bool destroying = false;
  bool needs_paint = false;
  RECT update_rect;  // Client coordinates; meaningful while needs_paint.
  RECT rect;          // Screen coordinates.
  RECT restore_rect;  // Before maximising or minimising.
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool was_maximized = false;  // Restoring a minimised window maximises it again.
  // Pointer tracking (TrackMouseEvent).
  DWORD track_flags = 0;
  DWORD hover_ms = 400;
  POINT hover_origin;
  uint64_t hover_since = 0;
  bool hover_timer = false;
  // Window region (SetWindowRgn) as horizontal spans in window coordinates;
  // has_region false: the whole rectangle.
  bool has_region = false;
  std::vector<RECT> region;
  // Owned by the backend; null for message-only windows.
  std::unique_ptr<NativeWindow> native;
};

// Window table. Lookups return shared pointers so a window being destroyed on
// its thread stays readable by a caller that found it just before.
std::shared_ptr<Window> FindWindow(HWND hwnd);
std::vector<std::shared_ptr<Window>> WindowsOfThread(std::thread::id thread);

// Calls the window procedure of `window` on the current thread.
LRESULT CallProc(const std::shared_ptr<Window>& window, UINT message, WPARAM wparam,
                 LPARAM lparam);

// WM_PAINT for a window of `thread` that needs painting (left in place: painting
// validates it), and whether there is one.
bool NextPaintMessage(std::thread::id thread, HWND hwnd, UINT min, UINT max, MSG* msg);
bool ThreadHasPaint(std::thread::id thread);
// Called after a window's needs_paint became true.
void NotePaintPending();

// Removes the windows of a thread that ended, without calling their procedures
// (the thread's objects are gone).
void ForgetWindowsOfThread(std::thread::id thread);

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

  // Drops queued messages, timers and pending sends of a window being destroyed.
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
  // Before sleeping: waits a little for a signal without leaving user space.
  void SpinForSignal();
  // Under mu_: kinds present now, and records newly due timers in changed_.
  UINT PresentLocked(uint64_t now);
  // Under mu_: milliseconds to the next timer, -1 for none.
  int64_t NextTimerInLocked(uint64_t now) const;
  void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
  bool AnyPendingSource();

  std::thread::id thread_;
  int event_fd_ = -1;
  // Set by Signal() until the owner next polls; spares a write per post.
  std::atomic<bool> signalled_{false};

  std::mutex mu_;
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
  UINT_PTR next_thread_timer_id_ = 1;

  std::vector<std::shared_ptr<WatchEntry>> watches_;  // Owning thread only.
};

}  // namespace platform::internal

#endif  // PLATFORM_THREAD_QUEUE_H_
