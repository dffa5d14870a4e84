// A borderless layered window drawn by hand into a BGRA buffer: soft shadow,
// caption to drag, edges to resize, M to maximise or restore, F1 for a message
// box, a hover tooltip, and an owned window that follows it (hidden while the
// main window is maximised, as there is no room beside it). Runs on X11 (falls
// back to headless).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window.h"

using namespace platform;

namespace {

// Width of the shadow band drawn inside the client area of a layered window that is not maximised;
// hit testing and the companion's vertical offset use it too.
constexpr int kShadow = 12;
constexpr int kCaption = 36;
constexpr int kBorder = 6;
// Proc serves both windows, so these tell which one a message is for; g_buddy is null until the
// companion is created.
HWND g_main = nullptr;
HWND g_buddy = nullptr;

// Scales each colour channel by alpha: 0x80FF0000 gives red 255 * 128 / 255 = 128, so 0x80800000.
uint32_t Premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  auto ch = [&](int shift) { return (((argb >> shift) & 0xFF) * a / 255) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

void Paint(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  int w = rc.right, h = rc.bottom;
  if (w <= 0 || h <= 0)
    return;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  bool layered = GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED;
  // The companion is not layered, so it gets no shadow; a maximised main window has none either.
  int inset = layered && !IsZoomed(hwnd) ? kShadow : 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Distance outside the inset rectangle on each axis, zero inside it.
      int dx = std::max({inset - x, x - (w - 1 - inset), 0});
      int dy = std::max({inset - y, y - (h - 1 - inset), 0});
      uint32_t c;
      if (dx || dy) {
        int d = std::max(dx, dy);
        // Alpha fades outward: with inset 12, d = 1 gives 90 * 12 / 13 = 83 and d = 12 gives 90 /
        // 13 = 6. The colour channels are zero, so the shadow is black.
        uint32_t a = static_cast<uint32_t>(90 * (inset - d + 1) / (inset + 1));
        c = Premultiply(a << 24);
      } else if (y < inset + kCaption) {
        // The caption band starts below the shadow, so it lines up with hit testing.
        c = 0xFF2B3A55;
      } else {
        c = hwnd == g_main ? 0xFFF2F0EA : 0xFFDDE8F0;
      }
      px[static_cast<size_t>(y) * w + x] = c;
    }
  }
  PresentSurface(hwnd, reinterpret_cast<uint8_t*>(px.data()), w, h, w * 4, nullptr, 255);
}

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      Paint(hwnd);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      // Screen coordinates are read as signed 16-bit halves, so positions left of or above the
      // origin stay negative.
      POINT p{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>(lparam >> 16)};
      ScreenToClient(hwnd, &p);
      RECT r;
      GetClientRect(hwnd, &r);
      // A maximised window has no shadow and no resize edges, only caption and client.
      int s = IsZoomed(hwnd) ? 0 : kShadow;
      if (!IsZoomed(hwnd)) {
        // The resize band covers the shadow plus kBorder pixels inside it; corners are tested
        // first so they win over plain edges.
        bool left = p.x < s + kBorder, right = p.x >= r.right - s - kBorder;
        bool top = p.y < s + kBorder, bottom = p.y >= r.bottom - s - kBorder;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
      }
      return p.y < s + kCaption ? HTCAPTION : HTCLIENT;
    }
    case WM_NCLBUTTONDBLCLK:
      return 0;  // Double clicks on the caption do not maximise.
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE: {
      // A tooltip goes as soon as the pointer moves on; resting again brings it back.
      HideTooltip(hwnd);
      // Tracking is re-armed on every move, so WM_MOUSEHOVER comes 500 ms after the pointer rests
      // and WM_MOUSELEAVE hides the tooltip.
      TRACKMOUSEEVENT t;
      t.dwFlags = TME_HOVER | TME_LEAVE;
      t.hwndTrack = hwnd;
      t.dwHoverTime = 500;
      TrackMouseEvent(&t);
      return 0;
    }
    case WM_MOUSEHOVER: {
      POINT p;
      GetCursorPos(&p);
      // Shown 12 pixels right of and 18 below the pointer, wrapped at 280 pixels.
      ShowTooltip(hwnd,
                  L"\u62d6\u52a8\u6807\u9898\u680f\u79fb\u52a8\u7a97\u53e3\uff0c"
                  L"\u62d6\u52a8\u8fb9\u7f18\u7f29\u653e\u3002\n"
                  L"Drag the caption; resize by the edges; M maximises or restores; F1 "
                  L"shows a message box.",
                  POINT{p.x + 12, p.y + 18}, 280);
      return 0;
    }
    case WM_MOUSELEAVE:
      HideTooltip(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      HideTooltip(hwnd);
      // Passed on after hiding the tooltip, so caption drags and edge resizes still happen.
      return DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_KEYDOWN:
      HideTooltip(hwnd);
      if (wparam == VK_F1)
        MessageBoxW(hwnd, L"Duskmere \u7a97\u53e3\u6f14\u793a\u3002", L"Duskmere", MB_OK);
      if (wparam == 'M')
        SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
      if (wparam == VK_ESCAPE)
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      // Only the main window moves the companion: 8 pixels right of its outer edge and kShadow
      // down, level with the drawn frame. It is hidden while maximised or minimised and shown
      // again only if the main window is visible.
      if (hwnd == g_main && g_buddy) {
        HideTooltip(hwnd);
        RECT r;
        GetWindowRect(hwnd, &r);
        bool room = !IsZoomed(hwnd) && !IsIconic(hwnd);
        SetWindowPos(g_buddy, nullptr, r.right + 8, r.top + kShadow, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (room ? (IsWindowVisible(hwnd) ? SWP_SHOWWINDOW : 0) : SWP_HIDEWINDOW));
      }
      return DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_DESTROY:
      // Only the main window's destruction ends the message loop.
      if (hwnd == g_main)
        PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int main() {
  if (!InitializeBackend(Backend::kX11))
    std::fprintf(stderr, "window_demo: no X display; running headless\n");
  WNDCLASSEXW wc;
  // Without CS_DBLCLKS no double-click messages arrive; the caption's double click is then
  // swallowed in Proc.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"DuskmereDemo";
  RegisterClassExW(&wc);
  g_main = CreateWindowExW(WS_EX_LAYERED, L"DuskmereDemo", L"Duskmere", WS_POPUP, 200, 150, 480, 320,
                           nullptr, nullptr, nullptr, nullptr);
  g_buddy = CreateWindowExW(WS_EX_TOOLWINDOW, L"DuskmereDemo", L"Duskmere companion", WS_POPUP,
                            0, 0, 160, 120, g_main, nullptr, nullptr, nullptr);
  if (!g_main || !g_buddy)
    return 1;
  // g_buddy was still null for any messages the main window got while being created, so this
  // places the companion once; the main window is not visible yet, so it is shown explicitly
  // below.
  SendMessageW(g_main, WM_MOVE, 0, 0);
  ShowWindow(g_main, SW_SHOWNORMAL);
  ShowWindow(g_buddy, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The value given to PostQuitMessage, here 0.
  return static_cast<int>(msg.wParam);
}
