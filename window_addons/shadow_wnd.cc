#include "window_addons/shadow_wnd.h"

#include "platform/message_queue.h"
#include "platform/window.h"

namespace nim_comp {

using namespace platform;

namespace {

constexpr wchar_t kShadowName[] = L"ShadowWindow";
constexpr DWORD kShadowStyle = 0x00CE0000;
constexpr DWORD kShadowExStyle = WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;

}  // namespace

// The shadow's picture changes only with its size, and the display keeps it:
// the pixels need not stay here between paints.
ShadowWnd::ShadowWnd() { SetSurfaceKept(false); }
ShadowWnd::~ShadowWnd() = default;

std::wstring ShadowWnd::WindowClassName() const { return kShadowName; }
std::wstring ShadowWnd::SkinFolder() { return L"shadow"; }
std::wstring ShadowWnd::SkinFile() { return L"shadow.xml"; }

HWND ShadowWnd::CreateFor(ui::Window* owner) {
  owner_ = owner;
  owner_alive_ = owner ? owner->AcquireWeakFlag() : std::weak_ptr<nbase::WeakFlag>();
  return Create(nullptr, kShadowName, kShadowStyle, kShadowExStyle, true, RECT{});
}

void ShadowWnd::OnWindowInit() {
  composited_ = IsCompositionActive() != 0;
  SetTimer(hwnd_, kCompositorCheckTimer, kCompositorCheckMs, nullptr);
}

void ShadowWnd::OnNativeWindowGone(HWND hwnd) {
  // The owner must not call into a deleted filter.
  if (ui::Window* owner = Owner()) owner->DetachMessageFilter(this);
  owner_ = nullptr;
  WindowImplBase::OnNativeWindowGone(hwnd);  // Deletes this.
}

LRESULT ShadowWnd::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kCompositorCheckTimer) {
    const bool composited = IsCompositionActive() != 0;
    if (composited != composited_) {
      composited_ = composited;
      Follow();
    }
    return 0;
  }
  if (message == WM_DESTROY) KillTimer(hwnd_, kCompositorCheckTimer);
  return WindowImplBase::OnWindowMessage(message, wparam, lparam);
}

ui::Window* ShadowWnd::Owner() const { return owner_alive_.expired() ? nullptr : owner_; }

void ShadowWnd::Follow() {
  ui::Window* owner = Owner();
  if (!owner || !hwnd_) return;
  HWND owner_hwnd = owner->GetHWND();
  if (!owner_hwnd || !IsWindow(owner_hwnd)) return;
  if (!IsWindowVisible(owner_hwnd)) {
    // A hidden owner's shadow is not moved, only kept out of sight.
    if (IsWindowVisible(hwnd_)) Show(false, false);
    return;
  }
  if (!composited_ || IsIconic(owner_hwnd) || IsZoomed(owner_hwnd)) {
    if (IsWindowVisible(hwnd_)) Show(false, false);
    return;
  }
  SetWindowRect(owner->GetWindowRect(), SWP_SHOWWINDOW | SWP_NOACTIVATE, owner_hwnd);
}

LRESULT ShadowWnd::FilterMessage(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  handled = false;
  ui::Window* owner = Owner();
  if (!owner || !owner->GetHWND() || !hwnd_) return 0;
  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCACTIVATE:
      Follow();
      break;
    case WM_SHOWWINDOW:
      if (wparam) {
        Follow();
      } else {
        Show(false, false);
      }
      break;
    case WM_CLOSE:
      Show(false, false);
      Close(0);
      break;
    case WM_DESTROY:
      // An owner destroyed without WM_CLOSE takes its shadow along; this
      // object is gone once DestroyWindow returns.
      DestroyWindow(hwnd_);
      return 0;
    default:
      break;
  }
  return 0;
}

ShadowWndBase::ShadowWndBase() : shadow_(new ShadowWnd()) {
  shadow_alive_ = shadow_->AcquireWeakFlag();
  AttachMessageFilter(shadow_);
}

ShadowWndBase::~ShadowWndBase() {
  if (!shadow_alive_.expired()) {
    DetachMessageFilter(shadow_);
    if (!shadow_native_) delete shadow_;
  }
}

HWND ShadowWndBase::Create(HWND parent, const std::wstring& name, DWORD style, DWORD ex_style,
                           bool, const RECT& rect) {
  HWND hwnd = WindowImplBase::Create(parent, name, style, ex_style, false, rect);
  if (!hwnd) return nullptr;
  if (shadow_alive_.expired()) return hwnd;
  if (shadow_->CreateFor(this)) {
    shadow_native_ = true;
    EnableWindow(shadow_->GetHWND(), 0);
    // Shown without activation: the shadow never takes the focus.
    if (IsWindowVisible(hwnd)) shadow_->Show(true, false);
  } else if (!shadow_alive_.expired()) {
    // Its native window was never made: the object is still ours.
    DetachMessageFilter(shadow_);
    delete shadow_;
  }
  return hwnd;
}

ShadowWnd* ShadowWndBase::shadow() const {
  return shadow_alive_.expired() ? nullptr : shadow_;
}

}  // namespace nim_comp
