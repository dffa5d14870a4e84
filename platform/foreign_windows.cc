// Windows of other clients (an embedded browser's) placed into ours.
#include "platform/native_backend.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform {

// Zero means "no id": a handle with no native window gives 0, and each call below refuses a zero
// id before asking the backend.
uint64_t GetNativeWindowId(HWND hwnd) {
  auto w = internal::FindNativeWindow(hwnd);
  return w ? internal::CurrentBackend()->NativeId(w.get()) : 0;
}

BOOL SetForeignWindowPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) {
  return id && internal::CurrentBackend()->ForeignPos(id, x, y, cx, cy, flags) ? 1 : 0;
}

BOOL ShowForeignWindow(uint64_t id, int command) {
  return id && internal::CurrentBackend()->ForeignShow(id, command != SW_HIDE) ? 1 : 0;
}

// Also fails when `parent` has no native window.
BOOL SetForeignParent(uint64_t id, HWND parent, int x, int y) {
  auto w = internal::FindNativeWindow(parent);
  return id && w && internal::CurrentBackend()->ForeignParent(id, w.get(), x, y) ? 1 : 0;
}

}  // namespace platform
