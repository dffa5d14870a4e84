/*
 * Window ties a native platform window to a tree of controls. Create registers a class and makes
 * the window, WindowProc hands each message to the object stored in the window's user data, and
 * AttachRoot gives the window its control tree. The window then indexes control names and tracks
 * focus, hover, capture and tab order. Controls taken out of the tree are queued for deletion,
 * with a cleanup message posted, and the destructor empties the queue. Window events go to
 * callbacks kept per event type. Sizes taken from layout attributes include the shadow band, which
 * is zeroed while maximised. Closing with a root fades it out before WM_CLOSE is posted.
 */
#include "ui_foundation/window/window.h"

#include <algorithm>

#include "controls/animation_set.h"
#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "controls/timer_manager.h"
#include "platform/message_queue.h"
#include "platform/rect.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

using namespace platform;

namespace {
// The root's fade-out runs this long before the window really closes.
constexpr int kCloseFadeMs = 300;
}  // namespace

Window::Window() = default;

// The queue of detached controls is emptied first. root_ is cleared before the delete, so calls
// back into this window while the tree is destroyed find no root.
Window::~Window() {
  DeleteCleanupControls();
  Control* root = root_;
  root_ = nullptr;
  delete root;
  HideToolTip();
}

// These defaults give an empty super-class name, so Create uses RegisterWindowClass.
std::wstring Window::WindowClassName() const { return std::wstring(); }
std::wstring Window::SuperClassName() const { return std::wstring(); }
UINT Window::ClassStyle() const { return 0; }

// A class that is already registered counts as success, so several windows can share one class
// name.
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

// Copies the existing class's description, keeps its procedure in previous_proc_ for
// CallPreviousProc, and registers the copy under WindowClassName with SuperClassProc. Fails when
// the super class is unknown.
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

// Passing this as the creation parameter lets WindowProc bind the object at WM_NCCREATE, before
// CreateWindowExW returns.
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
  // WS_CAPTION is stripped after creation, so the native frame adds no title bar to the window.
  if (current & WS_CAPTION) SetWindowLongPtrW(hwnd, GWL_STYLE, current & ~intptr_t{WS_CAPTION});
  // hwnd_ was set by WindowProc during WM_NCCREATE.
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
    // The previous procedure still runs with the object bound. Only then is the user data cleared
    // and hwnd_ reset. OnNativeWindowGone comes last, so a handler there may release the object.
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

// Binds to an existing native window. A render context is created only when a render factory is
// registered.
void Window::AttachNativeWindow(HWND hwnd) {
  hwnd_ = hwnd;
  if (IRenderFactory* factory = SharedResources::RenderFactory()) {
    render_context_ = factory->CreateRenderContext();
    // Its pixels go to this window only: where the port can, they live where
    // it presents them from, and are not copied again to be presented.
    render_context_->SetPresentWindow(hwnd);
  }
}

// With a root, the root fades out and a one-shot timer owned by this window calls CloseNow after
// kCloseFadeMs. Without a root, the window closes at once.
void Window::Close(UINT result) {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  if (!root_) {
    CloseNow(result);
    return;
  }
  root_->SetFadeVisible(false);
  TimerManager::GetInstance()->ScheduleTimer(
      this, [this, result] { CloseNow(result); }, kCloseFadeMs, 1);
}

// Posts rather than sends, so the close is handled later from the queue, with the result as
// wparam.
void Window::CloseNow(UINT result) {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  PostMessageW(hwnd_, WM_CLOSE, result, 0);
}

