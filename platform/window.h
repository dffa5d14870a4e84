// Native windows: the Win32-shaped calls the framework makes on top-level
// windows, with Win32's names, numbers and message order.
//
// Geometry: a window's rectangle is in screen pixels; windows have no non-client
// area of their own (frames are drawn by the framework, or by the window manager
// for WS_CAPTION windows, outside the rectangle), so the client rectangle is
// (0, 0, width, height). All calls act on windows of the calling thread unless
// noted; PostMessageW/SendMessageW (message_queue.h) reach any thread.
#ifndef PLATFORM_WINDOW_H_
#define PLATFORM_WINDOW_H_

#include <cstdint>
#include <string>

#include "platform/message_queue.h"
#include "platform/win32_types.h"

namespace platform {

// Styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;  // Clicks pass through.
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;   // Not on the taskbar.
constexpr DWORD WS_EX_LAYERED = 0x00080000;      // Per-pixel alpha.
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr UINT GW_OWNER = 4;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

// WM_SIZE wParam, WM_ACTIVATE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_NCHITTEST results.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;

// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// More messages.
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_APP = 0x8000;

// Mouse and keys.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 up to VK_F12.
constexpr int VK_F12 = 0x7B;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;      // Maximised size.
  POINT ptMaxPosition;  // Maximised position, relative to the monitor's origin.
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct PAINTSTRUCT {
  void* hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;
};

// Window calls -----------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int command);  // Returns whether it was visible before.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, const wchar_t* text);
std::wstring GetWindowTextW(HWND hwnd);
// Disabled windows drop mouse and key input. Returns whether it was disabled.
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND SetFocus(HWND hwnd);  // Returns the previous focus.
HWND GetFocus();
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
intptr_t GetWindowLongPtrW(HWND hwnd, int index);
// GWL_STYLE: WS_VISIBLE, WS_DISABLED and WS_CAPTION changes take effect;
// GWL_EXSTYLE: WS_EX_TRANSPARENT and WS_EX_TOOLWINDOW take effect.
intptr_t SetWindowLongPtrW(HWND hwnd, int index, intptr_t value);
HWND GetParent(HWND hwnd);  // The owner of a top-level window.
HWND GetWindow(HWND hwnd, UINT command);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);

// Painting: the update rectangle is the union of invalidated rectangles (client
// coordinates); WM_PAINT is synthesised while it is not empty.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Also returns only once the display has read the window's last frame
// presented from surface memory (below), so that it may be painted over.
void* BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// Presents a premultiplied BGRA surface (top-down rows of `stride` bytes) whose
// size is the client size: only `dirty` (client coordinates; null = all) is
// copied. For WS_EX_LAYERED windows `alpha` scales the whole window; others
// ignore it. False when the surface does not match the window.
BOOL PresentSurface(HWND hwnd, const uint8_t* bgra, int width, int height, int stride,
                    const RECT* dirty, uint8_t alpha);

// Changes only the constant alpha of a layered window's last frame. TRUE when
// the display applies it as it composites, with no pixels sent again; FALSE
// when it cannot (no compositor, no frame yet, not layered): the caller then
// presents the frame again with the new alpha.
BOOL SetLayeredAlpha(HWND hwnd, uint8_t alpha);

// Zeroed memory for a `width` x `height` surface of `hwnd` (rows of width * 4
// bytes) that PresentSurface hands to the display as it stands, without a
// copy of its own: shared with the display server where the backend can.
// Null where it cannot; the caller then keeps memory of its own. Freed with
// FreeSurfaceMemory, on the window's thread, before or after the window goes.
uint8_t* AllocateSurfaceMemory(HWND hwnd, int width, int height);
void FreeSurfaceMemory(uint8_t* pixels);
// Hands back at once the surface memory kept a moment for the next surface,
// for a window that let its surface go because it stays unchanged.
void TrimSurfaceMemory();

// Mouse and keyboard ------------------------------------------------------------

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(POINT* point);
int16_t GetKeyState(int virtual_key);  // High bit: down; low bit: toggled.

constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;  // 400 ms.
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
// One WM_MOUSEHOVER when the pointer rests (within 4 pixels) for the hover time,
// one WM_MOUSELEAVE when it leaves the window; each ends its kind of tracking.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

struct CursorShape;
using HCURSOR = CursorShape*;
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_HAND = 32649;
HCURSOR LoadCursorW(void* instance, int id);  // Null for shapes not offered.
HCURSOR SetCursor(HCURSOR cursor);            // Applies to the window under the pointer.

// Monitors ----------------------------------------------------------------------

struct MonitorRecord;
using HMONITOR = MonitorRecord*;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
int GetSystemMetrics(int index);

// Message box -------------------------------------------------------------------

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr int IDOK = 1;
// A minimal modal dialog (text and an OK button); returns IDOK once dismissed.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// Whether a compositor blends windows with what lies below them (on X11: the
// screen's _NET_WM_CM_Sn selection has an owner; looked up at most twice a
// second). Without one, translucent pixels of a layered window cannot blend.
BOOL IsCompositionActive();

// Tooltips ----------------------------------------------------------------------

// A small always-on-top window showing `text` (wrapped at `max_width` pixels when
// positive) with its top-left corner at `screen_point`. One per owner window.
void ShowTooltip(HWND owner, const std::wstring& text, POINT screen_point, int max_width);
void HideTooltip(HWND owner);

// Foreign child windows ----------------------------------------------------------

// The native window id (the X11 window id) of a window; 0 when it has none.
uint64_t GetNativeWindowId(HWND hwnd);
// Calls on a window created by another client (an embedded browser), by its id:
// position relative to the parent's client area, visibility, and reparenting
// into one of our windows. False when the id is not a window.
BOOL SetForeignWindowPos(uint64_t id, int x, int y, int cx, int cy, UINT flags);
BOOL ShowForeignWindow(uint64_t id, int command);
BOOL SetForeignParent(uint64_t id, HWND parent, int x, int y);

}  // namespace platform

#endif  // PLATFORM_WINDOW_H_
