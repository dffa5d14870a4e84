#include "platform/window.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/native_backend.h"
#include "platform/thread_queue.h"

namespace platform {

using internal::CurrentBackend;
using internal::FindWindow;
using internal::Window;

namespace {

std::shared_ptr<Window> Native(HWND hwnd) {
  auto window = FindWindow(hwnd);
  return window && !window->message_only ? window : nullptr;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top)
    return RECT{};
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a))
    return b;
  if (Empty(b))
    return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT ClientOf(const Window& w) { return RECT{0, 0, Width(w.rect), Height(w.rect)}; }

// Moves/resizes and reports it the Win32 way; `size_type` is what WM_SIZE says.
void Reposition(const std::shared_ptr<Window>& w, HWND after, int x, int y, int cx, int cy,
                UINT flags, WPARAM size_type) {
  WINDOWPOS pos;
  pos.hwnd = w->hwnd;
  pos.hwndInsertAfter = after;
  pos.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  pos.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  pos.cx = (flags & SWP_NOSIZE) ? Width(w->rect) : cx;
  pos.cy = (flags & SWP_NOSIZE) ? Height(w->rect) : cy;
  pos.flags = flags;
  internal::CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(w->hwnd))
    return;
  RECT next{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  bool moved = next.left != w->rect.left || next.top != w->rect.top;
  bool sized = Width(next) != Width(w->rect) || Height(next) != Height(w->rect);
  w->rect = next;
  if (moved || sized)
    CurrentBackend()->ApplyGeometry(w.get());
  if (!(pos.flags & SWP_NOZORDER))
    CurrentBackend()->Restack(w.get(), pos.hwndInsertAfter);
  if ((pos.flags & SWP_SHOWWINDOW) && !w->visible)
    internal::SetVisible(w, true, !(pos.flags & SWP_NOACTIVATE));
  if ((pos.flags & SWP_HIDEWINDOW) && w->visible)
    internal::SetVisible(w, false, false);
  internal::CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (moved)
    internal::CallProc(w, WM_MOVE, 0, internal::MakeLParam(next.left, next.top));
  if (sized || (pos.flags & SWP_FRAMECHANGED)) {
    internal::CallProc(w, WM_SIZE, size_type, internal::MakeLParam(Width(next), Height(next)));
    InvalidateRect(w->hwnd, nullptr, 0);
  }
}

