// Layout passes, painting into the window's surface, and presenting only the
// part that changed.
#include <algorithm>
#include <chrono>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "controls/box.h"
#include "controls/control.h"
#include "controls/layout.h"
#include "controls/timer_manager.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "ui_foundation/render/auto_clip.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

using namespace platform;

namespace {

constexpr int kEstimateLimit = 99999;

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) return RECT{};
  return r;
}

// The next visible control that waits for arranging, parents first.
Control* FindArrangePending(Control* control) {
  if (!control || !control->IsVisible()) return nullptr;
  if (control->IsArrangePending()) return control;
  if (Box* box = dynamic_cast<Box*>(control)) {
    for (size_t i = 0; i < box->GetCount(); ++i)
      if (Control* c = FindArrangePending(box->GetItemAt(i))) return c;
  }
  return nullptr;
}

}  // namespace

bool Window::RootSizedAuto() const {
  return root_->GetFixedWidth() == kLengthAuto || root_->GetFixedHeight() == kLengthAuto;
}

SIZE Window::EstimateRootSize() const {
  SIZE s = root_->MeasureSize(SIZE{kEstimateLimit, kEstimateLimit});
  s.cx = std::max(s.cx, root_->GetMinWidth());
  if (root_->GetMaxWidth() >= 0) s.cx = std::min(s.cx, root_->GetMaxWidth());
  s.cy = std::max(s.cy, root_->GetMinHeight());
  s.cy = std::min(s.cy, root_->GetMaxHeight());
  return s;
}

void Window::Invalidate(const RECT& rect) {
  if (holding_invalidations_) return;
  content_dirty_ = true;
  if (!hwnd_) return;
  InvalidateRect(hwnd_, &rect, 0);
  if (layered_) PostMessageW(hwnd_, WM_PAINT, 0, 0);
}

void Window::LayoutIfDue(const RECT& client) {
  if (!needs_arrange_) return;
  needs_arrange_ = false;
  if (IsEmpty(client)) return;
  if (root_->IsArrangePending()) {
    root_->SetPos(client);
  } else {
    // SetPos of a control's own position clears its pending flag.
    while (Control* c = FindArrangePending(root_)) {
      RECT pos = c->GetPos();
      c->SetPos(pos);
      if (c->IsArrangePending()) break;
    }
  }
  if (first_layout_ && !painting_ahead_) {
    first_layout_ = false;
    OnFirstLayout();
  }
}

void Window::PaintAhead() {
  if (!hwnd_ || !root_ || frame_complete_ || IsWindowVisible(hwnd_)) return;
  // An automatic size is settled by the first real paint.
  if (RootSizedAuto()) return;
  IRenderContext* rc = render_context_.get();
  const RECT client = GetClientRect();
  if (!rc || IsEmpty(client)) return;
  painting_ahead_ = true;
  LayoutIfDue(client);
  painting_ahead_ = false;
  if (!root_ || needs_arrange_) return;
  if (rc->Resize(client.right - client.left, client.bottom - client.top))
    rc->SetTransparent(!shadow_.attached);
  // The whole client is drawn next: what the layout invalidated is in it.
  content_dirty_ = false;
  Render(rc, client);
  // Whatever the drawing invalidated is not in the frame.
  if (content_dirty_) return;
  frame_complete_ = true;
  frame_unshown_ = true;
}

void Window::Paint() {
  if (!hwnd_) return;
  if (IsIconic(hwnd_) || !root_) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd_, &ps);
    EndPaint(hwnd_, &ps);
    return;
  }
  if (needs_arrange_ && root_->IsArrangePending() && RootSizedAuto()) {
    const SIZE s = EstimateRootSize();
    const RECT w = GetWindowRect();
    MoveWindow(hwnd_, w.left, w.top, s.cx, s.cy, 1);
  }

  RECT update{};
  if (!GetUpdateRect(hwnd_, &update, 0) && !first_layout_) return;
  const RECT client = GetClientRect();
  // Laid out and drawn ahead: the first layout is announced (a fade-in
  // starts) now that the window shows.
  if (first_layout_ && frame_unshown_ && !needs_arrange_) {
    first_layout_ = false;
    OnFirstLayout();
  }
  const bool present_only = (alpha_dirty_ || frame_unshown_) && !content_dirty_ &&
                            !needs_arrange_ && HoldsFrame(client);
  if (!present_only) {
    alpha_dirty_ = false;
    // Before the paint begins, so that what the layout invalidates is drawn
    // in this pass rather than in a second one.
    LayoutIfDue(client);
    if (!root_) {  // OnFirstLayout may replace or drop the root.
      PAINTSTRUCT ps;
      BeginPaint(hwnd_, &ps);
      EndPaint(hwnd_, &ps);
      return;
    }
    GetUpdateRect(hwnd_, &update, 0);
  }
  PAINTSTRUCT ps;
  if (present_only) {
    BeginPaint(hwnd_, &ps);
    PresentAgain(client);
    EndPaint(hwnd_, &ps);
    return;
  }
  if (layered_) {
    // A window hanging past the virtual screen gets update rectangles cut at
    // its edge; widen those to the client edge so nothing stays stale.
    const RECT window = GetWindowRect();
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vr = vx + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int vb = vy + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (window.left < vx && update.left + window.left == vx) update.left = client.left;
    if (window.top < vy && update.top + window.top == vy) update.top = client.top;
    if (window.right > vr && update.right + window.left == vr) update.right = client.right;
    if (window.bottom > vb && update.bottom + window.top == vb) update.bottom = client.bottom;
  }

  BeginPaint(hwnd_, &ps);
  // Cleared before drawing: whatever the drawing invalidates stays due.
  content_dirty_ = false;

  RECT paint = Intersect(update, client);
  IRenderContext* rc = render_context_.get();
  if (!rc) {
    EndPaint(hwnd_, &ps);
    return;
  }
  if (rc->Resize(client.right - client.left, client.bottom - client.top)) {
    rc->SetTransparent(!shadow_.attached);
    paint = client;
  }
  if (IsEmpty(paint)) {
    EndPaint(hwnd_, &ps);
    return;
  }
  Render(rc, paint);
  Present(rc, paint);
  EndPaint(hwnd_, &ps);
}

