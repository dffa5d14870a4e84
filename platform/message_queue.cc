/*
 * Routes each Win32-style message call to a ThreadQueue: posts, timers and timer kills for a
 * window go to the queue recorded on that window, while a null handle or a call with no window
 * acts on the calling thread's queue from ThreadQueue::Current(). A send runs the window procedure
 * directly when the caller owns the window, and otherwise goes through the caller's own queue.
 * GetMessageW is a loop of removing peeks and unbounded waits. DispatchMessageW either calls a
 * timer procedure carried in lParam or calls the window procedure on the owning thread.
 */
#include "platform/message_queue.h"

#include "platform/input.h"
#include "platform/thread_queue.h"
#include "platform/window_table.h"

namespace platform {

using internal::FindWindow;
using internal::ThreadQueue;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  // The stamp is taken before the target is chosen, so thread messages and window messages share
  // the NowMs clock.
  msg.time = static_cast<DWORD>(internal::NowMs());
  if (!hwnd)  // A thread message, as Win32's PostMessage(NULL) is.
    return ThreadQueue::Current()->Post(msg) ? 1 : 0;
  // A window message goes to the queue stored on the window, which may belong to another thread.
  // Thread messages use the caller's queue.
  auto window = FindWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->queue->Post(msg) ? 1 : 0;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto window = FindWindow(hwnd);
  if (!window)
    return 0;
  // On the same thread nothing is queued and the result comes straight from the procedure.
  // Otherwise the caller's own queue carries the send and is told the target window.
  if (window->thread == std::this_thread::get_id())
    return internal::CallProc(window, message, wparam, lparam);
  return ThreadQueue::Current()->SendFromOtherThread(window, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) { ThreadQueue::Current()->PostQuit(exit_code); }

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg)
    return 0;
  return ThreadQueue::Current()->Peek(msg, hwnd, min, max, remove) ? 1 : 0;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg)
    return 0;
  ThreadQueue* queue = ThreadQueue::Current();
  // A peek that finds nothing is followed by an unbounded wait, then the peek is retried. WM_QUIT
  // ends the loop like any other message but makes the result 0, with the quit still stored in
  // msg.
  while (!queue->Peek(msg, hwnd, min, max, PM_REMOVE))
    queue->Wait(INFINITE, QS_ALLINPUT, 0);
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg)
    return 0;
  return internal::TranslateKey(*msg) ? 1 : 0;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg)
    return 0;
  // A WM_TIMER with a nonzero lParam is taken as a TIMERPROC. It is called with the current time
  // instead of a window lookup, which lets thread timers with a null hwnd run their procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(internal::NowMs()));
    return 0;
  }
  auto window = FindWindow(msg->hwnd);
  // Messages for dead windows, or for windows of another thread, are not delivered and yield 0.
  if (!window || window->thread != std::this_thread::get_id())
    return 0;
  return internal::CallProc(window, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  ThreadQueue::Current()->Wait(INFINITE, QS_ALLINPUT, 0);
  return 1;
}

DWORD GetQueueStatus(UINT flags) { return ThreadQueue::Current()->Status(flags); }

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const void* /*handles*/, DWORD timeout_ms,
                                  DWORD wake_mask, DWORD flags) {
  // Any nonzero handle count fails. The handles pointer is never read.
  if (count != 0)
    return WAIT_FAILED;
  return ThreadQueue::Current()->Wait(timeout_ms, wake_mask, flags);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (!hwnd)
    return ThreadQueue::Current()->SetTimer(nullptr, id, elapse_ms, proc);
  auto window = FindWindow(hwnd);
  if (!window)
    return 0;
  return window->queue->SetTimer(hwnd, id, elapse_ms, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (!hwnd)
    return ThreadQueue::Current()->KillTimer(nullptr, id) ? 1 : 0;
  auto window = FindWindow(hwnd);
  if (!window)
    return 0;
  return window->queue->KillTimer(hwnd, id) ? 1 : 0;
}

MessageFilterHook SetMessageFilterHook(MessageFilterHook hook) {
  ThreadQueue* queue = ThreadQueue::Current();
  // The old hook is moved out before the new one is installed, so the caller gets back exactly
  // what was replaced.
  MessageFilterHook previous = std::move(queue->hook);
  queue->hook = std::move(hook);
  return previous;
}

BOOL CallMsgFilterW(MSG* msg, int code) {
  // Copied so a hook may replace itself while it runs.
  MessageFilterHook hook = ThreadQueue::Current()->hook;
  return hook && hook(msg, code) ? 1 : 0;
}

int WatchFd(int fd, std::function<void()> on_readable) {
  // Rejection is signalled by 0, so a caller can tell it apart from a registration.
  if (fd < 0 || !on_readable)
    return 0;
  return ThreadQueue::Current()->Watch(fd, std::move(on_readable), nullptr);
}

void UnwatchFd(int watch_id) { ThreadQueue::Current()->Unwatch(watch_id); }

}  // namespace platform
