// ui::Window: one native top-level window of the port and the tree of controls
// painted into it.
//
// The window registers its class and creates the native window, owns the root
// control, the off-screen render context and the controls waiting for delayed
// destruction, and turns native messages into control events: enter/leave and
// hover (with tooltips), capture while a button is held, focus and keys with
// Tab navigation, wheel, context menu, touch and pointer input. It keeps the
// window-level settings a layout's "Window" element gives and the name index
// of its controls.
//
// Painting: controls invalidate areas of the native window (Invalidate below);
// at the next WM_PAINT the window lays out what is due, paints the dirty
// rectangle into its surface and presents only that rectangle. A layered
// window presents with per-pixel alpha and a constant window alpha.
//
// Ownership: a window object is created with new; it owns its root control.
// WindowImplBase deletes itself after its native window is gone. Controls hold
// a plain pointer to their window and call ForgetControl when destroyed.
//
// Threads: a window and its controls belong to the UI thread that created
// them; every call below runs there. Timers and tasks bound to a window are
// bound weakly (the window derives from nbase::SupportWeakCallback).
#ifndef UI_FOUNDATION_WINDOW_WINDOW_H_
#define UI_FOUNDATION_WINDOW_WINDOW_H_

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "platform/thread_checker.h"
#include "platform/win32_types.h"
#include "platform/window.h"
#include "task_runtime/weak_callback.h"

namespace ui {

class Box;
class Control;
class IRenderContext;
struct EventArgs;
// The event numbers; defined with the event record (int underlying type).
enum EventType : int32_t;

using platform::DWORD;
using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::POINT;
using platform::RECT;
using platform::SIZE;
using platform::UINT;
using platform::WPARAM;

// The message that deletes the controls queued for delayed destruction.
constexpr UINT kCleanupMessage = platform::WM_APP + 1;

// Objects that see a window's messages before the window does (the browser
// control, the shadow window). Setting |handled| consumes the message unless
// it is WM_MOUSEMOVE, which the window always processes as well.
class IUIMessageFilter {
 public:
  virtual ~IUIMessageFilter() = default;
  virtual LRESULT FilterMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                bool& handled) = 0;
};

// What the window itself raises to its own handlers ("windowclose").
using WindowEventCallback = std::function<bool(EventArgs*)>;

// The drop shadow around a frame window: the widths are added to every size
// the window is given while it is attached.
struct ShadowSettings {
  bool attached = true;
  bool default_image = true;
  std::wstring image = L"file='../public/bk/bk_shadow.png' corner='30,30,30,30'";
  RECT corner{14, 14, 14, 14};         // In use now (0 while maximised).
  RECT layout_corner{14, 14, 14, 14};  // As the layout gave it, unscaled.
  RECT saved_corner{14, 14, 14, 14};   // To return to after maximised.
  Box* box = nullptr;                  // Wraps the root; owned by the tree.
};

class Window : public virtual nbase::SupportWeakCallback {
 public:
  Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Deletes the delayed-cleanup controls and the root, hides the tooltip and
  // drops the render context. Does not destroy a native window that still
  // exists (WindowImplBase deletes itself only after it is gone).
  ~Window() override;

  // --- Overridable steps, in the order the frame window overrides them -----

  virtual std::wstring WindowClassName() const;  // Empty here.
  virtual std::wstring SuperClassName() const;   // Empty: no super class.
  virtual UINT ClassStyle() const;               // 0 here.
  // Registers the class and creates the native window (WS_EX_LAYERED added
  // when |layered|; WS_CAPTION removed). The native window, or null when the
  // class cannot be registered or the window not created.
  virtual HWND Create(HWND parent, const std::wstring& name, DWORD style, DWORD ex_style,
                      bool layered = true, const RECT& rect = RECT{});
  // Fades the root out and posts WM_CLOSE with |result| after 300 ms; posts it
  // at once when there is no root.
  virtual void Close(UINT result = 0);
  virtual void Show(bool show = true, bool take_focus = true);
  // After the native window is gone: raises "windowclose" to the window
  // handlers (those for windowclose, then those for all events).
  virtual void OnNativeWindowGone(HWND hwnd);
  // The message entry: DoHandleMessage, then the previous window procedure.
  virtual LRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Once, after the first layout: fades the root in from transparent.
  virtual void OnFirstLayout();

  // --- Native window ------------------------------------------------------

