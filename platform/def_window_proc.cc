/*
 * Default handling of window messages. Input-related messages go first to internal::DefaultInput.
 * The rest get fixed answers here: WM_CLOSE destroys the window and WM_SETTEXT stores the new text
 * on the window record.
 */
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/window_table.h"

namespace platform {

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (internal::DefaultInput(hwnd, message, wparam, lparam, &result))
    return result;
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      // A handle with no window record makes WM_SETTEXT return 0, so nothing is stored.
      if (auto window = internal::FindWindow(hwnd)) {
        const auto* text = reinterpret_cast<const wchar_t*>(lparam);
        // A null lparam stores an empty text rather than failing.
        window->text = text ? text : L"";
        return 1;
      }
      return 0;
    case WM_NCHITTEST:
      return 1;  // HTCLIENT
    default:
      return 0;
  }
}

}  // namespace platform
