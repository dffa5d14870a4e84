#include "platform/message_queue.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>

#include "platform/input.h"
#include "platform/native_backend.h"
#include "platform/thread_queue.h"

namespace platform {

namespace internal {

namespace {

struct WindowClass {
  UINT style = 0;
  WNDPROC proc = nullptr;
  ATOM atom = 0;
};

std::mutex g_table_mu;
std::unordered_map<HWND, std::shared_ptr<Window>>& Table() {
  static auto* table = new std::unordered_map<HWND, std::shared_ptr<Window>>();
  return *table;
}
std::map<std::wstring, WindowClass>& Classes() {
  static auto* classes = new std::map<std::wstring, WindowClass>();
  return *classes;
}
ATOM g_next_atom = 0xC000;
// Handles count up in steps of 4 from a value no pointer-sized sentinel uses.
std::atomic<uintptr_t> g_next_handle{0x10000};

void Unregister(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_table_mu);
  Table().erase(hwnd);
}

}  // namespace

std::shared_ptr<Window> FindWindow(HWND hwnd) {
  if (!hwnd)
    return nullptr;
  std::lock_guard<std::mutex> lock(g_table_mu);
  auto it = Table().find(hwnd);
  return it == Table().end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> WindowsOfThread(std::thread::id thread) {
  std::vector<std::shared_ptr<Window>> result;
  std::lock_guard<std::mutex> lock(g_table_mu);
  for (auto& [hwnd, window] : Table()) {
    if (window->thread == thread)
      result.push_back(window);
  }
  return result;
}

void ForgetWindowsOfThread(std::thread::id thread) {
  auto windows = WindowsOfThread(thread);
  for (auto& window : windows)
    Unregister(window->hwnd);
  for (auto& window : windows) {
    ForgetWindowInput(window.get());
    if (window->native)
      CurrentBackend()->DestroyNative(window.get());
  }
}

namespace {

// Whether some window may need painting. Peeks test it before taking the
// table lock; it is cleared before a scan and set again when the scan finds
// one, so a window invalidated meanwhile is never missed.
std::atomic<bool> g_paint_maybe_pending{false};

// The first window of |thread| that needs painting and passes |hwnd|, or null.
HWND FindPaintPending(std::thread::id thread, HWND hwnd) {
  if (!g_paint_maybe_pending.exchange(false, std::memory_order_acq_rel))
    return nullptr;
  HWND found = nullptr;
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(g_table_mu);
    for (auto& [handle, window] : Table()) {
      if (!window->needs_paint)
        continue;
      any = true;
      if (window->thread == thread && (!hwnd || hwnd == handle)) {
        found = handle;
        break;
      }
    }
  }
  if (any)
    g_paint_maybe_pending.store(true, std::memory_order_release);
  return found;
}

}  // namespace

void NotePaintPending() { g_paint_maybe_pending.store(true, std::memory_order_release); }

bool NextPaintMessage(std::thread::id thread, HWND hwnd, UINT min, UINT max, MSG* msg) {
  if (!(min == 0 && max == 0) && !(WM_PAINT >= min && WM_PAINT <= max))
    return false;
  HWND found = FindPaintPending(thread, hwnd);
  if (!found)
    return false;
  *msg = MSG{};
  msg->hwnd = found;
  msg->message = WM_PAINT;
  msg->time = static_cast<DWORD>(NowMs());
  msg->pt = CurrentBackend()->CursorPos();
  return true;
}

bool ThreadHasPaint(std::thread::id thread) { return FindPaintPending(thread, nullptr) != nullptr; }

LRESULT CallProc(const std::shared_ptr<Window>& window, UINT message, WPARAM wparam,
                 LPARAM lparam) {
  WNDPROC proc = window->proc;
  return proc ? proc(window->hwnd, message, wparam, lparam) : 0;
}

}  // namespace internal

using internal::FindWindow;
using internal::ThreadQueue;
using internal::Window;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName)
    return 0;
  std::lock_guard<std::mutex> lock(internal::g_table_mu);
  auto& classes = internal::Classes();
  if (classes.count(wc->lpszClassName))
    return 0;
  internal::WindowClass cls{wc->style, wc->lpfnWndProc, internal::g_next_atom++};
  classes[wc->lpszClassName] = cls;
  return cls.atom;
}