  HWND GetHWND() const { return hwnd_; }
  // Stores |hwnd|, creates the render context (replacing any).
  void AttachNativeWindow(HWND hwnd);
  bool IsLayeredWindow() const { return layered_; }
  // Posts WM_CLOSE with |result| now, without the fade.
  void CloseNow(UINT result = 0);
  // SetWindowPos; with the shadow attached |rect| is first grown by its widths.
  void SetWindowRect(const RECT& rect, UINT flags = 0, HWND insert_after = nullptr);
  RECT GetWindowRect() const;  // Screen rectangle of the native window.
  RECT GetClientRect() const;  // (0, 0, width, height).
  // Centres the window on |rect| (screen), moved onto the work area.
  void CenterOn(const RECT& rect);

  // --- Tree ---------------------------------------------------------------

  // Makes |control| the root (owned); a previous root goes to the delayed
  // cleanup. Clears focus, hover, click and key controls.
  bool AttachRoot(Control* control);
  Control* GetRoot() const { return root_; }
  // Gives |control| and its subtree this window (with Init) and indexes every
  // named control; a later control of the same name replaces an earlier one.
  bool AdoptControls(Control* control, Box* parent);
  // The topmost visible, mouse-enabled control at |point| (client coords).
  Control* FindControlAt(const POINT& point) const;
  // Exact, case-sensitive lookup in the name index; null when absent.
  Control* FindControlByName(const std::wstring& name) const;
  // Drops every reference to |control| (focus, hover, click, key, touch,
  // pointer) and its name entry. Called by controls being destroyed.
  void ForgetControl(Control* control);
  // Removes |control|'s name entry when it maps to |control|.
  void RemoveControlName(Control* control);
  // Takes ownership of a control removed from the tree and deletes it when the
  // window's message loop next runs (kCleanupMessage).
  void QueueForCleanup(Control* control);

  // --- Focus, hover, capture ----------------------------------------------

  Control* FocusControl() const { return focus_; }
  void SetFocusControl(Control* control);
  // Forward: the next tab stop after the focus (wrapping to the first);
  // backward: the previous one.
  void MoveFocusByTab(bool forward = true);
  // The control that last got mouse-enter.
  Control* HoverControl() const { return hover_; }
  // The control found under the mouse by the last hit test (the hot control).
  Control* NewHoverControl() const { return new_hover_; }
  // The control that holds the mouse capture after a button-down.
  Control* ClickControl() const { return click_; }
  // Client coordinates of the last mouse message; (-1, -1) before any.
  POINT LastMousePos() const { return last_mouse_pos_; }
  void SetLastMousePos(const POINT& point) { last_mouse_pos_ = point; }
  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const { return mouse_captured_; }
  void SetPointerInputEnabled(bool enabled) { pointer_input_enabled_ = enabled; }

  // --- Events -------------------------------------------------------------

  // Dispatches an event (timestamp GetTickCount, the last mouse position) on
  // |control|.
  void NotifyControl(Control* control, EventType type, WPARAM wparam = 0, LPARAM lparam = 0);
  // Handlers for what the window raises itself ("windowclose").
  void AttachWindowClose(const WindowEventCallback& callback);
  void AttachWindowEvent(EventType type, const WindowEventCallback& callback);

  // --- Messages -----------------------------------------------------------

  void AttachMessageFilter(IUIMessageFilter* filter);
  void DetachMessageFilter(IUIMessageFilter* filter);  // The first occurrence.
  // The built-in reactions; |handled| true means the previous window
  // procedure must not run.
  LRESULT DoHandleMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  LRESULT PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  // The procedure unhandled messages go to (DefWindowProcW, or the super
  // class's).
  LRESULT CallPreviousProc(UINT message, WPARAM wparam, LPARAM lparam);

  // --- Painting -----------------------------------------------------------