// take_focus chooses between showing normally and showing without activation.
void Window::Show(bool show, bool take_focus) {
  if (!hwnd_ || !IsWindow(hwnd_)) return;
  ShowWindow(hwnd_, show ? (take_focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void Window::OnNativeWindowGone(HWND) { RaiseWindowEvent(kEventWindowClose); }

// Messages that DoHandleMessage leaves unhandled fall through to the previous window procedure.
LRESULT Window::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  const LRESULT result = DoHandleMessage(message, wparam, lparam, handled);
  if (handled) return result;
  return CallPreviousProc(message, wparam, lparam);
}

LRESULT Window::CallPreviousProc(UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(previous_proc_, hwnd_, message, wparam, lparam);
}

void Window::OnFirstLayout() {
  if (!root_) return;
  AnimationSet& animations = root_->GetAnimationSet();
  // Called while the first frame is painted (or presented, drawn ahead).
  // The set-up takes the root's alpha to 0 and back and the window's to 0,
  // which changes nothing drawn: that frame stays good and is not painted a
  // second time.
  holding_invalidations_ = root_->GetAlpha() == 255 && root_->IsVisible();
  animations.SetFadeAlpha(true);
  // The fade drives the window's alpha instead of the root's, so the root
  // itself must stay opaque.
  root_->SetAlpha(255);
  // Each step of the alpha fade is routed to SetWindowAlpha, so the native window fades instead of
  // the root.
  if (AnimationPlayer* fade = animations.Find(AnimationKind::kAlpha))
    fade->SetCallback(MakeWeakCallback([this](int alpha) { SetWindowAlpha(alpha); }));
  // The window starts fully transparent so the fade-in starts from 0.
  SetWindowAlpha(0);
  root_->SetFadeVisible(true);
  holding_invalidations_ = false;
}

LRESULT Window::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return PostMessageW(hwnd_, message, wparam, lparam);
}

LRESULT Window::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(hwnd_, message, wparam, lparam);
}

// The rectangle given is the visible frame; the shadow band is added on each side. With 14 on each
// side, {100,100,900,700} becomes {86,86,914,714}, a window of 828x628.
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

// Centres on the given rectangle, then clamps into the work area of the nearest monitor. With a
// work area from 0 to 1920, a width of 828 and a centre from 0 to 200, x = 100 - 414 = -314, which
// is clamped to 0. A window wider than the work area keeps its left edge at work.left, because the
// right-edge check runs only when the left check did not.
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

// Clearing the focus first sends the old focused control its kill-focus events while it is still
// in the old tree. The old root is detached and queued for deferred deletion, not deleted here.
// The tracking pointers are cleared, and the flags mark that the new tree still needs arranging
// and its first layout.
bool Window::AttachRoot(Control* control) {
  SetFocusControl(nullptr);
  if (root_) {
    root_->SetWindowAndParent(this, nullptr, false);
    cleanup_.push_back(root_);
    if (hwnd_) PostMessageW(hwnd_, kCleanupMessage, 0, 0);
  }
  key_ = new_hover_ = hover_ = click_ = touch_ = pointer_ = nullptr;
  root_ = control;
  needs_arrange_ = true;
  first_layout_ = true;
  return AdoptControls(control, nullptr);
}

// A null control adopts nothing and returns false.
bool Window::AdoptControls(Control* control, Box* parent) {
  if (!control) return false;
  control->SetWindowAndParent(this, parent, true);
  IndexNames(control);
  return true;
}

// Depth-first over the tree; when two controls share a name, the one visited later wins.
void Window::IndexNames(Control* control) {
  if (!control->GetName().empty()) names_[control->GetName()] = control;
  if (Box* box = dynamic_cast<Box*>(control)) {
    for (size_t i = 0; i < box->GetCount(); ++i) IndexNames(box->GetItemAt(i));
  }
}

Control* Window::FindControlAt(const POINT& point) const {
  if (!root_) return nullptr;
  POINT p = point;
  return root_->FindControl(
      // The hit test has placed the point in the control already; the point
      // a child gets is shifted by its box's scroll position, so testing it
      // against the scroll offset again would shift it twice.
      [](Control* c, void*) -> Control* { return c; },
      &p, kFindVisible | kFindHitTest | kFindTopFirst);
}

