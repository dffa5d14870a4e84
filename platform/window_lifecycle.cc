/*
 * Creates and destroys windows in the order Win32 uses. CreateWindowExW checks the class and
 * owner, builds a Window record with default geometry, creates the native part unless the window
 * is message-only, and enters the record in the table. It then sends WM_NCCREATE and WM_CREATE
 * with a CREATESTRUCTW, and only afterwards applies the initial visible or maximised state.
 * DestroyWindow destroys owned windows first, hides the window, sends WM_DESTROY and WM_NCDESTROY,
 * then drops it from the table and its queue and frees the native part.
 */
#include <algorithm>

#include "platform/class_registry.h"
#include "platform/input.h"
#include "platform/native_backend.h"
#include "platform/thread_queue.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform {

using internal::FindWindow;
using internal::ThreadQueue;
using internal::Window;

HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* title,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param) {
  if (!class_name)
    return nullptr;
  internal::WindowClass cls;
  if (!internal::LookupClass(class_name, &cls)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  if (parent && parent != HWND_MESSAGE && !FindWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->class_style = cls.settings.style;
  window->proc = cls.settings.lpfnWndProc;
  window->hwnd = internal::NewWindowHandle();
  window->queue = ThreadQueue::CurrentShared();
  window->thread = std::this_thread::get_id();
  window->class_name = class_name;
  window->style = style;
  window->ex_style = ex_style;
  window->parent = parent;
  window->message_only = parent == HWND_MESSAGE;
  if (title)
    window->text = title;
  // Either coordinate alone being CW_USEDEFAULT resets both: x = CW_USEDEFAULT with y = 50 places
  // the window at (100, 100).
  if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
    x = 100;
    y = 100;
  }
  if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
    width = 800;
    height = 600;
  }
  // A negative size is clamped to zero, so width -5 gives right == left.
  window->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  window->restore_rect = window->rect;
  // The show and size bits are kept out of the record and applied only after WM_CREATE succeeds.
  // cs.style still carries them as the caller passed them.
  DWORD initial = style & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  window->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  if (!window->message_only && !internal::CurrentBackend()->CreateNative(window.get()))
    return nullptr;
  // The window enters the table before WM_NCCREATE, so the procedure can already use its handle
  // there, as the test fixture does with SetWindowLongPtrW.
  internal::AddWindow(window);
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
    internal::RemoveWindow(hwnd);
    window->queue->ForgetWindow(hwnd);
    if (window->native)
      internal::CurrentBackend()->DestroyNative(window.get());
    return nullptr;
  }
  // A -1 from WM_CREATE tears the window down through DestroyWindow, so the procedure still gets
  // WM_DESTROY and WM_NCDESTROY.
  if (internal::CallProc(window, WM_CREATE, 0, lparam) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed the window while handling WM_CREATE.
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
  // ShowWindow runs the procedure again, which may destroy the window.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = FindWindow(hwnd);
  // The destroying flag makes a nested call return 0, for example a DestroyWindow call from the
  // procedure during WM_DESTROY.
  if (!window || window->thread != std::this_thread::get_id() || window->destroying)
    return 0;
  window->destroying = true;
  // Owned windows go first, as Win32 does.
  for (auto& owned : internal::OwnedWindows(hwnd))
    DestroyWindow(owned->hwnd);
  if (window->visible && !window->message_only)
    internal::SetVisible(window, false, false);
  internal::ForgetWindowInput(window.get());
  internal::CallProc(window, WM_DESTROY, 0, 0);
  internal::CallProc(window, WM_NCDESTROY, 0, 0);
  // Repeated after the procedure's last two messages, so any input state it set while handling
  // them is dropped as well.
  internal::ForgetWindowInput(window.get());
  // The window leaves the table only after WM_NCDESTROY, so handle calls made inside the procedure
  // still find it.
  internal::RemoveWindow(hwnd);
  window->queue->ForgetWindow(hwnd);
  if (window->native)
    internal::CurrentBackend()->DestroyNative(window.get());
  return 1;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) ? 1 : 0; }

}  // namespace platform