  // Marks |rect| (client coordinates) for repainting; a layered window also
  // gets a paint request posted.
  void Invalidate(const RECT& rect);
  // A layout pass runs before the next paint.
  void SetArrange(bool arrange) { needs_arrange_ = arrange; }
  bool IsArrangePending() const { return needs_arrange_; }
  bool IsFirstLayoutPending() const { return first_layout_; }
  // Lays out what is due, paints the dirty rectangle and presents it.
  void Paint();
  // Lays out and draws the whole window into its surface while it is still
  // hidden, so that showing it only presents: for a window built while the
  // program waits on something else. The first layout's handling (the
  // fade-in) still waits for the first paint.
  void PaintAhead();
  // Presents the surface again with the current alpha; false when it does
  // not hold the whole current frame.
  bool PresentAgain(const RECT& client);
  // Whether the surface holds the whole current frame of a |client|-sized window.
  bool HoldsFrame(const RECT& client);
  // Presents |rect| of the surface; a window that does not keep its surface
  // lets it go at full alpha.
  void Present(IRenderContext* rc, const RECT& rect);
  // Drops the surface of a window that does not keep it, once at full alpha.
  void LetSurfaceGo();
  // The next paint draws the window whole.
  void DropSurface();
  // Drops the surface once the window has presented nothing for a while.
  void ScheduleIdleSurfaceCheck(int delay_ms);
  void CheckIdleSurface();
  IRenderContext* GetRenderContext() const { return render_context_.get(); }
  POINT RenderOffset() const { return render_offset_; }
  void SetRenderOffset(const POINT& offset) { render_offset_ = offset; content_dirty_ = true; }
  void SetRenderOffsetX(int x) { render_offset_.x = x; content_dirty_ = true; }
  void SetRenderOffsetY(int y) { render_offset_.y = y; content_dirty_ = true; }
  uint8_t WindowAlpha() const { return window_alpha_; }
  // Stores the constant alpha and, in a layered window, repaints the whole
  // tree.
  void SetWindowAlpha(int alpha);
  // Turns the surface's text rendering transparent (for layered drawing into
  // a control's own surface); returns the previous setting.
  bool SetRenderTransparent(bool transparent);
  // What the last Paint presented (client coordinates); empty before any.
  RECT LastPresentedRect() const { return last_presented_; }
  // How many times Paint presented; for measuring.
  int PresentCount() const { return present_count_; }
  // With false, the surface goes once a frame at full window alpha is
  // presented, and the next paint draws the window whole again: for windows
  // whose picture only changes with their size (a shadow), which the display
  // keeps. Default true: the surface stays while the window changes, so that
  // paints draw only what changed, and goes after kSurfaceIdleMs without a
  // present (the display keeps the frame; the next paint draws it whole).
  void SetSurfaceKept(bool kept) { surface_kept_ = kept; }
  static constexpr int kSurfaceIdleMs = 1000;

  // --- Option groups, classes, resources ---------------------------------

  // False when |control| is already in |group|.
  bool JoinOptionGroup(const std::wstring& group, Control* control);
  // The group's controls in joining order; null for an unknown group.
  const std::vector<Control*>* OptionGroup(const std::wstring& group) const;
  // The group disappears when it becomes empty.
  void LeaveOptionGroup(const std::wstring& group, Control* control);
  void RemoveAllOptionGroups() { option_groups_.clear(); }

  void AddLocalStyleClass(const std::wstring& name, const std::wstring& attribute_list);
  // Empty when |name| is not a class of this window.
  std::wstring LocalStyleClassAttributes(const std::wstring& name) const;
  void RemoveAllLocalStyleClasses() { local_classes_.clear(); }

  // Appends "/" unless empty or already ending in "/" or "\".
  void SetWindowResourceFolder(const std::wstring& path);
  const std::wstring& WindowResourceFolder() const { return resource_folder_; }

  // --- Window-level settings (the "Window" element) -----------------------

  // Sizes include the shadow's widths while it is attached (see .cc).
  SIZE InitialSize() const { return initial_size_; }
  void SetInitialSize(int cx, int cy, bool contains_shadow = false, bool dpi_scale = true);
  SIZE MinTrackSize() const { return min_track_; }
  void SetMinTrackSize(int cx, int cy);
  SIZE MaxTrackSize() const { return max_track_; }
  void SetMaxTrackSize(int cx, int cy);
  const RECT& SizingBorder() const { return sizing_border_; }
  void SetSizingBorder(const RECT& rect) { sizing_border_ = rect; }
  const RECT& CaptionArea() const { return caption_area_; }
  void SetCaptionArea(const RECT& rect);
  SIZE RoundCornerSize() const { return round_corner_; }
  void SetRoundCornerSize(int cx, int cy);
  const RECT& AlphaFixArea() const { return alpha_fix_area_; }
  void SetAlphaFixArea(const RECT& rect);
  double HeightPercent() const { return height_percent_; }
  void SetHeightPercent(double percent) { height_percent_ = percent; }
  // Applies a layout's "heightpercent" (see .cc for the rule).
  void ApplyHeightPercent(double percent);
  void SetTextId(const std::wstring& id);