WPARAM SizeType(const Window& w) {
  return w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace

namespace internal {

void SetVisible(const std::shared_ptr<Window>& w, bool show, bool activate) {
  if (w->visible == show)
    return;
  CallProc(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!IsWindow(w->hwnd))
    return;
  w->visible = show;
  CurrentBackend()->ApplyVisible(w.get(), activate && show);
  if (show) {
    InvalidateRect(w->hwnd, nullptr, 0);
    if (activate && !(w->ex_style & WS_EX_NOACTIVATE))
      SetActive(w, WA_ACTIVE);
  } else {
    ForgetWindowInput(w.get());
  }
}

void Maximize(const std::shared_ptr<Window>& w) {
  if (!w->maximized && !w->minimized)
    w->restore_rect = w->rect;
  HMONITOR monitor = MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  GetMonitorInfoW(monitor, &info);
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {Width(info.rcWork), Height(info.rcWork)};
  mmi.ptMaxPosition = {info.rcWork.left - info.rcMonitor.left,
                       info.rcWork.top - info.rcMonitor.top};
  mmi.ptMinTrackSize = {1, 1};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  CallProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  w->maximized = true;
  w->minimized = false;
  w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
  int x = info.rcMonitor.left + mmi.ptMaxPosition.x;
  int y = info.rcMonitor.top + mmi.ptMaxPosition.y;
  RECT before = w->rect;
  w->rect = RECT{x, y, x + mmi.ptMaxSize.x, y + mmi.ptMaxSize.y};
  CurrentBackend()->ApplyState(w.get());
  RECT target = w->rect;
  w->rect = before;
  Reposition(w, nullptr, target.left, target.top, Width(target), Height(target),
             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, SIZE_MAXIMIZED);
}

void Minimize(const std::shared_ptr<Window>& w) {
  if (w->minimized)
    return;
  if (!w->maximized)
    w->restore_rect = w->rect;
  w->was_maximized = w->maximized;
  w->minimized = true;
  w->maximized = false;
  w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
  CurrentBackend()->ApplyState(w.get());
  CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
  ForgetWindowInput(w.get());
}

void Restore(const std::shared_ptr<Window>& w) {
  if (w->minimized && w->was_maximized) {
    w->was_maximized = false;
    Maximize(w);  // Still minimised here, so the restore rectangle is kept.
    return;
  }
  if (!w->minimized && !w->maximized)
    return;
  w->minimized = false;
  w->maximized = false;
  w->was_maximized = false;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  RECT target = w->restore_rect;
  RECT before = w->rect;
  w->rect = target;
  CurrentBackend()->ApplyState(w.get());
  w->rect = before;
  Reposition(w, nullptr, target.left, target.top, Width(target), Height(target),
             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, SIZE_RESTORED);
}

}  // namespace internal

BOOL ShowWindow(HWND hwnd, int command) {
  auto w = Native(hwnd);
  if (!w)
    return 0;
  BOOL was_visible = w->visible ? 1 : 0;
  switch (command) {
    case SW_HIDE:
      internal::SetVisible(w, false, false);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      internal::Restore(w);
      internal::SetVisible(w, true, true);
      if (w->visible)
        internal::SetActive(w, WA_ACTIVE);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      internal::SetVisible(w, true, false);
      internal::Minimize(w);
      break;
    case SW_SHOWMAXIMIZED:
      internal::SetVisible(w, true, true);
      internal::Maximize(w);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      internal::SetVisible(w, true, false);
      break;
    case SW_SHOW:
      internal::SetVisible(w, true, true);
      break;
    default:
      return was_visible;
  }
  return was_visible;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = Native(hwnd);
  if (!w)
    return 0;
  Reposition(w, insert_after, x, y, cx, cy, flags, SizeType(*w));
  return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto w = FindWindow(hwnd);
  if (!w || !rect)
    return 0;
  *rect = w->rect;
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = FindWindow(hwnd);
  if (!w || !rect)
    return 0;
  *rect = ClientOf(*w);
  return 1;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->visible ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->minimized ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->maximized ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && !(w->style & WS_DISABLED) ? 1 : 0;
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
  auto w = FindWindow(hwnd);
  if (!w)
    return 0;
  BOOL result = static_cast<BOOL>(
      SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
  if (w->native)
    CurrentBackend()->ApplyTitle(w.get());
  return result;
}

std::wstring GetWindowTextW(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w ? w->text : std::wstring();
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindWindow(hwnd);
  if (!w)
    return 0;
  BOOL was_disabled = (w->style & WS_DISABLED) ? 1 : 0;
  if (static_cast<bool>(enable) == !was_disabled)
    return was_disabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    internal::ForgetWindowInput(w.get());
  }
  internal::CallProc(w, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

intptr_t GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = FindWindow(hwnd);
  if (!w)
    return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<intptr_t>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE:
      return static_cast<intptr_t>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    case GWLP_WNDPROC:
      return reinterpret_cast<intptr_t>(w->proc);
    default:
      return 0;
  }
}

intptr_t SetWindowLongPtrW(HWND hwnd, int index, intptr_t value) {
  auto w = FindWindow(hwnd);
  if (!w)
    return 0;
  intptr_t previous = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      if ((style & WS_DISABLED) != (w->style & WS_DISABLED))
        EnableWindow(hwnd, (style & WS_DISABLED) ? 0 : 1);
      w->style = (style & ~WS_VISIBLE) | (w->style & (WS_MINIMIZE | WS_MAXIMIZE));
      if (w->native)
        CurrentBackend()->ApplyStyle(w.get());
      if (((style & WS_VISIBLE) != 0) != w->visible)
        ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
      break;
    }
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      if (w->native)
        CurrentBackend()->ApplyStyle(w.get());
      break;
    case GWLP_USERDATA:
      w->user_data = value;
      break;
    case GWLP_WNDPROC:
      if (value)
        w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      return 0;
  }
  return previous;
}

HWND GetParent(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->parent != HWND_MESSAGE ? w->parent : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command) {
  return command == GW_OWNER ? GetParent(hwnd) : nullptr;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  auto w = FindWindow(hwnd);
  if (!w || !point)
    return 0;
  point->x += w->rect.left;
  point->y += w->rect.top;
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  auto w = FindWindow(hwnd);
  if (!w || !point)
    return 0;
  point->x -= w->rect.left;
  point->y -= w->rect.top;
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL /*erase*/) {
  auto w = Native(hwnd);
  if (!w)
    return 0;
  RECT area = Intersect(rect ? *rect : ClientOf(*w), ClientOf(*w));
  if (Empty(area))
    return 1;
  w->update_rect = w->needs_paint ? Union(w->update_rect, area) : area;
  w->needs_paint = true;
  internal::NotePaintPending();
  if (w->thread != std::this_thread::get_id())
    w->queue->Signal();
  return 1;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = Native(hwnd);
  if (!w)
    return 0;
  if (!rect) {
    w->needs_paint = false;
    return 1;
  }
  // A rectangle covering the whole update area validates it; partial
  // validation keeps the bounding rectangle, which only over-paints.
  RECT r = *rect;
  const RECT& u = w->update_rect;
  if (r.left <= u.left && r.top <= u.top && r.right >= u.right && r.bottom >= u.bottom)
    w->needs_paint = false;
  return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL /*erase*/) {
  auto w = Native(hwnd);
  if (!w)
    return 0;
  if (rect)
    *rect = w->needs_paint ? w->update_rect : RECT{};
  return w->needs_paint ? 1 : 0;
}

void* BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto w = Native(hwnd);
  if (!w || !paint)
    return nullptr;
  paint->rcPaint = w->needs_paint ? w->update_rect : RECT{};
  paint->fErase = 0;
  w->needs_paint = false;
  // The port has no device contexts; the handle only marks a paint in progress.
  paint->hdc = reinterpret_cast<void*>(hwnd);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) { return Native(hwnd) ? 1 : 0; }

