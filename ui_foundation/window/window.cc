#include "ui_foundation/window/window.h"

#include <algorithm>

#include "platform/message_queue.h"
#include "platform/rect.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

using namespace platform;

Window::Window() = default;

Window::~Window() {
  DeleteCleanupControls();
  // FIXME: delete the root once the control base lands.
  if (hwnd_ && tooltip_shown_) HideTooltip(hwnd_);
}

std::wstring Window::WindowClassName() const { return std::wstring(); }
std::wstring Window::SuperClassName() const { return std::wstring(); }
UINT Window::ClassStyle() const { return 0; }

bool Window::RegisterWindowClass() {
  const std::wstring name = WindowClassName();
  WNDCLASSEXW wc;
  wc.style = ClassStyle();
  wc.lpfnWndProc = &Window::WindowProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name.c_str();
  if (RegisterClassExW(&wc) != 0) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool Window::RegisterSuperClass() {
  const std::wstring super_name = SuperClassName();
  WNDCLASSEXW wc;
  if (!GetClassInfoExW(nullptr, super_name.c_str(), &wc)) return false;
  previous_proc_ = wc.lpfnWndProc;
  const std::wstring name = WindowClassName();
  wc.lpfnWndProc = &Window::SuperClassProc;
  wc.lpszClassName = name.c_str();
  if (RegisterClassExW(&wc) != 0) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND Window::Create(HWND parent, const std::wstring& name, DWORD style, DWORD ex_style,
                    bool layered, const RECT& rect) {
  super_class_ = !SuperClassName().empty();
  if (super_class_ ? !RegisterSuperClass() : !RegisterWindowClass()) return nullptr;
  layered_ = layered;
  if (layered) ex_style |= WS_EX_LAYERED;
  const std::wstring class_name = WindowClassName();
  HWND hwnd = CreateWindowExW(ex_style, class_name.c_str(), name.c_str(), style, rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                              nullptr, nullptr, this);
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  const intptr_t current = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (current & WS_CAPTION) SetWindowLongPtrW(hwnd, GWL_STYLE, current & ~intptr_t{WS_CAPTION});
  return hwnd_;
}

// Messages before WM_NCCREATE and after WM_NCDESTROY find no object.
LRESULT Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    self = static_cast<Window*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(self));
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && self) {
      const LRESULT result = CallWindowProcW(self->previous_proc_, hwnd, message, wparam, lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
      self->OnNativeWindowGone(hwnd);
      return result;
    }
  }
  if (self) return self->OnWindowMessage(message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The port keeps no window properties, so the super-class variant keeps its
// object in the user data as well; it differs only in the previous procedure.
LRESULT Window::SuperClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return WindowProc(hwnd, message, wparam, lparam);
}

void Window::AttachNativeWindow(HWND hwnd) {
  hwnd_ = hwnd;
  if (IRenderFactory* factory = SharedResources::RenderFactory())
    render_context_ = factory->CreateRenderContext();
}

void Window::Close(UINT result) {
  // FIXME: fade the root out first once the control base lands.
  CloseNow(result);
}

void Window::CloseNow(UINT result) {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  PostMessageW(hwnd_, WM_CLOSE, result, 0);
}

void Window::Show(bool show, bool take_focus) {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  ShowWindow(hwnd_, show ? (take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void Window::OnNativeWindowGone(HWND) {}

LRESULT Window::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  const LRESULT result = DoHandleMessage(message, wparam, lparam, handled);
  if (handled) return result;
  return CallPreviousProc(message, wparam, lparam);
}

LRESULT Window::CallPreviousProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(previous_proc_, hwnd_, message, wparam, lparam);
}

void Window::OnFirstLayout() {}

LRESULT Window::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return PostMessageW(hwnd_, message, wparam, lparam);
}

LRESULT Window::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(hwnd_, message, wparam, lparam);
}