Control* Window::FindControlByName(const std::wstring& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

// Clears every tracking pointer that refers to the control, as well as the shadow box and its name
// entry, so none of them is left pointing at it.
void Window::ForgetControl(Control* control) {
  if (!control) return;
  if (focus_ == control) focus_ = nullptr;
  if (hover_ == control) hover_ = nullptr;
  if (new_hover_ == control) new_hover_ = nullptr;
  if (click_ == control) click_ = nullptr;
  if (key_ == control) key_ = nullptr;
  if (touch_ == control) touch_ = nullptr;
  if (pointer_ == control) pointer_ = nullptr;
  if (static_cast<Control*>(shadow_.box) == control) shadow_.box = nullptr;
  RemoveControlName(control);
}

// Scans the map by value and erases only the first entry that maps to the control.
void Window::RemoveControlName(Control* control) {
  for (auto it = names_.begin(); it != names_.end(); ++it) {
    if (it->second == control) {
      names_.erase(it);
      return;
    }
  }
}

// The control is deleted later, from the cleanup message or from the destructor, not here.
void Window::QueueForCleanup(Control* control) {
  if (!control) return;
  cleanup_.push_back(control);
  if (hwnd_) PostMessageW(hwnd_, kCleanupMessage, 0, 0);
}

void Window::DeleteCleanupControls() {
  // A control's destructor may queue more; take the list first.
  while (!cleanup_.empty()) {
    std::vector<Control*> doomed;
    doomed.swap(cleanup_);
    for (Control* c : doomed) delete c;
  }
}

// Native focus is taken first when needed. The old control gets the internal kill-focus event,
// then the public one only if the weak flag shows it still exists. The new control must belong to
// this window and be visible and enabled, and it gets kEventSetFocus only if the internal event
// left it focused. A null control just clears focus.
void Window::SetFocusControl(Control* control) {
  if (hwnd_ && control && control != focus_ && GetFocus() != hwnd_) platform::SetFocus(hwnd_);
  if (control == focus_) return;
  if (Control* old = focus_) {
    std::weak_ptr<nbase::WeakFlag> alive = old->AcquireWeakFlag();
    SendTo(old, kEventInternalKillFocus);
    if (!alive.expired()) SendTo(old, kEventKillFocus);
    focus_ = nullptr;
  }
  if (control && control->GetWindow() == this && control->IsVisible() && control->IsEnabled()) {
    focus_ = control;
    SendTo(control, kEventInternalSetFocus);
    if (focus_ == control) NotifyControl(control, kEventSetFocus);
  }
}

// Depth-first over visible, enabled controls, each before its children.
namespace {
// The focused control is listed even if it is not a tab stop, so its position is known. Hidden or
// disabled subtrees are skipped whole.
void CollectTabStops(Control* control, std::vector<Control*>* out, Control* focus,
                     int* focus_index) {
  if (!control || !control->IsVisible() || !control->IsEnabled()) return;
  if (control == focus) *focus_index = static_cast<int>(out->size());
  if (control->IsTabStop() || control == focus) out->push_back(control);
  if (Box* box = dynamic_cast<Box*>(control)) {
    for (size_t i = 0; i < box->GetCount(); ++i)
      CollectTabStops(box->GetItemAt(i), out, focus, focus_index);
  }
}
}  // namespace

// Before the tree is arranged, a forward tab only invalidates the window. Forward searches after
// the focus and wraps to the start. Backward searches before the focus without wrapping. In [A
// focused, B, C], forward picks B; with C focused, backward picks B. With A focused or nothing
// focused, backward picks nothing.
void Window::MoveFocusByTab(bool forward) {
  if (needs_arrange_ && forward) {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, 0);
    return;
  }
  std::vector<Control*> order;
  int focus_index = -1;
  CollectTabStops(root_, &order, focus_, &focus_index);
  Control* target = nullptr;
  auto is_stop = [&](Control* c) { return c != focus_ || c->IsTabStop(); };
  if (forward) {
    for (size_t i = focus_index < 0 ? 0 : focus_index + 1; i < order.size() && !target; ++i)
      if (order[i] != focus_ && is_stop(order[i])) target = order[i];
    for (size_t i = 0; i < order.size() && !target; ++i)
      if (order[i] != focus_ && order[i]->IsTabStop()) target = order[i];
  } else if (focus_index > 0) {
    for (int i = focus_index - 1; i >= 0 && !target; --i)
      if (order[i]->IsTabStop()) target = order[i];
  }
  if (target) SetFocusControl(target);
}

// mouse_captured_ records that this window took the capture, so ReleaseCapture releases only a
// capture it set.
void Window::SetCapture() {
  if (!hwnd_) return;
  platform::SetCapture(hwnd_);
  mouse_captured_ = true;
}

void Window::ReleaseCapture() {
  if (mouse_captured_) platform::ReleaseCapture();
  mouse_captured_ = false;
}

// A null control is ignored. Without a point, the event carries the last mouse position.
void Window::SendTo(Control* control, EventType type, WPARAM wparam, LPARAM lparam,
                    wchar_t key, const POINT* point) {
  if (!control) return;
  EventArgs args;
  args.type = type;
  args.sender = control;
  args.timestamp = GetTickCount();
  args.mouse_point = point ? *point : last_mouse_pos_;
  args.key_char = key;
  args.w_param = wparam;
  args.l_param = lparam;
  control->DispatchEvent(&args);
}