BOOL UnregisterClassW(const wchar_t* class_name, void* /*instance*/) {
  if (!class_name)
    return 0;
  std::lock_guard<std::mutex> lock(internal::g_table_mu);
  for (auto& [hwnd, window] : internal::Table()) {
    if (window->class_name == class_name)
      return 0;  // Win32 refuses while windows of the class exist.
  }
  return internal::Classes().erase(class_name) ? 1 : 0;
}

HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* title,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param) {
  if (!class_name)
    return nullptr;
  auto window = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> lock(internal::g_table_mu);
    auto it = internal::Classes().find(class_name);
    if (it == internal::Classes().end())
      return nullptr;
    window->class_style = it->second.style;
    window->proc = it->second.proc;
  }
  if (parent && parent != HWND_MESSAGE && !FindWindow(parent))
    return nullptr;
  window->hwnd = reinterpret_cast<HWND>(internal::g_next_handle.fetch_add(4));
  window->queue = ThreadQueue::CurrentShared();
  window->thread = std::this_thread::get_id();
  window->class_name = class_name;
  window->style = style;
  window->ex_style = ex_style;
  window->parent = parent;
  window->message_only = parent == HWND_MESSAGE;
  if (title)
    window->text = title;
  if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
    x = 100;
    y = 100;
  }
  if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
    width = 800;
    height = 600;
  }
  window->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  window->restore_rect = window->rect;
  DWORD initial = style & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  window->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  if (!window->message_only && !internal::CurrentBackend()->CreateNative(window.get()))
    return nullptr;
  {
    std::lock_guard<std::mutex> lock(internal::g_table_mu);
    internal::Table()[window->hwnd] = window;
  }
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  HWND hwnd = window->hwnd;
  auto lparam = reinterpret_cast<LPARAM>(&cs);
  if (!internal::CallProc(window, WM_NCCREATE, 0, lparam)) {
    // Win32 still closes a refused window with WM_NCDESTROY.
    window->destroying = true;
    internal::CallProc(window, WM_NCDESTROY, 0, 0);
    internal::Unregister(hwnd);
    window->queue->ForgetWindow(hwnd);
    if (window->native)
      internal::CurrentBackend()->DestroyNative(window.get());
    return nullptr;
  }
  if (internal::CallProc(window, WM_CREATE, 0, lparam) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd))
    return nullptr;
  if (!window->message_only) {
    if (initial & WS_MAXIMIZE) {
      if (initial & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      else
        internal::Maximize(window);
    } else if (initial & WS_VISIBLE) {
      ShowWindow(hwnd, SW_SHOW);
    }
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = FindWindow(hwnd);
  if (!window || window->thread != std::this_thread::get_id() || window->destroying)
    return 0;
  window->destroying = true;
  // Owned windows go first, as Win32 does.
  for (auto& other : internal::WindowsOfThread(window->thread)) {
    if (other->parent == hwnd)
      DestroyWindow(other->hwnd);
  }
  if (window->visible && !window->message_only)
    internal::SetVisible(window, false, false);
  internal::ForgetWindowInput(window.get());
  internal::CallProc(window, WM_DESTROY, 0, 0);
  internal::CallProc(window, WM_NCDESTROY, 0, 0);
  internal::ForgetWindowInput(window.get());
  internal::Unregister(hwnd);
  window->queue->ForgetWindow(hwnd);
  if (window->native)
    internal::CurrentBackend()->DestroyNative(window.get());
  return 1;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) ? 1 : 0; }

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = static_cast<DWORD>(internal::NowMs());
  msg.pt = internal::CurrentBackend()->CursorPos();
  if (!hwnd)  // A thread message, as Win32's PostMessage(NULL) is.
    return ThreadQueue::Current()->Post(msg) ? 1 : 0;
  auto window = FindWindow(hwnd);
  if (!window)
    return 0;
  return window->queue->Post(msg) ? 1 : 0;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto window = FindWindow(hwnd);
  if (!window)
    return 0;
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
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(internal::NowMs()));
    return 0;
  }
  auto window = FindWindow(msg->hwnd);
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
  if (fd < 0 || !on_readable)
    return 0;
  return ThreadQueue::Current()->Watch(fd, std::move(on_readable), nullptr);
}

void UnwatchFd(int watch_id) { ThreadQueue::Current()->Unwatch(watch_id); }

}  // namespace platform