void Window::Render(IRenderContext* rc, const RECT& paint) {
  if (layered_) rc->ZeroAlpha(paint, 0);
  {
    AutoClip clip(rc, paint);
    const POINT old = rc->OffsetOrigin(render_offset_.x, render_offset_.y);
    root_->Paint(rc, paint);  // Paints the children too.
    rc->SetOrigin(old.x, old.y);
  }
  if (layered_) {
    Box* root_box = dynamic_cast<Box*>(root_);
    const RECT padding = root_box && root_box->GetLayout() ? root_box->GetLayout()->GetPadding()
                                                           : RECT{};
    RECT inner = root_->GetPos();
    inner.left += padding.left;
    inner.top += padding.top;
    inner.right -= padding.right;
    inner.bottom -= padding.bottom;
    if (shadow_.attached && render_offset_.x == 0 && render_offset_.y == 0) {
      const RECT repair = Intersect(paint, inner);
      if (!IsEmpty(repair))
        rc->RepairAlpha(repair,
                        RECT{padding.left + 1, padding.top + 1, padding.right + 1,
                             padding.bottom + 1},
                        0);
    } else if (alpha_fix_area_.left > 0 || alpha_fix_area_.top > 0 ||
               alpha_fix_area_.right > 0 || alpha_fix_area_.bottom > 0) {
      inner.left += alpha_fix_area_.left;
      inner.top += alpha_fix_area_.top;
      inner.right -= alpha_fix_area_.right;
      inner.bottom -= alpha_fix_area_.bottom;
      const RECT repair = Intersect(paint, inner);
      if (!IsEmpty(repair)) rc->RepairAlpha(repair, RECT{}, 0);
    }
  }
}

void Window::Present(IRenderContext* rc, const RECT& rect) {
  PresentSurface(hwnd_, rc->PixelBits(), rc->Width(), rc->Height(), rc->Width() * 4, &rect,
                 layered_ ? window_alpha_ : 255);
  last_presented_ = rect;
  ++present_count_;
  frame_complete_ = true;
  frame_unshown_ = false;
  last_present_time_ = std::chrono::steady_clock::now();
  LetSurfaceGo();
  if (surface_kept_) ScheduleIdleSurfaceCheck(kSurfaceIdleMs);
}

void Window::ScheduleIdleSurfaceCheck(int delay_ms) {
  if (idle_check_scheduled_) return;
  idle_check_scheduled_ = true;
  TimerManager::GetInstance()->ScheduleTimer(
      this,
      [this] {
        idle_check_scheduled_ = false;
        CheckIdleSurface();
      },
      delay_ms, 1);
}

void Window::CheckIdleSurface() {
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - last_present_time_)
                        .count();
  if (idle < kSurfaceIdleMs) {
    ScheduleIdleSurfaceCheck(static_cast<int>(kSurfaceIdleMs - idle));
    return;
  }
  // A fade the display cannot apply presents the whole frame at each step:
  // the surface stays for it. The next present checks again.
  if (!frame_complete_ || window_alpha_ != 255 || !render_context_) return;
  DropSurface();
  TrimSurfaceMemory();
  // What the window drew with, stretched over it, is as big as its surface;
  // a big picture no window drew meanwhile is decoded again when drawn.
  if (IRenderFactory* factory = SharedResources::RenderFactory()) factory->ReleaseBigCopies();
  SharedResources::ReleaseUnusedPictures(std::chrono::milliseconds(kSurfaceIdleMs));
#ifdef __GLIBC__
  // Freed inside the heap, such blocks stay with the process until trimmed.
  malloc_trim(0);
#endif
}

void Window::LetSurfaceGo() {
  // Kept until the fade ends: a fade presents the frame again.
  if (surface_kept_ || window_alpha_ != 255 || !render_context_) return;
  DropSurface();
}

void Window::DropSurface() {
  render_context_->Resize(0, 0);
  frame_complete_ = false;
}

bool Window::HoldsFrame(const RECT& client) {
  IRenderContext* rc = render_context_.get();
  return frame_complete_ && rc && rc->Width() == client.right - client.left &&
         rc->Height() == client.bottom - client.top;
}

bool Window::PresentAgain(const RECT& client) {
  if (!HoldsFrame(client)) return false;
  alpha_dirty_ = false;
  Present(render_context_.get(), client);
  return true;
}

void Window::SetWindowAlpha(int alpha) {
  window_alpha_ = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  // Only a layered window shows it: a plain one would paint and present the
  // same pixels again for every step of its fade.
  if (!layered_) return;
  // A compositor blends the frame it holds with the new alpha: nothing is
  // painted or sent again for a fade step.
  if (hwnd_ && present_count_ > 0 && SetLayeredAlpha(hwnd_, window_alpha_)) {
    LetSurfaceGo();
    return;
  }
  if (frame_complete_ && hwnd_) {
    alpha_dirty_ = true;
    if (holding_invalidations_) return;  // The paint under way presents it.
    const RECT client = GetClientRect();
    InvalidateRect(hwnd_, &client, 0);
    PostMessageW(hwnd_, WM_PAINT, 0, 0);
    return;
  }
  if (root_) Invalidate(root_->GetPos());
  else Invalidate(GetClientRect());
}

}  // namespace ui
