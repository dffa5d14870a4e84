/*
 * Implements a frameless, skinned window base. On WM_CREATE it swaps in a caption-less style,
 * builds the layout named by SkinFolder()/SkinFile() and wraps it in a shadow box when one is
 * attached. It then sizes the window to an automatic root and wires the system buttons.
 * OnWindowMessage hands each message to a virtual hook; a hook that clears |handled| passes the
 * message on to DoHandleMessage and then the previous procedure. The shadow_, sizing_border_,
 * caption_area_, round_corner_ and track fields steer hit testing, region shaping and min/max
 * limits.
 */
#include "ui_foundation/window/window_impl_base.h"

#include <algorithm>
#include <cwchar>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "controls/layout.h"
#include "platform/region.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/control_table.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/shadow_box.h"

namespace ui {

using namespace platform;

namespace {

constexpr UINT WM_DPICHANGED = 0x02E0;
constexpr int kEstimateLimit = 99999;

// The int16_t casts sign-extend each half, so a point left of or above the primary monitor (low
// word 0xFFF6) becomes -10, not 65526.
POINT PointFromLParam(LPARAM lparam) {
  return POINT{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

// Work area, which excludes taskbars, of the monitor nearest |hwnd|; a window on no monitor still
// gets the nearest one.
RECT WorkAreaNear(HWND hwnd) {
  MONITORINFO info;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

// Controls that keep HTCLIENT inside the caption band, so buttons and rich edits take clicks
// instead of starting a window drag.
bool IsCaptionBlocker(Control* control) {
  return IsButton(control) || IsRichEdit(control);
}

}  // namespace

WindowImplBase::WindowImplBase() = default;
WindowImplBase::~WindowImplBase() = default;

UINT WindowImplBase::ClassStyle() const { return CS_DBLCLKS; }

// Order matters: the base releases the handle, the root tree is forgotten, and only then is the
// object deleted; nothing may touch members after the delete.
void WindowImplBase::OnNativeWindowGone(HWND hwnd) {
  Window::OnNativeWindowGone(hwnd);
  ForgetControl(root_);
  delete this;
}

LRESULT WindowImplBase::FilterMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void WindowImplBase::OnWindowInit() {}

// Starts from the created style and strips the WS_CAPTION bits so the layout draws its own
// caption; OnCreate writes the result back.
DWORD WindowImplBase::FrameStyle() const {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  return style & ~WS_CAPTION;
}

std::wstring WindowImplBase::TextQuery() const { return std::wstring(); }
Control* WindowImplBase::MakeCustomControl(const std::wstring&) { return nullptr; }

// WM_CREATE skips the hook chain so its -1 reaches CreateWindow and aborts creation. Listed
// messages start with |handled| true; a hook that clears it, or an unlisted message, falls to
// DoHandleMessage and then the previous procedure.
LRESULT WindowImplBase::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return OnCreate();
  bool handled = true;
  LRESULT result = 0;
  switch (message) {
    case WM_DESTROY: result = OnDestroyMessage(message, wparam, lparam, handled); break;
    case WM_SIZE: result = OnSizeMessage(message, wparam, lparam, handled); break;
    case WM_SETFOCUS: result = OnSetFocusMessage(message, wparam, lparam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocusMessage(message, wparam, lparam, handled); break;
    case WM_CLOSE: result = OnCloseMessage(message, wparam, lparam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfoMessage(message, wparam, lparam, handled); break;
    case WM_WINDOWPOSCHANGING:
      result = OnWindowPosChangingMessage(message, wparam, lparam, handled);
      break;
    case WM_NCCALCSIZE: result = OnNcCalcSizeMessage(message, wparam, lparam, handled); break;
    case WM_NCHITTEST: result = OnNcHitTestMessage(message, wparam, lparam, handled); break;
    case WM_NCPAINT: result = OnNcPaintMessage(message, wparam, lparam, handled); break;
    case WM_NCACTIVATE: result = OnNcActivateMessage(message, wparam, lparam, handled); break;
    case WM_NCLBUTTONDBLCLK:
      result = OnNcLButtonDblClkMessage(message, wparam, lparam, handled);
      break;
    case WM_KEYDOWN: result = OnKeyDownMessage(message, wparam, lparam, handled); break;
    case WM_CHAR: result = OnCharMessage(message, wparam, lparam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommandMessage(message, wparam, lparam, handled); break;
    case WM_MOUSEMOVE: result = OnMouseMoveMessage(message, wparam, lparam, handled); break;
    case WM_LBUTTONDOWN: result = OnLButtonDownMessage(message, wparam, lparam, handled); break;
    case WM_LBUTTONUP: result = OnLButtonUpMessage(message, wparam, lparam, handled); break;
    case WM_MOUSEWHEEL: result = OnMouseWheelMessage(message, wparam, lparam, handled); break;
    case WM_MOUSEHOVER: result = OnMouseHoverMessage(message, wparam, lparam, handled); break;
    case WM_DPICHANGED: result = OnDpiChangedMessage(message, wparam, lparam, handled); break;
    default: handled = false; break;
  }
  if (handled) return result;
  bool done = false;
  result = DoHandleMessage(message, wparam, lparam, done);
  if (done) return result;
  return CallPreviousProc(message, wparam, lparam);
}

// The style is set before the handle is attached, and the resource folder before the layout path
// is built from it.
LRESULT WindowImplBase::OnCreate() {
  SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<intptr_t>(FrameStyle()));
  AttachNativeWindow(hwnd_);
  SetWindowResourceFolder(SkinFolder());
  const std::wstring file = WindowResourceFolder() + SkinFile();

  LayoutBuilder builder;
  ControlFactory factory = MakeWeakCallback(
      [this](const std::wstring& name) { return MakeCustomControl(name); });
  Control* root = builder.Build(file, factory, this, nullptr);
  if (!root) {
    // The full path tells the player (and support) which file is wrong.
    const std::wstring path =
        !file.empty() && file[0] == L'/' ? file : SharedResources::ResourceDirectory() + file;
    // The message fits the 260-character buffer it always had.
    const std::wstring text = (L"Failed to load xml file " + path).substr(0, 259);
    MessageBoxW(nullptr, text.c_str(), L"Tessel", MB_ICONERROR);
    // -1 fails creation; the window is destroyed and OnNativeWindowGone deletes this object.
    return -1;
  }
  AttachRoot(WrapInShadow(root));
  OnWindowInit();

  // Checks the unwrapped layout root, not the shadow box. An automatic side is measured against a
  // kEstimateLimit square and clamped; a negative max width means none. E.g. a 150-wide VBox with
  // auto height and children of 40 and 30 becomes a 150 x 70 window at (0, 0).
  if (root->GetFixedWidth() == kLengthAuto || root->GetFixedHeight() == kLengthAuto) {
    SIZE s = root->MeasureSize(SIZE{kEstimateLimit, kEstimateLimit});
    s.cx = std::max(s.cx, root->GetMinWidth());
    if (root->GetMaxWidth() >= 0) s.cx = std::min(s.cx, root->GetMaxWidth());
    s.cy = std::max(s.cy, root->GetMinHeight());
    s.cy = std::min(s.cy, root->GetMaxHeight());
    MoveWindow(hwnd_, 0, 0, s.cx, s.cy, 0);
  }

  // Only controls with these exact names that are buttons get the handler; missing ones are
  // skipped.
  for (const wchar_t* name : {L"closebtn", L"minbtn", L"maxbtn", L"restorebtn"}) {
    Control* c = FindControlByName(name);
    if (c && IsControlButton(c)) {
      c->AddEventHandler(kEventClick, MakeWeakCallback([this](EventArgs* args) {
                           return OnSystemButtonClick(*args);
                         }));
    }
  }
  return 0;
}

// A positive fixed size grows by both corners, e.g. 120 x 80 with 14-pixel corners gives 148 x
// 108; zero or negative sizes pass through. The box owns |root| and is kept in shadow_.box for DPI
// changes.
Control* WindowImplBase::WrapInShadow(Control* root) {
  if (!shadow_.attached) return root;
  auto* box = new ShadowBox();
  box->GetLayout()->SetPadding(shadow_.corner, false);
  const int width = root->GetFixedWidth();
  const int height = root->GetFixedHeight();
  box->SetFixedWidth(width > 0 ? width + shadow_.corner.left + shadow_.corner.right : width,
                     true, false);
  box->SetFixedHeight(height > 0 ? height + shadow_.corner.top + shadow_.corner.bottom : height,
                      false);
  if (shadow_.default_image) root->SetBorderRound(SIZE{3, 3});
  box->Add(std::unique_ptr<Control>(root));
  box->SetBkImage(shadow_.image);
  shadow_.box = box;
  return box;
}

bool WindowImplBase::OnSystemButtonClick(const EventArgs& args) {
  if (!args.sender) return true;
  const std::wstring name = args.sender->GetName();
  if (name == L"closebtn") {
    Close(1);
  } else if (name == L"minbtn") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"maxbtn" || name == L"restorebtn") {
    // The max and restore buttons swap only when both exist, but the system command is sent either
    // way.
    const bool maximize = name == L"maxbtn";
    Control* max_button = FindControlByName(L"maxbtn");
    Control* restore_button = FindControlByName(L"restorebtn");
    if (max_button && restore_button) {
      max_button->SetFadeVisible(!maximize);
      restore_button->SetFadeVisible(maximize);
    }
    SendMessageW(hwnd_, WM_SYSCOMMAND, maximize ? SC_MAXIMIZE : SC_RESTORE, 0);
  }
  return true;
}

LRESULT WindowImplBase::OnCloseMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroyMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// While minimised the message goes on; otherwise it is answered here so the native caption is
// never repainted. 1 lets a deactivation proceed; on activation the result is ignored.
LRESULT WindowImplBase::OnNcActivateMessage(UINT, WPARAM wparam, LPARAM, bool& handled) {
  if (IsIconic(hwnd_)) {
    handled = false;
    return 0;
  }
  return wparam == 0 ? 1 : 0;
}

// |handled| stays true and 0 keeps the whole window rectangle as client area, removing the native
// frame.
LRESULT WindowImplBase::OnNcCalcSizeMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

// Only a maximised window whose frame is recomputed, on a monitor other than the primary (the one
// holding 0,0), is fitted to that monitor's work area.
LRESULT WindowImplBase::OnWindowPosChangingMessage(UINT, WPARAM, LPARAM lparam, bool& handled) {
  handled = false;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
  if (!pos || !IsZoomed(hwnd_) || !(pos->flags & SWP_FRAMECHANGED)) return 0;
  HMONITOR nearest = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  if (nearest == MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)) return 0;
  MONITORINFO info;
  GetMonitorInfoW(nearest, &info);
  pos->x = info.rcWork.left;
  pos->y = info.rcWork.top;
  pos->cx = info.rcWork.right - info.rcWork.left;
  pos->cy = info.rcWork.bottom - info.rcWork.top;
  return 0;
}

// Both swallowed: no native frame paint, and no maximise toggle from a caption double click.
LRESULT WindowImplBase::OnNcPaintMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::OnNcLButtonDblClkMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

// The shadow band is cut from the frame, so points there give HTCLIENT. Unless maximised, top,
// bottom, then sides are tested against sizing_border_: with a 328 x 228 client, 14-pixel corners
// and border 4, x 15 lies in [14, 18) and gives HTLEFT, x 10 gives HTCLIENT.
LRESULT WindowImplBase::OnNcHitTestMessage(UINT, WPARAM, LPARAM lparam, bool&) {
  POINT p = PointFromLParam(lparam);
  ScreenToClient(hwnd_, &p);
  RECT frame = GetClientRect();
  if (shadow_.attached) {
    frame.left += shadow_.corner.left;
    frame.top += shadow_.corner.top;
    frame.right -= shadow_.corner.right;
    frame.bottom -= shadow_.corner.bottom;
  }
  const RECT& b = sizing_border_;
  if (!IsZoomed(hwnd_)) {
    if (p.y < frame.top + b.top) {
      if (p.y < frame.top) return HTCLIENT;
      if (p.x >= frame.left && p.x < frame.left + b.left) return HTTOPLEFT;
      if (p.x > frame.right - b.right && p.x <= frame.right) return HTTOPRIGHT;
      return HTTOP;
    }
    if (p.y > frame.bottom - b.bottom) {
      if (p.y > frame.bottom) return HTCLIENT;
      if (p.x >= frame.left && p.x < frame.left + b.left) return HTBOTTOMLEFT;
      if (p.x > frame.right - b.right && p.x <= frame.right) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (p.x < frame.left + b.left) return p.x < frame.left ? HTCLIENT : HTLEFT;
    if (p.x > frame.right - b.right) return p.x > frame.right ? HTCLIENT : HTRIGHT;
  }
  // left, top and right are insets from the frame, bottom is the band depth from its top: caption
  // 0,0,0,30 with a 14-pixel shadow covers y 14..43.
  const RECT& c = caption_area_;
  if (p.x >= frame.left + c.left && p.x < frame.right - c.right && p.y >= frame.top + c.top &&
      p.y < frame.top + c.bottom) {
    Control* control = FindControlAt(p);
    if (control && !IsCaptionBlocker(control)) return HTCAPTION;
  }
  return HTCLIENT;
}

// ptMaxPosition is relative to the monitor origin. A track limit that is zero or equals the shadow
// sum alone counts as unset; a minimum width of 200 with 14-pixel corners is applied as 228.
LRESULT WindowImplBase::OnGetMinMaxInfoMessage(UINT, WPARAM, LPARAM lparam, bool& handled) {
  handled = false;
  auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
  if (!info) return 0;
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  info->ptMaxPosition = POINT{work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
  info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  const RECT s = ShadowCorner();
  const int shadow_x = s.left + s.right;
  const int shadow_y = s.top + s.bottom;
  if (max_track_.cx != 0 && max_track_.cx != shadow_x) info->ptMaxTrackSize.x = max_track_.cx;
  if (max_track_.cy != 0 && max_track_.cy != shadow_y) info->ptMaxTrackSize.y = max_track_.cy;
  if (min_track_.cx != 0 && min_track_.cx != shadow_x) info->ptMinTrackSize.x = min_track_.cx;
  if (min_track_.cy != 0 && min_track_.cy != shadow_y) info->ptMinTrackSize.y = min_track_.cy;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheelMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseHoverMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// Only with a shadow box: the scaled corner becomes current and saved, while the padding gets the
// unscaled layout value with true, unlike WrapInShadow.
LRESULT WindowImplBase::OnDpiChangedMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  if (auto* box = dynamic_cast<Box*>(shadow_.box)) {
    shadow_.corner = SharedResources::ScaleRect(shadow_.layout_corner);
    shadow_.saved_corner = shadow_.corner;
    box->GetLayout()->SetPadding(shadow_.layout_corner, true);
  }
  return 0;
}

// The region is one pixel larger each way because CreateRoundRectRgn excludes the right and bottom
// edges.
LRESULT WindowImplBase::OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  if (IsIconic(hwnd_) || (round_corner_.cx == 0 && round_corner_.cy == 0)) return 0;
  const RECT w = GetWindowRect();
  HRGN region = CreateRoundRectRgn(0, 0, w.right - w.left + 1, w.bottom - w.top + 1,
                                   round_corner_.cx, round_corner_.cy);
  SetWindowRgn(hwnd_, region, 1);
  DeleteObject(region);
  return 0;
}

LRESULT WindowImplBase::OnCharMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// SC_CLOSE becomes WM_CLOSE so OnCloseMessage sees it. Other commands are processed fully here;
// |handled| is then set true so OnWindowMessage does not run them a second time.
LRESULT WindowImplBase::OnSysCommandMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                            bool& handled) {
  if (wparam == SC_CLOSE) {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    return 0;
  }
  bool done = false;
  LRESULT result = DoHandleMessage(message, wparam, lparam, done);
  if (!done) result = CallPreviousProc(message, wparam, lparam);
  handled = true;
  return result;
}

LRESULT WindowImplBase::OnKeyDownMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnKillFocusMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnSetFocusMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDownMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUpMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnMouseMoveMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// A minimised window is only restored; otherwise it is shown if hidden and brought forward.
void WindowImplBase::ActivateWindow() {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  if (IsIconic(hwnd_)) {
    ShowWindow(hwnd_, SW_RESTORE);
    return;
  }
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void WindowImplBase::SetWindowTitle(const std::wstring& text) {
  if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
}

// Centres on the owner, or on the work area when there is no owner or it is minimised, then clamps
// to the work area. E.g. 328 x 228 with no owner on work area 0,0,1920,1040 lands at (796, 406).
// Left and top clamps win, so a window wider than the work area and centred on it is pinned to the
// left edge.
void WindowImplBase::CenterOnOwner() {
  if (!hwnd_) return;
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  const RECT work = WorkAreaNear(owner ? owner : hwnd_);
  RECT centre = work;
  if (owner && !IsIconic(owner)) platform::GetWindowRect(owner, &centre);
  const RECT window = GetWindowRect();
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  int x = (centre.left + centre.right) / 2 - width / 2;
  int y = (centre.top + centre.bottom) / 2 - height / 2;
  if (x < work.left) x = work.left;
  else if (x + width > work.right) x = work.right - width;
  if (y < work.top) y = work.top;
  else if (y + height > work.bottom) y = work.bottom - height;
  // SWP_NOSIZE makes the -1 sizes ignored.
  SetWindowPos(hwnd_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ui
