// The port's own small windows: the message box and tooltips. What they look
// like is the backend's; where they go and how the box is modal is decided here.
#include <algorithm>

#include "platform/desktop_policy.h"
#include "platform/input.h"
#include "platform/native_backend.h"
#include "platform/pointer_state.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "platform/window_table.h"

namespace platform {

using internal::CurrentBackend;

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT /*type*/) {
  auto w = internal::FindNativeWindow(owner);
  // The owner takes no input while the box is up, as with the system's box.
  bool was_active = w && GetActiveWindow() == owner;
  bool disabled = w && EnableWindow(owner, 0) == 0;
  // Centred on the owner, or on the work area under the pointer.
  RECT centre_on = w && w->visible && !w->minimized
                       ? w->rect
                       : internal::WorkAreaAt(internal::CursorPosition());
  internal::NativeBackend* backend = CurrentBackend();
  int box = backend->OpenMessageBox(w.get(), text ? text : L"", caption ? caption : L"Error",
                                    centre_on);
  // Modal, as the system's box: the thread's other messages (other boxes
  // among them) keep being dispatched until this one is answered.
  while (box && !backend->MessageBoxAnswered(box)) {
    MSG msg;
    bool quit = false;
    while (!backend->MessageBoxAnswered(box) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Ends the box; the loop outside still has to see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (quit)
      break;
    if (!backend->MessageBoxAnswered(box))
      MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, 0);
  }
  if (box)
    backend->CloseMessageBox(box);
  if (disabled && IsWindow(owner))
    EnableWindow(owner, 1);
  // Activation and the keyboard go back to the owner, as when a dialog closes.
  if (was_active && IsWindowVisible(owner) && !IsIconic(owner))
    SetFocus(owner);
  return box ? IDOK : 0;
}

void ShowTooltip(HWND owner, const std::wstring& text, POINT screen_point, int max_width) {
  auto w = internal::FindNativeWindow(owner);
  if (!w)
    return;
  SIZE size = CurrentBackend()->MeasureTooltip(text, max_width);
  POINT at = internal::KeepOnWorkArea(screen_point, size);
  CurrentBackend()->ShowTooltip(w.get(), text, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy},
                                max_width);
}

void HideTooltip(HWND owner) {
  if (auto w = internal::FindNativeWindow(owner))
    CurrentBackend()->HideTooltip(w.get());
}

}  // namespace platform