  // --- Shadow -------------------------------------------------------------

  bool IsShadowAttached() const { return shadow_.attached; }
  void SetShadowAttached(bool attached) { shadow_.attached = attached; }
  const std::wstring& ShadowImageString() const { return shadow_.image; }
  void SetShadowImageString(const std::wstring& image);
  // The widths in use now; (0, 0, 0, 0) when no shadow is attached.
  RECT ShadowCorner() const;
  // Sets the layout, in-use and saved widths (DPI-scaled from |rect|).
  void SetShadowCornerSize(const RECT& rect);
  // Switches the shadow to its maximised (no band) or normal form.
  void MaximizedOrRestored(bool maximized);
  ShadowSettings& Shadow() { return shadow_; }
  const ShadowSettings& Shadow() const { return shadow_; }

 protected:
  // Settles the mouse-enter/leave pair for |point|; false when the control
  // there belongs to another window.
  bool HandleMouseEnterLeave(const POINT& point, WPARAM wparam, LPARAM lparam);
  void UpdateToolTip(Control* control);
  void HideToolTip();
  // Adds the shadow's widths (left + right, top + bottom) to a size.
  SIZE AddShadow(int cx, int cy) const;

  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT SuperClassProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool RegisterWindowClass();
  bool RegisterSuperClass();

  void DeleteCleanupControls();
  void LayoutIfDue(const RECT& client);
  // Draws |paint| of the tree into |rc|, alpha fixed up for layered windows.
  void Render(IRenderContext* rc, const RECT& paint);
  void RaiseWindowEvent(EventType type);
  void IndexNames(Control* control);
  // The root's automatic size within 99,999 x 99,999, clamped to its limits.
  SIZE EstimateRootSize() const;
  bool RootSizedAuto() const;
  // Builds the event record (last mouse position unless |point|) and
  // dispatches it on |control|.
  void SendTo(Control* control, EventType type, WPARAM wparam = 0, LPARAM lparam = 0,
              wchar_t key = 0, const POINT* point = nullptr);

  HWND hwnd_ = nullptr;
  platform::WNDPROC previous_proc_ = &platform::DefWindowProcW;
  bool super_class_ = false;
  Control* root_ = nullptr;
  std::map<int, std::vector<WindowEventCallback>> window_handlers_;

  SIZE min_track_{};
  SIZE max_track_{};
  SIZE initial_size_{};
  RECT sizing_border_{};
  RECT alpha_fix_area_{};
  SIZE round_corner_{};
  RECT caption_area_{};
  double height_percent_ = 0;

  std::unique_ptr<IRenderContext> render_context_;
  bool layered_ = true;
  uint8_t window_alpha_ = 255;
  POINT render_offset_{};
  bool first_layout_ = true;
  bool needs_arrange_ = true;
  RECT last_presented_{};
  int present_count_ = 0;
  bool surface_kept_ = true;
  bool idle_check_scheduled_ = false;
  std::chrono::steady_clock::time_point last_present_time_;
  // A fade step changes no pixel of the surface: when it holds the whole
  // frame and nothing else changed, the step only presents it again.
  bool content_dirty_ = true;
  bool alpha_dirty_ = false;
  bool frame_complete_ = false;
  bool frame_unshown_ = false;   // Drawn ahead, not presented yet.
  bool painting_ahead_ = false;
  bool holding_invalidations_ = false;
  bool tooltip_shown_ = false;

  Control* focus_ = nullptr;
  Control* hover_ = nullptr;
  Control* new_hover_ = nullptr;
  Control* click_ = nullptr;
  Control* key_ = nullptr;
  POINT last_mouse_pos_{-1, -1};
  Control* touch_ = nullptr;
  POINT last_touch_pos_{-1, -1};
  Control* pointer_ = nullptr;
  bool pointer_input_enabled_ = true;
  bool mouse_tracking_ = false;
  bool mouse_captured_ = false;

  std::wstring resource_folder_;
  std::map<std::wstring, std::wstring> local_classes_;
  std::map<std::wstring, std::vector<Control*>> option_groups_;
  std::vector<IUIMessageFilter*> filters_;
  std::vector<Control*> cleanup_;
  std::map<std::wstring, Control*> names_;
  ShadowSettings shadow_;
  nbase::WeakCallbackFlag close_timer_flag_;
  platform::ThreadChecker thread_checker_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_WINDOW_WINDOW_H_