BOOL PresentSurface(HWND hwnd, const uint8_t* bgra, int width, int height, int stride,
                    const RECT* dirty, uint8_t alpha) {
  auto w = Native(hwnd);
  if (!w || !bgra || width != Width(w->rect) || height != Height(w->rect) ||
      stride < width * 4 || width <= 0 || height <= 0)
    return 0;
  RECT area = Intersect(dirty ? *dirty : ClientOf(*w), ClientOf(*w));
  if (Empty(area))
    return 1;
  return CurrentBackend()->Present(w.get(), bgra, width, height, stride, area, alpha) ? 1 : 0;
}

// Monitors ----------------------------------------------------------------------

namespace {

HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

int64_t DistanceSquared(const RECT& r, POINT p) {
  int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

HMONITOR Pick(const RECT& area, DWORD flags) {
  auto monitors = CurrentBackend()->Monitors();
  if (monitors.empty())
    return nullptr;
  size_t primary = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary)
      primary = i;
  }
  int64_t best_area = 0;
  size_t best = monitors.size();
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT overlap = Intersect(area, monitors[i].bounds);
    int64_t a = static_cast<int64_t>(Width(overlap)) * Height(overlap);
    if (a > best_area) {
      best_area = a;
      best = i;
    }
  }
  if (best < monitors.size())
    return HandleOf(best);
  if (flags == MONITOR_DEFAULTTONULL)
    return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    return HandleOf(primary);
  POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  int64_t best_distance = -1;
  for (size_t i = 0; i < monitors.size(); ++i) {
    int64_t d = DistanceSquared(monitors[i].bounds, centre);
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return HandleOf(best);
}

}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  auto w = FindWindow(hwnd);
  if (!w)
    return flags == MONITOR_DEFAULTTONULL ? nullptr : Pick(RECT{}, MONITOR_DEFAULTTOPRIMARY);
  RECT area = w->minimized || w->maximized ? w->restore_rect : w->rect;
  if (w->maximized)
    area = w->rect;
  if (Empty(area))
    area = RECT{area.left, area.top, area.left + 1, area.top + 1};
  return Pick(area, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  return Pick(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  auto monitors = CurrentBackend()->Monitors();
  auto index = reinterpret_cast<uintptr_t>(monitor);
  if (!info || index == 0 || index > monitors.size())
    return 0;
  const auto& m = monitors[index - 1];
  info->rcMonitor = m.bounds;
  info->rcWork = m.work;
  info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  return 1;
}

int GetSystemMetrics(int index) {
  auto monitors = CurrentBackend()->Monitors();
  RECT all{};
  RECT primary{};
  for (const auto& m : monitors) {
    all = Union(all, m.bounds);
    if (m.primary)
      primary = m.bounds;
  }
  switch (index) {
    case SM_CXSCREEN:
      return Width(primary);
    case SM_CYSCREEN:
      return Height(primary);
    case SM_XVIRTUALSCREEN:
      return all.left;
    case SM_YVIRTUALSCREEN:
      return all.top;
    case SM_CXVIRTUALSCREEN:
      return Width(all);
    case SM_CYVIRTUALSCREEN:
      return Height(all);
    default:
      return 0;
  }
}

// Message box, tooltips, foreign windows -------------------------------------------

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT /*type*/) {
  auto w = Native(owner);
  // The owner takes no input while the box is up, as with the system's box.
  bool was_active = w && GetActiveWindow() == owner;
  bool disabled = w && EnableWindow(owner, 0) == 0;
  int result = CurrentBackend()->MessageBox(w.get(), text ? text : L"", caption ? caption : L"Error");
  if (disabled && IsWindow(owner))
    EnableWindow(owner, 1);
  // Activation and the keyboard go back to the owner, as when a dialog closes.
  if (was_active && IsWindowVisible(owner) && !IsIconic(owner))
    SetFocus(owner);
  return result;
}

void ShowTooltip(HWND owner, const std::wstring& text, POINT screen_point, int max_width) {
  if (auto w = Native(owner))
    CurrentBackend()->ShowTooltip(w.get(), text, screen_point, max_width);
}

void HideTooltip(HWND owner) {
  if (auto w = Native(owner))
    CurrentBackend()->HideTooltip(w.get());
}

uint64_t GetNativeWindowId(HWND hwnd) {
  auto w = Native(hwnd);
  return w ? CurrentBackend()->NativeId(w.get()) : 0;
}

BOOL SetForeignWindowPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) {
  return id && CurrentBackend()->ForeignPos(id, x, y, cx, cy, flags) ? 1 : 0;
}

BOOL ShowForeignWindow(uint64_t id, int command) {
  return id && CurrentBackend()->ForeignShow(id, command != SW_HIDE) ? 1 : 0;
}

BOOL SetForeignParent(uint64_t id, HWND parent, int x, int y) {
  auto w = Native(parent);
  return id && w && CurrentBackend()->ForeignParent(id, w.get(), x, y) ? 1 : 0;
}

}  // namespace platform
