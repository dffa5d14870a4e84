/*
 * Implements the Win32-style window calls on top of the port's window records, the native backend
 * and each window's thread queue. Moves and resizes go through Reposition. It sends
 * WM_WINDOWPOSCHANGING, applies the possibly adjusted position, then shows, restacks or hides the
 * window. After that it reports WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE. Maximize, Minimize and
 * Restore keep restore_rect and the state style bits in step, let the backend apply the state,
 * then report through Reposition. Paint calls keep update areas in the window's queue.
 */
#include "platform/window.h"

#include <algorithm>

#include "platform/desktop_policy.h"
#include "platform/input.h"
#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/thread_queue.h"
#include "platform/window_table.h"

namespace platform {

using internal::CurrentBackend;
using internal::FindWindow;
using internal::Window;

namespace {

int Width(const RECT& r) { return RectWidth(r); }
int Height(const RECT& r) { return RectHeight(r); }
RECT ClientOf(const Window& w) { return internal::ClientRectOf(w); }

// Moves/resizes and reports it the Win32 way; `size_type` is what WM_SIZE says.
void Reposition(const std::shared_ptr<Window>& w, HWND after, int x, int y, int cx, int cy,
                UINT flags, WPARAM size_type) {
  WINDOWPOS pos;
  pos.hwnd = w->hwnd;
  pos.hwndInsertAfter = after;
  // With SWP_NOMOVE or SWP_NOSIZE the current values fill pos, so WM_WINDOWPOSCHANGING always sees
  // a complete target.
  pos.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  pos.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  pos.cx = (flags & SWP_NOSIZE) ? Width(w->rect) : cx;
  pos.cy = (flags & SWP_NOSIZE) ? Height(w->rect) : cy;
  pos.flags = flags;
  // The procedure may rewrite pos. Everything after this reads pos, not the arguments.
  internal::CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // If the window no longer exists after the call, stop before touching it.
  if (!IsWindow(w->hwnd))
    return;
  // A negative size is clamped to zero: cx -5 gives right equal to left.
  RECT next{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  bool moved = next.left != w->rect.left || next.top != w->rect.top;
  bool sized = Width(next) != Width(w->rect) || Height(next) != Height(w->rect);
  w->rect = next;
  if (moved || sized)
    CurrentBackend()->ApplyGeometry(w.get());
  // Shown first, then placed: showing puts a window on top, and the place
  // asked for must win.
  if ((pos.flags & SWP_SHOWWINDOW) && !w->visible)
    internal::SetVisible(w, true, !(pos.flags & SWP_NOACTIVATE));
  if (!IsWindow(w->hwnd))
    return;
  if (!(pos.flags & SWP_NOZORDER))
    internal::Restack(w.get(), pos.hwndInsertAfter);
  if ((pos.flags & SWP_HIDEWINDOW) && w->visible)
    internal::SetVisible(w, false, false);
  internal::CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (moved)
    internal::CallProc(w, WM_MOVE, 0, internal::MakeLParam(next.left, next.top));
  // SWP_FRAMECHANGED forces WM_SIZE and a full invalidation even at an unchanged size. Maximize
  // and Restore pass it.
  if (sized || (pos.flags & SWP_FRAMECHANGED)) {
    internal::CallProc(w, WM_SIZE, size_type, internal::MakeLParam(Width(next), Height(next)));
    InvalidateRect(w->hwnd, nullptr, 0);
  }
}

WPARAM SizeType(const Window& w) {
  // Minimized is tested first, so it wins if both flags are set.
  return w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace

namespace internal {

void Restack(Window* w, HWND after) {
  CurrentBackend()->Restack(w, after);
  // Any handle other than the four special HWND_* values names a sibling. It is kept in
  // placed_below so that KeepPlacedBelow can put this window back under that sibling later.
  bool sibling = after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST &&
                 after != HWND_NOTOPMOST;
  w->placed_below = sibling ? after : nullptr;
  KeepOwnedAbove(w);
}

void KeepPlacedBelow(Window* window) {
  for (const auto& w : WindowsOfThread(window->thread)) {
    // Only visible, native, non-minimized windows of the same thread that were placed below
    // `window` are moved back under it.
    if (w->placed_below != window->hwnd || !w->native || !w->visible || w->minimized)
      continue;
    CurrentBackend()->Restack(w.get(), window->hwnd);
    KeepOwnedAbove(w.get());
  }
}

void KeepOwnedAbove(Window* owner) {
  // Owned windows stay right above their owner, in creation order, as the
  // system keeps them.
  Window* below = owner;
  for (const auto& o : OwnedWindows(owner->hwnd)) {
    if (!o->native || !o->visible || o->minimized)
      continue;
    CurrentBackend()->StackAbove(o.get(), below);
    // Each placed window becomes the base for the next one: owned A goes directly above the owner,
    // then B goes directly above A.
    below = o.get();
    KeepOwnedAbove(o.get());
  }
}

void SetVisible(const std::shared_ptr<Window>& w, bool show, bool activate) {
  if (w->visible == show)
    return;
  // WM_SHOWWINDOW goes out before the flag changes, and the window may be gone after it.
  CallProc(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!IsWindow(w->hwnd))
    return;
  w->visible = show;
  CurrentBackend()->ApplyVisible(w.get(), activate && show);
  if (show) {
    w->placed_below = nullptr;  // Shown on top.
    KeepOwnedAbove(w.get());
  }
  if (show) {
    InvalidateRect(w->hwnd, nullptr, 0);
    if (activate && !(w->ex_style & WS_EX_NOACTIVATE))
      SetActive(w, WA_ACTIVE);
  } else {
    ForgetWindowInput(w.get());
  }
}

void Maximize(const std::shared_ptr<Window>& w) {
  // restore_rect is saved only from the normal state, so re-maximizing, or maximizing from
  // minimized, keeps the original rectangle.
  if (!w->maximized && !w->minimized)
    w->restore_rect = w->rect;
  HMONITOR monitor = MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  GetMonitorInfoW(monitor, &info);
  MINMAXINFO mmi{};
  // These are the defaults for WM_GETMINMAXINFO. For a 1920x1080 monitor at 0,0 whose work area
  // starts at top 40, ptMaxSize is 1920x1040 and ptMaxPosition is 0,40.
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
  // ptMaxPosition is relative to the monitor, so the monitor origin is added back.
  int x = info.rcMonitor.left + mmi.ptMaxPosition.x;
  int y = info.rcMonitor.top + mmi.ptMaxPosition.y;
  // The backend reads w->rect, so the target is set only for ApplyState. The old rectangle is then
  // put back so Reposition sees the change.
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
  // Remembers whether the window was maximized, so Restore from minimized returns to maximized.
  w->was_maximized = w->maximized;
  w->minimized = true;
  w->maximized = false;
  w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
  CurrentBackend()->ApplyState(w.get());
  // WM_SIZE reports zero size here, and the rectangle itself is left as it was.
  CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
  ForgetWindowInput(w.get());
}

void Restore(const std::shared_ptr<Window>& w) {
  // A window minimized from maximized goes back to maximized, not to restore_rect.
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
  // Same pattern as Maximize: the backend sees restore_rect, then Reposition reports the move from
  // the old rectangle.
  RECT target = w->restore_rect;
  RECT before = w->rect;
  w->rect = target;
  CurrentBackend()->ApplyState(w.get());
  w->rect = before;
  Reposition(w, nullptr, target.left, target.top, Width(target), Height(target),
             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, SIZE_RESTORED);
}

}  // namespace internal

// Returns the visibility from before the call for every command. Unknown commands change nothing.
BOOL ShowWindow(HWND hwnd, int command) {
  auto w = internal::FindNativeWindow(hwnd);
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
      // Restores first so the window reappears at its normal place, then shows it.
      internal::Restore(w);
      internal::SetVisible(w, true, true);
      if (w->visible)
        internal::SetActive(w, WA_ACTIVE);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // Shown without activation, then minimized.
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
  auto w = internal::FindNativeWindow(hwnd);
  if (!w)
    return 0;
  // The WM_SIZE type follows the current state, so resizing a maximized window reports
  // SIZE_MAXIMIZED.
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

BOOL IsCompositionActive() { return internal::CurrentBackend()->CompositorRunning() ? 1 : 0; }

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
  // A null text is sent as an empty string. The backend title is refreshed only after the
  // procedure has handled WM_SETTEXT.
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
  // The state already matches, so no WM_ENABLE is sent. For example, enable 1 on an enabled window
  // returns 0.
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
      // WS_VISIBLE is reported from the visible flag rather than read from style.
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
  // Read before any change, so the value returned for GWL_STYLE reflects the old visibility.
  intptr_t previous = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      // A change of WS_DISABLED goes through EnableWindow so that WM_ENABLE is sent.
      if ((style & WS_DISABLED) != (w->style & WS_DISABLED))
        EnableWindow(hwnd, (style & WS_DISABLED) ? 0 : 1);
      // WS_VISIBLE is stripped and the minimize and maximize bits are kept from the current style.
      // Those stay under ShowWindow's control.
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
      // A null procedure is ignored and the old one stays.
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
  // Windows whose parent is HWND_MESSAGE report no parent.
  return w && w->parent != HWND_MESSAGE ? w->parent : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command) {
  // Only GW_OWNER is answered, and it is answered with the parent.
  return command == GW_OWNER ? GetParent(hwnd) : nullptr;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  auto w = FindWindow(hwnd);
  if (!w || !point)
    return 0;
  // Client coordinates are taken as offsets from the window rectangle's origin.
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
  auto w = internal::FindNativeWindow(hwnd);
  if (!w)
    return 0;
  // Only the owning thread may read the window's size; another thread's
  // rectangle is clipped when the owner reads it.
  if (w->thread == std::this_thread::get_id()) {
    RECT client = ClientOf(*w);
    w->queue->Invalidate(hwnd, rect, &client);
  } else {
    w->queue->Invalidate(hwnd, rect, nullptr);
  }
  return 1;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = internal::FindNativeWindow(hwnd);
  if (!w)
    return 0;
  w->queue->Validate(hwnd, rect, ClientOf(*w));
  return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL /*erase*/) {
  auto w = internal::FindNativeWindow(hwnd);
  if (!w)
    return 0;
  RECT update;
  bool pending = w->queue->UpdateRect(hwnd, ClientOf(*w), &update);
  if (rect)
    *rect = update;
  return pending ? 1 : 0;
}

void* BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto w = internal::FindNativeWindow(hwnd);
  if (!w || !paint)
    return nullptr;
  // Reading the area also validates it, so a second BeginPaint with no new invalidation finds
  // nothing pending.
  w->queue->TakeUpdateRect(hwnd, ClientOf(*w), &paint->rcPaint);
  paint->fErase = 0;
  CurrentBackend()->BeginPaint(w.get());
  // The port has no device contexts; the handle only marks a paint in progress.
  paint->hdc = reinterpret_cast<void*>(hwnd);
  return paint->hdc;
}

// There is nothing to release. The result only tells whether the window still exists.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) { return internal::FindNativeWindow(hwnd) ? 1 : 0; }

BOOL PresentSurface(HWND hwnd, const uint8_t* bgra, int width, int height, int stride,
                    const RECT* dirty, uint8_t alpha) {
  auto w = internal::FindNativeWindow(hwnd);
  // The buffer must match the window size exactly, and each row needs width*4 BGRA bytes. For
  // example, 800 pixels wide needs a stride of at least 3200.
  if (!w || !bgra || width != Width(w->rect) || height != Height(w->rect) ||
      stride < width * 4 || width <= 0 || height <= 0)
    return 0;
  RECT area;
  // A null dirty area means the whole client area. An empty intersection has nothing to present
  // and still counts as success.
  if (!IntersectRect(&area, dirty ? *dirty : ClientOf(*w), ClientOf(*w)))
    return 1;
  return CurrentBackend()->Present(w.get(), bgra, width, height, stride, area, alpha) ? 1 : 0;
}

BOOL SetLayeredAlpha(HWND hwnd, uint8_t alpha) {
  auto w = internal::FindNativeWindow(hwnd);
  // Only windows with WS_EX_LAYERED accept an opacity.
  if (!w || !(w->ex_style & WS_EX_LAYERED))
    return 0;
  return CurrentBackend()->SetOpacity(w.get(), alpha) ? 1 : 0;
}

uint8_t* AllocateSurfaceMemory(HWND hwnd, int width, int height) {
  auto w = internal::FindNativeWindow(hwnd);
  // Beyond this no surface is drawn; it also keeps the byte count far from overflow.
  constexpr int kMaxSide = 32767;
  if (!w || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  return CurrentBackend()->AllocateSurfaceMemory(w.get(), width, height);
}

void TrimSurfaceMemory() { CurrentBackend()->TrimSurfaceMemory(); }

void FreeSurfaceMemory(uint8_t* pixels) {
  // A null pointer is a no-op.
  if (pixels)
    CurrentBackend()->FreeSurfaceMemory(pixels);
}

}  // namespace platform
