// Everything the port knows about one window. Private to the port.
//
// A record is written only on the thread that owns the window, except for what
// is marked otherwise; other threads reach a window through its queue (posts,
// sends, invalidation), never by writing the record.
#ifndef PLATFORM_WINDOW_RECORD_H_
#define PLATFORM_WINDOW_RECORD_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_types.h"

namespace platform::internal {

class ThreadQueue;

// The backend's part of a window.
struct NativeWindow {
  virtual ~NativeWindow() = default;
};

// Handles are serial numbers, never addresses, so a stale handle can not reach
// a later window.
struct Window {
  // Set before the window enters the table and never changed: any thread.
  HWND hwnd = nullptr;
  std::shared_ptr<ThreadQueue> queue;  // Of the owning thread.
  std::thread::id thread;
  bool message_only = false;
  std::wstring class_name;

  // Owning thread only.
  UINT class_style = 0;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // Owner of a top-level window, or HWND_MESSAGE.
  std::wstring text;
  intptr_t user_data = 0;
  bool destroying = false;
  RECT rect;          // Screen coordinates.
  RECT restore_rect;  // Before maximising or minimising.
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool was_maximized = false;  // Restoring a minimised window maximises it again.
  // The window it was placed right below, until something else restacks it.
  HWND placed_below = nullptr;
  // Pointer tracking (TrackMouseEvent).
  DWORD track_flags = 0;
  DWORD hover_ms = 400;
  POINT hover_origin;
  // Window region (SetWindowRgn) as horizontal spans in window coordinates;
  // has_region false: the whole rectangle.
  bool has_region = false;
  std::vector<RECT> region;
  // Owned by the backend; null for message-only windows.
  std::unique_ptr<NativeWindow> native;
};

inline RECT ClientRectOf(const Window& w) {
  return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

}  // namespace platform::internal

#endif  // PLATFORM_WINDOW_RECORD_H_