void Window::SetWindowRect(const RECT& rect, UINT flags, HWND insert_after) {
  if (!hwnd_) return;
  RECT r = rect;
  const RECT shadow = ShadowCorner();
  r.left -= shadow.left;
  r.top -= shadow.top;
  r.right += shadow.right;
  r.bottom += shadow.bottom;
  SetWindowPos(hwnd_, insert_after, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

RECT Window::GetWindowRect() const {
  RECT r{};
  if (hwnd_) platform::GetWindowRect(hwnd_, &r);
  return r;
}

RECT Window::GetClientRect() const {
  RECT r{};
  if (hwnd_) platform::GetClientRect(hwnd_, &r);
  return r;
}

void Window::CenterOn(const RECT& centre) {
  if (!hwnd_) return;
  const RECT window = GetWindowRect();
  MONITORINFO info;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& work = info.rcWork;
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  int x = (centre.left + centre.right) / 2 - width / 2;
  int y = (centre.top + centre.bottom) / 2 - height / 2;
  if (x < work.left) x = work.left;
  else if (x + width > work.right) x = work.right - width;
  if (y < work.top) y = work.top;
  else if (y + height > work.bottom) y = work.bottom - height;
  SetWindowPos(hwnd_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Window::AttachRoot(Control* control) {
  // FIXME: full behaviour once the control base lands.
  root_ = control;
  needs_arrange_ = true;
  first_layout_ = true;
  return true;
}

bool Window::AdoptControls(Control*, Box*) { return false; }
Control* Window::FindControlAt(const POINT&) const { return nullptr; }

Control* Window::FindControlByName(const std::wstring& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

void Window::ForgetControl(Control* control) {
  if (!control) return;
  if (focus_ == control) focus_ = nullptr;
  if (hover_ == control) hover_ = nullptr;
  if (new_hover_ == control) new_hover_ = nullptr;
  if (click_ == control) click_ = nullptr;
  if (key_ == control) key_ = nullptr;
  if (touch_ == control) touch_ = nullptr;
  if (pointer_ == control) pointer_ = nullptr;
  RemoveControlName(control);
}

void Window::RemoveControlName(Control* control) {
  for (auto it = names_.begin(); it != names_.end(); ++it) {
    if (it->second == control) {
      names_.erase(it);
      return;
    }
  }
}

void Window::QueueForCleanup(Control* control) {
  if (!control) return;
  cleanup_.push_back(control);
  if (hwnd_) PostMessageW(hwnd_, kCleanupMessage, 0, 0);
}

void Window::DeleteCleanupControls() {
  // FIXME: delete the controls once the control base lands.
  cleanup_.clear();
}

void Window::SetFocusControl(Control* control) { focus_ = control; }
void Window::MoveFocusByTab(bool) {}

void Window::SetCapture() {
  if (!hwnd_) return;
  platform::SetCapture(hwnd_);
  mouse_captured_ = true;
}

void Window::ReleaseCapture() {
  if (mouse_captured_) platform::ReleaseCapture();
  mouse_captured_ = false;
}

void Window::NotifyControl(Control*, EventType, WPARAM, LPARAM) {}

void Window::AttachWindowClose(const WindowEventCallback& callback) {
  window_handlers_[39].push_back(callback);
}

void Window::AttachWindowEvent(EventType type, const WindowEventCallback& callback) {
  window_handlers_[static_cast<int>(type)].push_back(callback);
}

void Window::RaiseWindowEvent(EventType) {}

void Window::AttachMessageFilter(IUIMessageFilter* filter) {
  if (filter) filters_.push_back(filter);
}

void Window::DetachMessageFilter(IUIMessageFilter* filter) {
  auto it = std::find(filters_.begin(), filters_.end(), filter);
  if (it != filters_.end()) filters_.erase(it);
}

LRESULT Window::DoHandleMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  for (IUIMessageFilter* filter : std::vector<IUIMessageFilter*>(filters_)) {
    bool filtered = false;
    const LRESULT result = filter->FilterMessage(message, wparam, lparam, filtered);
    if (filtered && message != WM_MOUSEMOVE) {
      handled = true;
      return result;
    }
  }
  // FIXME: the control reactions once the control base lands.
  switch (message) {
    case WM_PAINT:
      Paint();
      handled = true;
      return 0;
    case WM_ERASEBKGND:
      handled = true;
      return 1;
    case kCleanupMessage:
      DeleteCleanupControls();
      handled = true;
      return 0;
    default:
      return 0;
  }
}

void Window::Invalidate(const RECT& rect) {
  if (!hwnd_) return;
  InvalidateRect(hwnd_, &rect, 0);
  if (layered_) PostMessageW(hwnd_, WM_PAINT, 0, 0);
}

void Window::Paint() {
  PAINTSTRUCT ps;
  BeginPaint(hwnd_, &ps);
  EndPaint(hwnd_, &ps);
}

void Window::SetWindowAlpha(int alpha) {
  window_alpha_ = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  Invalidate(GetClientRect());
}

bool Window::SetRenderTransparent(bool transparent) {
  if (!render_context_) return false;
  return render_context_->SetTransparent(transparent);
}

bool Window::JoinOptionGroup(const std::wstring& group, Control* control) {
  std::vector<Control*>& list = option_groups_[group];
  if (std::find(list.begin(), list.end(), control) != list.end()) return false;
  list.push_back(control);
  return true;
}

const std::vector<Control*>* Window::OptionGroup(const std::wstring& group) const {
  auto it = option_groups_.find(group);
  return it == option_groups_.end() ? nullptr : &it->second;
}

void Window::LeaveOptionGroup(const std::wstring& group, Control* control) {
  auto it = option_groups_.find(group);
  if (it == option_groups_.end()) return;
  auto& list = it->second;
  auto found = std::find(list.begin(), list.end(), control);
  if (found != list.end()) list.erase(found);
  if (list.empty()) option_groups_.erase(it);
}

void Window::AddLocalStyleClass(const std::wstring& name, const std::wstring& attribute_list) {
  local_classes_[name] = attribute_list;
}

std::wstring Window::LocalStyleClassAttributes(const std::wstring& name) const {
  auto it = local_classes_.find(name);
  return it == local_classes_.end() ? std::wstring() : it->second;
}

void Window::SetWindowResourceFolder(const std::wstring& path) {
  resource_folder_ = path;
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') resource_folder_ += L'/';
}

RECT Window::ShadowCorner() const {
  return shadow_.attached ? shadow_.corner : RECT{};
}

SIZE Window::AddShadow(int cx, int cy) const {
  const RECT s = ShadowCorner();
  return SIZE{cx + s.left + s.right, cy + s.top + s.bottom};
}

void Window::SetInitialSize(int cx, int cy, bool contains_shadow, bool dpi_scale) {
  if (dpi_scale) {
    cx = SharedResources::ScaleInt(cx);
    cy = SharedResources::ScaleInt(cy);
  }
  initial_size_ = contains_shadow ? SIZE{cx, cy} : AddShadow(cx, cy);
  if (!root_ && hwnd_)
    SetWindowPos(hwnd_, nullptr, 0, 0, initial_size_.cx, initial_size_.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetMinTrackSize(int cx, int cy) {
  const RECT s = ShadowCorner();
  min_track_.cx = cx != 0 ? cx + s.left + s.right : 0;
  min_track_.cy = cy != 0 ? cy + s.top + s.bottom : 0;
}

void Window::SetMaxTrackSize(int cx, int cy) {
  const RECT s = ShadowCorner();
  max_track_.cx = cx != 0 ? cx + s.left + s.right : 0;
  max_track_.cy = cy != 0 ? cy + s.top + s.bottom : 0;
}

void Window::SetCaptionArea(const RECT& rect) { caption_area_ = SharedResources::ScaleRect(rect); }

void Window::SetRoundCornerSize(int cx, int cy) {
  round_corner_ = SIZE{SharedResources::ScaleInt(cx), SharedResources::ScaleInt(cy)};
}

void Window::SetAlphaFixArea(const RECT& rect) { alpha_fix_area_ = SharedResources::ScaleRect(rect); }

void Window::ApplyHeightPercent(double percent) {
  height_percent_ = percent;
  if (!hwnd_) return;
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info;
  GetMonitorInfoW(monitor, &info);
  int height = static_cast<int>((info.rcWork.bottom - info.rcWork.top) * percent);
  const RECT s = ShadowCorner();
  const int shadow_height = s.top + s.bottom;
  if (min_track_.cy != 0) height = std::max(height, min_track_.cy - shadow_height);
  if (max_track_.cy != 0) height = std::min(height, max_track_.cy - shadow_height);
  initial_size_ = SIZE{initial_size_.cx, height + shadow_height};
  if (!root_)
    SetWindowPos(hwnd_, nullptr, 0, 0, initial_size_.cx, initial_size_.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetTextId(const std::wstring& id) {
  if (hwnd_) SetWindowTextW(hwnd_, SharedResources::LanguageText(id).c_str());
}

void Window::SetShadowImageString(const std::wstring& image) {
  shadow_.image = image;
  shadow_.default_image = false;
}

void Window::SetShadowCornerSize(const RECT& rect) {
  shadow_.layout_corner = rect;
  shadow_.corner = SharedResources::ScaleRect(rect);
  shadow_.saved_corner = shadow_.corner;
}

void Window::MaximizedOrRestored(bool maximized) {
  shadow_.corner = maximized ? RECT{} : shadow_.saved_corner;
}

bool Window::HandleMouseEnterLeave(const POINT&, WPARAM, LPARAM) { return false; }
void Window::UpdateToolTip(Control*) {}

void Window::HideToolTip() {
  if (hwnd_ && tooltip_shown_) HideTooltip(hwnd_);
  tooltip_shown_ = false;
}

void Window::LayoutIfDue(const RECT&) {}

}  // namespace ui