void Window::NotifyControl(Control* control, EventType type, WPARAM wparam, LPARAM lparam) {
  SendTo(control, type, wparam, lparam);
}

void Window::AttachWindowClose(const WindowEventCallback& callback) {
  window_handlers_[kEventWindowClose].push_back(callback);
}

void Window::AttachWindowEvent(EventType type, const WindowEventCallback& callback) {
  window_handlers_[static_cast<int>(type)].push_back(callback);
}

// Handlers for the type run first, then those for kEventAll. Each list is copied, so a handler may
// attach others while it runs. A handler returning false stops the rest of its own list, but the
// kEventAll list still runs.
void Window::RaiseWindowEvent(EventType type) {
  EventArgs args;
  args.type = type;
  args.timestamp = GetTickCount();
  args.mouse_point = last_mouse_pos_;
  for (int key : {static_cast<int>(type), static_cast<int>(kEventAll)}) {
    auto it = window_handlers_.find(key);
    if (it == window_handlers_.end()) continue;
    for (const auto& handler : std::vector<WindowEventCallback>(it->second)) {
      if (!handler(&args)) break;
    }
  }
}

// Null filters are ignored and duplicates are kept; Detach removes the first match.
void Window::AttachMessageFilter(IUIMessageFilter* filter) {
  if (filter) filters_.push_back(filter);
}

void Window::DetachMessageFilter(IUIMessageFilter* filter) {
  auto it = std::find(filters_.begin(), filters_.end(), filter);
  if (it != filters_.end()) filters_.erase(it);
}

// Marks the content dirty so that it is drawn again in the new mode.
bool Window::SetRenderTransparent(bool transparent) {
  if (!render_context_) return false;
  content_dirty_ = true;
  return render_context_->SetTransparent(transparent);
}

// Returns false when the control is already in the group.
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

// A group left empty is erased, so OptionGroup returns null for it afterwards.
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

// A trailing separator is added unless the path is empty: "skin" becomes "skin/".
void Window::SetWindowResourceFolder(const std::wstring& path) {
  resource_folder_ = path;
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') resource_folder_ += L'/';
}

// Zero on every side unless a shadow is attached.
RECT Window::ShadowCorner() const {
  return shadow_.attached ? shadow_.corner : RECT{};
}

SIZE Window::AddShadow(int cx, int cy) const {
  const RECT s = ShadowCorner();
  return SIZE{cx + s.left + s.right, cy + s.top + s.bottom};
}

// Sizes are DPI-scaled when asked, and the shadow is added unless it is already included: 800x600
// with 14 on each side gives 828x628. The native window is resized at once only while there is no
// root.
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

// Zero means no limit and stays zero; otherwise the shadow is added, so a minimum of 100,700
// becomes 128,728.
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

// The caption area is stored DPI-scaled, like the round corner and the alpha-fix area below.
void Window::SetCaptionArea(const RECT& rect) { caption_area_ = SharedResources::ScaleRect(rect); }

void Window::SetRoundCornerSize(int cx, int cy) {
  round_corner_ = SIZE{SharedResources::ScaleInt(cx), SharedResources::ScaleInt(cy)};
}

void Window::SetAlphaFixArea(const RECT& rect) { alpha_fix_area_ = SharedResources::ScaleRect(rect); }

// Uses the primary monitor's work height. With 1040 and 0.5, the height is 520. It is raised to
// min_track_.cy less the shadow, or lowered to max_track_.cy less the shadow, when those are set,
// and then the shadow is added back. The width is kept.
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

// An explicit image marks the shadow as no longer using the default one.
void Window::SetShadowImageString(const std::wstring& image) {
  shadow_.image = image;
  shadow_.default_image = false;
}

// The unscaled corner is kept for layout. saved_corner holds the scaled one, so it can be restored
// after maximising.
void Window::SetShadowCornerSize(const RECT& rect) {
  shadow_.layout_corner = rect;
  shadow_.corner = SharedResources::ScaleRect(rect);
  shadow_.saved_corner = shadow_.corner;
}

// Maximised windows get a zero shadow band, and restoring brings back saved_corner. The shadow
// box's padding follows, so the tree fills the client area.
void Window::MaximizedOrRestored(bool maximized) {
  shadow_.corner = maximized ? RECT{} : shadow_.saved_corner;
  if (auto* box = dynamic_cast<Box*>(shadow_.box)) box->GetLayout()->SetPadding(shadow_.corner, false);
}

}  // namespace ui
