#include "platform/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/utf8.h"
#include "platform/x11/x11_text.h"

namespace platform::x11 {

namespace {

using internal::Window;

// X errors are answers about windows that went away (foreign ones above all);
// they are counted, never fatal.
std::atomic<unsigned> g_x_errors{0};
int IgnoreErrors(Display*, XErrorEvent*) {
  ++g_x_errors;
  return 0;
}

std::atomic<bool> g_use_shm{true};

class X11Backend;

// What the input method is composing for one window.
struct ImeState {
  X11Backend* backend = nullptr;
  std::wstring text;
  ::Window window = 0;  // Shows `text`.
};

struct X11Window : internal::NativeWindow {
  ::Window xid = 0;
  int depth = 24;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  GC gc = nullptr;
  XIC xic = nullptr;
  bool mapped = false;
  ::Window tooltip = 0;
  ImeState ime;
  unsigned long geometry_serial = 0;  // Of our last move or resize request.
  bool alpha_shaped = false;  // The bounding shape follows the alpha channel.
  int alpha_width = 0;
  std::vector<std::vector<std::pair<int, int>>> alpha_rows;  // Solid runs per row.
  // Shared-memory image of the window's size, made on the first present.
  XShmSegmentInfo shm{};
  XImage* shm_image = nullptr;
  // A state asked of the window manager and not yet reported back by it.
  bool expect = false;
  bool expect_hidden = false;
  bool expect_maximized = false;
  uint64_t expect_until = 0;
};

// The port's own text windows: tooltips and the message box.
struct TextWindow {
  ::Window xid = 0;
  TextPicture picture;
  RECT button{};  // The message box's OK button.
  RECT centre_on{};  // The message box is centred on this area.
  bool done = false;
  bool focused = false;
};

struct KeyMap {
  KeySym sym;
  UINT vk;
};
constexpr KeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
};

UINT ToVirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z)
    return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z)
    return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9)
    return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12)
    return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  for (const auto& k : kKeys) {
    if (k.sym == sym)
      return k.vk;
  }
  return 0;
}

class X11Backend : public internal::NativeBackend {
 public:
  explicit X11Backend(Display* display) : display_(display) {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    XSetErrorHandler(IgnoreErrors);
    auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
    wm_delete_ = atom("WM_DELETE_WINDOW");
    wm_protocols_ = atom("WM_PROTOCOLS");
    motif_hints_ = atom("_MOTIF_WM_HINTS");
    net_wm_name_ = atom("_NET_WM_NAME");
    utf8_ = atom("UTF8_STRING");
    net_wm_state_ = atom("_NET_WM_STATE");
    max_v_ = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    max_h_ = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    hidden_ = atom("_NET_WM_STATE_HIDDEN");
    skip_taskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
    window_type_ = atom("_NET_WM_WINDOW_TYPE");
    type_utility_ = atom("_NET_WM_WINDOW_TYPE_UTILITY");
    moveresize_ = atom("_NET_WM_MOVERESIZE");
    active_window_ = atom("_NET_ACTIVE_WINDOW");
    workarea_ = atom("_NET_WORKAREA");
    supporting_ = atom("_NET_SUPPORTING_WM_CHECK");
    frame_extents_ = atom("_NET_FRAME_EXTENTS");
    user_time_ = atom("_NET_WM_USER_TIME");
    compositor_selection_ = atom(("_NET_WM_CM_S" + std::to_string(screen_)).c_str());
    XVisualInfo info;
    if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &info)) {
      argb_visual_ = info.visual;
      argb_colormap_ = XCreateColormap(display_, root_, argb_visual_, AllocNone);
    }
    // XMODIFIERS names the user's input method.
    XSetLocaleModifiers("");
    xim_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (xim_) {
      XIMStyles* styles = nullptr;
      if (!XGetIMValues(xim_, XNQueryInputStyle, &styles, nullptr) && styles) {
        for (unsigned i = 0; i < styles->count_styles; ++i) {
          if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing))
            ime_callbacks_ = true;
        }
        XFree(styles);
      }
    }
    cursors_[IDC_ARROW] = XCreateFontCursor(display_, XC_left_ptr);
    cursors_[IDC_IBEAM] = XCreateFontCursor(display_, XC_xterm);
    cursors_[IDC_HAND] = XCreateFontCursor(display_, XC_hand2);
    int major, minor;
    Bool pixmaps;
    shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps);
  }

  bool HasWindowManager() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool has = XGetWindowProperty(display_, root_, supporting_, 0, 1, False, XA_WINDOW, &type,
                                  &format, &count, &after, &data) == Success &&
               data && count == 1;
    if (data)
      XFree(data);
    return has;
  }

  X11Window* Of(Window* w) { return static_cast<X11Window*>(w->native.get()); }

  void EnsureWatch() {
    auto* queue = internal::ThreadQueue::Current();
    if (watched_.count(queue))
      return;
    watched_[queue] = queue->Watch(ConnectionNumber(display_), [this] { Process(); },
                                   [this] { return XPending(display_) > 0; });
  }

  bool CreateNative(Window* w) override {
    EnsureWatch();
    auto native = std::make_unique<X11Window>();
    bool layered = (w->ex_style & WS_EX_LAYERED) && argb_visual_;
    native->visual = layered ? argb_visual_ : DefaultVisual(display_, screen_);
    native->depth = layered ? 32 : DefaultDepth(display_, screen_);
    native->colormap = layered ? argb_colormap_ : DefaultColormap(display_, screen_);
    XSetWindowAttributes attrs{};
    attrs.colormap = native->colormap;
    attrs.border_pixel = 0;
    attrs.background_pixel = 0;
    attrs.event_mask = ExposureMask | StructureNotifyMask | PointerMotionMask | ButtonPressMask |
                       ButtonReleaseMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                       EnterWindowMask | LeaveWindowMask | PropertyChangeMask;
    attrs.override_redirect = Unmanaged(w);
    int width = std::max(1, static_cast<int>(w->rect.right - w->rect.left));
    int height = std::max(1, static_cast<int>(w->rect.bottom - w->rect.top));
    native->xid = XCreateWindow(display_, root_, w->rect.left, w->rect.top, width, height, 0,
                                native->depth, InputOutput, native->visual,
                                CWColormap | CWBorderPixel | CWBackPixel | CWEventMask |
                                    CWOverrideRedirect,
                                &attrs);
    if (!native->xid)
      return false;
    native->gc = XCreateGC(display_, native->xid, 0, nullptr);
    XSetWMProtocols(display_, native->xid, &wm_delete_, 1);
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = w->rect.left;
    hints.y = w->rect.top;
    XSetWMNormalHints(display_, native->xid, &hints);
    if (xim_)
      CreateInputContext(native.get());
    if (auto owner = internal::FindWindow(w->parent); owner && owner->native)
      XSetTransientForHint(display_, native->xid, Of(owner.get())->xid);
    xids_[native->xid] = w->hwnd;
    w->native = std::move(native);
    ApplyStyle(w);
    ApplyTitle(w);
    XFlush(display_);
    return true;
  }

  // The input context of a window. Where the input method offers it, composing
  // is reported to us (start, text, end) and we show the text being composed;
  // otherwise the input method shows it in a window of its own and tells
  // nothing, so no composition messages come.
  void CreateInputContext(X11Window* x) {
    if (ime_callbacks_) {
      x->ime.backend = this;
      XICCallback start{reinterpret_cast<XPointer>(&x->ime), &X11Backend::PreeditStart};
      XIMCallback done{reinterpret_cast<XPointer>(&x->ime), &X11Backend::PreeditDone};
      XIMCallback draw{reinterpret_cast<XPointer>(&x->ime), &X11Backend::PreeditDraw};
      XIMCallback caret{reinterpret_cast<XPointer>(&x->ime), &X11Backend::PreeditCaret};
      XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &start,
                                                  XNPreeditDoneCallback, &done,
                                                  XNPreeditDrawCallback, &draw,
                                                  XNPreeditCaretCallback, &caret, nullptr);
      x->xic = XCreateIC(xim_, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing,
                         XNClientWindow, x->xid, XNFocusWindow, x->xid,
                         XNPreeditAttributes, preedit, nullptr);
      XFree(preedit);
    }
    if (!x->xic) {
      x->xic = XCreateIC(xim_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                         XNClientWindow, x->xid, XNFocusWindow, x->xid, nullptr);
    }
    if (!x->xic)
      return;
    // The input method may need events of its own on the window.
    long filter = 0;
    if (!XGetICValues(x->xic, XNFilterEvents, &filter, nullptr) && filter) {
      XWindowAttributes attrs;
      if (XGetWindowAttributes(display_, x->xid, &attrs))
        XSelectInput(display_, x->xid, attrs.your_event_mask | filter);
    }
  }

  static int PreeditStart(XIC, XPointer data, XPointer) {
    auto* ime = reinterpret_cast<ImeState*>(data);
    ime->text.clear();
    internal::OnImeComposition(true);
    return -1;  // No limit on the length.
  }

  static void PreeditDone(XIM, XPointer data, XPointer) {
    auto* ime = reinterpret_cast<ImeState*>(data);
    ime->text.clear();
    ime->backend->ShowPreedit(ime);
    internal::OnImeComposition(false);
  }

  static void PreeditDraw(XIM, XPointer data, XPointer call) {
    auto* ime = reinterpret_cast<ImeState*>(data);
    auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
    std::wstring& text = ime->text;
    size_t first = std::min<size_t>(std::max(0, draw->chg_first), text.size());
    size_t length = std::min<size_t>(std::max(0, draw->chg_length), text.size() - first);
    std::wstring inserted;
    if (draw->text) {
      if (draw->text->encoding_is_wchar) {
        for (unsigned short i = 0; draw->text->string.wide_char && i < draw->text->length; ++i)
          inserted += draw->text->string.wide_char[i];
      } else if (draw->text->string.multi_byte) {
        // Our locale is UTF-8 (see CreateX11Backend).
        const char* mb = draw->text->string.multi_byte;
        inserted = Utf8ToWide(mb);
      }
    }
    text.replace(first, length, inserted);
    ime->backend->ShowPreedit(ime);
  }

  static void PreeditCaret(XIM, XPointer, XPointer) {}

  // The text being composed, in a small window under the pointer.
  void ShowPreedit(ImeState* ime) {
    if (ime->window) {
      tooltips_.erase(ime->window);
      XDestroyWindow(display_, ime->window);
      ime->window = 0;
    }
    if (ime->text.empty()) {
      XFlush(display_);
      return;
    }
    constexpr int kPad = 4;
    SIZE size = MeasureText(ime->text, 0);
    auto tip = std::make_unique<TextWindow>();
    int width = size.cx + 2 * kPad, height = size.cy + 2 * kPad;
    tip->picture = TextPicture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    FillRect(&tip->picture, RECT{0, 0, width, height}, kPaper);
    FrameRect(&tip->picture, RECT{0, 0, width, height}, kEdge);
    DrawText(&tip->picture, ime->text, kPad, kPad, 0, kInk);
    // Underlined, as text still being composed is shown.
    FillRect(&tip->picture, RECT{kPad, height - kPad, width - kPad, height - kPad + 1}, kInk);
    POINT at = internal::CursorPosition();
    RECT work = WorkAreaAt(at);
    int x = std::max<int>(work.left, std::min<int>(at.x, work.right - width));
    int y = std::max<int>(work.top, std::min<int>(at.y + 20, work.bottom - height));
    tip->xid = MakeTextWindow(tip->picture, x, y, true);
    ime->window = tip->xid;
    XMapRaised(display_, tip->xid);
    XFlush(display_);
    tooltips_[tip->xid] = std::move(tip);
  }

  void DestroyNative(Window* w) override {
    X11Window* x = Of(w);
    if (x->tooltip) {
      tooltips_.erase(x->tooltip);
      XDestroyWindow(display_, x->tooltip);
    }
    if (x->xic)
      XDestroyIC(x->xic);
    if (x->ime.window) {
      tooltips_.erase(x->ime.window);
      XDestroyWindow(display_, x->ime.window);
    }
    FreeShm(x);
    XFreeGC(display_, x->gc);
    XDestroyWindow(display_, x->xid);
    xids_.erase(x->xid);
    w->native.reset();
    XFlush(display_);
  }

  void ApplyGeometry(Window* w) override {
    Of(w)->geometry_serial = NextRequest(display_);
    XMoveResizeWindow(display_, Of(w)->xid, w->rect.left, w->rect.top,
                      std::max(1, static_cast<int>(w->rect.right - w->rect.left)),
                      std::max(1, static_cast<int>(w->rect.bottom - w->rect.top)));
    XFlush(display_);
  }

  void ApplyVisible(Window* w, bool activate) override {
    X11Window* x = Of(w);
    if (w->visible) {
      if (w->minimized && !HasWindowManager())
        return;
      // A user time of 0 asks the window manager not to focus the window as it
      // maps it; without it, showing without activating would still activate.
      long never = 0;
      if (activate)
        XDeleteProperty(display_, x->xid, user_time_);
      else
        XChangeProperty(display_, x->xid, user_time_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&never), 1);
      XWMHints* hints = XAllocWMHints();
      if (hints) {
        // Windows that never activate never take the keyboard.
        hints->flags = InputHint;
        hints->input = (w->ex_style & WS_EX_NOACTIVATE) ? False : True;
        XSetWMHints(display_, x->xid, hints);
        XFree(hints);
      }
      XMapRaised(display_, x->xid);
      // Window managers may place a window on mapping; ours has a position.
      x->geometry_serial = NextRequest(display_);
      XMoveWindow(display_, x->xid, w->rect.left, w->rect.top);
      x->mapped = true;
      KeepOwnedAbove(w);
      if (activate)
        RequestActive(w);
    } else {
      XUnmapWindow(display_, x->xid);
      if (HasWindowManager()) {
        XEvent e{};
        e.xunmap.type = UnmapNotify;
        e.xunmap.event = root_;
        e.xunmap.window = x->xid;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      }
      x->mapped = false;
    }
    XFlush(display_);
  }

  void SendState(Window* w, bool add, Atom a, Atom b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Of(w)->xid;
    e.xclient.message_type = net_wm_state_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(a);
    e.xclient.data.l[2] = static_cast<long>(b);
    e.xclient.data.l[3] = 1;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  void ApplyState(Window* w) override {
    X11Window* x = Of(w);
    if (HasWindowManager()) {
      // Until the window manager has carried this out, what it reports is older.
      x->expect = true;
      x->expect_hidden = w->minimized;
      x->expect_maximized = w->maximized;
      x->expect_until = internal::NowMs() + 2000;
      if (w->minimized) {
        XIconifyWindow(display_, x->xid, screen_);
        x->mapped = false;
      } else {
        if (w->visible) {
          // Mapping an iconic window brings it back.
          XMapRaised(display_, x->xid);
          x->mapped = true;
        }
        SendState(w, w->maximized, max_v_, max_h_);
      }
    } else {
      // No window manager: the geometry alone makes the state.
      if (w->minimized) {
        XUnmapWindow(display_, x->xid);
        x->mapped = false;
      } else if (w->visible && !x->mapped) {
        XMapRaised(display_, x->xid);
        x->mapped = true;
      }
    }
    XFlush(display_);
  }

  // WM_NAME is Latin-1 or compound text, not UTF-8: converted for window
  // managers and pagers that read only it.
  void SetLegacyName(::Window xid, const std::string& utf8) {
    XTextProperty property{};
    char* list[] = {const_cast<char*>(utf8.c_str())};
    if (Xutf8TextListToTextProperty(display_, list, 1, XStdICCTextStyle, &property) >= Success) {
      XSetWMName(display_, xid, &property);
      XFree(property.value);
    }
  }

  void ApplyTitle(Window* w) override {
    std::string title = WideToUtf8(w->text);
    X11Window* x = Of(w);
    XChangeProperty(display_, x->xid, net_wm_name_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    SetLegacyName(x->xid, title);
  }

  // Click-through windows stay out of the window manager's hands: its frame
  // around them would take the clicks they must let pass.
  static bool Unmanaged(const Window* w) { return (w->ex_style & WS_EX_TRANSPARENT) != 0; }

  // The child of the root that holds `xid` (its frame under a window manager).
  ::Window TopLevelOf(::Window xid) {
    for (;;) {
      ::Window root, parent, *children = nullptr;
      unsigned n;
      if (!XQueryTree(display_, xid, &root, &parent, &children, &n))
        return xid;
      if (children)
        XFree(children);
      if (!parent || parent == root_)
        return xid;
      xid = parent;
    }
  }

  void ApplyStyle(Window* w) override {
    X11Window* x = Of(w);
    if (!x->mapped) {
      XSetWindowAttributes attrs{};
      attrs.override_redirect = Unmanaged(w);
      XChangeWindowAttributes(display_, x->xid, CWOverrideRedirect, &attrs);
    }
    // flags, functions, decorations, input mode, status
    long motif[5] = {2, 0, (w->style & WS_CAPTION) == WS_CAPTION ? 1 : 0, 0, 0};
    XChangeProperty(display_, x->xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    if (w->ex_style & WS_EX_TOOLWINDOW) {
      XChangeProperty(display_, x->xid, window_type_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&type_utility_), 1);
      XChangeProperty(display_, x->xid, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&skip_taskbar_), 1);
    }
    ApplyInputShape(w);
    XFlush(display_);
  }

  // Clicks land inside the window region, or nowhere for click-through windows.
  void ApplyInputShape(Window* w) {
    X11Window* x = Of(w);
    if (w->ex_style & WS_EX_TRANSPARENT) {
      XserverRegion empty = XFixesCreateRegion(display_, nullptr, 0);
      XFixesSetWindowShapeRegion(display_, x->xid, ShapeInput, 0, 0, empty);
      XFixesDestroyRegion(display_, empty);
    } else if (w->has_region) {
      std::vector<XRectangle> rects = Rectangles(w->region);
      XShapeCombineRectangles(display_, x->xid, ShapeInput, 0, 0, rects.data(),
                              static_cast<int>(rects.size()), ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(display_, x->xid, ShapeInput, 0, 0, None, ShapeSet);
    }
  }

  static std::vector<XRectangle> Rectangles(const std::vector<RECT>& spans) {
    std::vector<XRectangle> out;
    for (const RECT& r : spans) {
      out.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                               static_cast<unsigned short>(r.right - r.left),
                               static_cast<unsigned short>(r.bottom - r.top)});
    }
    return out;
  }

  void ApplyRegion(Window* w) override {
    X11Window* x = Of(w);
    x->alpha_shaped = false;
    x->alpha_rows.clear();
    if (w->has_region) {
      std::vector<XRectangle> rects = Rectangles(w->region);
      XShapeCombineRectangles(display_, x->xid, ShapeBounding, 0, 0, rects.data(),
                              static_cast<int>(rects.size()), ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(display_, x->xid, ShapeBounding, 0, 0, None, ShapeSet);
    }
    ApplyInputShape(w);
    XFlush(display_);
  }

  void Restack(Window* w, HWND after) override {
    X11Window* x = Of(w);
    auto sibling = internal::FindWindow(after);
    if (after == HWND_BOTTOM) {
      XLowerWindow(display_, x->xid);
    } else if (sibling && sibling->native && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
      XWindowChanges changes{};
      changes.sibling = Of(sibling.get())->xid;
      changes.stack_mode = Below;
      if (Unmanaged(w)) {
        changes.sibling = TopLevelOf(changes.sibling);
        XConfigureWindow(display_, x->xid, CWSibling | CWStackMode, &changes);
      } else {
        XReconfigureWMWindow(display_, x->xid, screen_, CWSibling | CWStackMode, &changes);
      }
    } else {
      XRaiseWindow(display_, x->xid);
    }
    KeepOwnedAbove(w);
    XFlush(display_);
  }

  // Owned windows stay right above their owner, as the system keeps them; a
  // window manager does so from WM_TRANSIENT_FOR, without one it is up to us.
  void KeepOwnedAbove(Window* owner) {
    ::Window below = Of(owner)->xid;
    for (const auto& o : internal::WindowsOfThread(owner->thread)) {
      if (o->parent != owner->hwnd || !o->native || !o->visible || o->minimized)
        continue;
      XWindowChanges changes{};
      changes.sibling = below;
      changes.stack_mode = Above;
      if (HasWindowManager())
        XRaiseWindow(display_, Of(o.get())->xid);
      else
        XConfigureWindow(display_, Of(o.get())->xid, CWSibling | CWStackMode, &changes);
      below = Of(o.get())->xid;
      KeepOwnedAbove(o.get());
    }
  }

  void RequestActive(Window* w) {
    if (HasWindowManager()) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = Of(w)->xid;
      e.xclient.message_type = active_window_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 1;
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
  }

  void Focus(Window* w) override {
    X11Window* x = Of(w);
    if (!x->mapped)
      return;
    XSetInputFocus(display_, x->xid, RevertToParent, CurrentTime);
    if (x->xic)
      XSetICFocus(x->xic);
    XFlush(display_);
  }

  // Scales a premultiplied pixel by a constant alpha.
  static uint32_t Scale(uint32_t p, uint8_t alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= ((((p >> shift) & 0xFF) * alpha + 127) / 255) << shift;
    return out;
  }

  // Copies the dirty part of the surface into `dst` (rows of `dst_stride` bytes,
  // the dirty rectangle's origin at `dst`).
  static void CopyRows(const uint8_t* bgra, int stride, const RECT& dirty, uint8_t* dst,
                       int dst_stride, bool scale, uint8_t alpha) {
    int dw = dirty.right - dirty.left;
    for (int y = dirty.top; y < dirty.bottom; ++y) {
      const auto* src =
          reinterpret_cast<const uint32_t*>(bgra + static_cast<size_t>(y) * stride) + dirty.left;
      auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y - dirty.top) * dst_stride);
      if (!scale) {
        std::memcpy(out, src, static_cast<size_t>(dw) * 4);
        continue;
      }
      for (int i = 0; i < dw; ++i)
        out[i] = Scale(src[i], alpha);
    }
  }

  void FreeShm(X11Window* x) {
    if (!x->shm_image)
      return;
    XShmDetach(display_, &x->shm);
    XSync(display_, False);
    x->shm_image->data = nullptr;
    XDestroyImage(x->shm_image);
    shmdt(x->shm.shmaddr);
    x->shm_image = nullptr;
    x->shm = XShmSegmentInfo{};
  }

  // A shared-memory image of at least the window's size; null when the server
  // cannot share memory with us (another machine), which turns it off for good.
  XImage* ShmImage(X11Window* x, int width, int height) {
    if (!shm_ || !g_use_shm.load())
      return nullptr;
    if (x->shm_image && x->shm_image->width >= width && x->shm_image->height >= height)
      return x->shm_image;
    FreeShm(x);
    XImage* image = XShmCreateImage(display_, x->visual, x->depth, ZPixmap, nullptr, &x->shm,
                                    width, height);
    if (!image)
      return nullptr;
    size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    x->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (x->shm.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    x->shm.shmaddr = image->data = static_cast<char*>(shmat(x->shm.shmid, nullptr, 0));
    x->shm.readOnly = True;
    unsigned errors = g_x_errors.load();
    bool attached = x->shm.shmaddr != reinterpret_cast<char*>(-1) &&
                    XShmAttach(display_, &x->shm);
    XSync(display_, False);
    // Marked for removal now: it goes once both sides have detached.
    shmctl(x->shm.shmid, IPC_RMID, nullptr);
    if (!attached || g_x_errors.load() != errors) {
      if (x->shm.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(x->shm.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      x->shm = XShmSegmentInfo{};
      shm_ = false;
      return nullptr;
    }
    x->shm_image = image;
    return image;
  }

  bool CompositorRunning() {
    uint64_t now = internal::NowMs();
    if (now >= compositor_checked_ + 500) {
      compositor_checked_ = now;
      compositor_ = XGetSelectionOwner(display_, compositor_selection_) != None;
    }
    return compositor_;
  }

  // Without a compositor nothing blends a layered window over what is below,
  // so its transparent parts would show black: they are cut out of the window
  // instead (at half coverage), the way shaped windows were made before
  // compositors. A window region, when set, decides the shape instead.
  void ShapeByAlpha(Window* w, const uint8_t* bgra, int width, int height, int stride,
                    const RECT& dirty, uint8_t alpha) {
    X11Window* x = Of(w);
    bool want = x->depth == 32 && !w->has_region && !CompositorRunning();
    if (!want) {
      if (x->alpha_shaped) {
        x->alpha_shaped = false;
        x->alpha_rows.clear();
        if (!w->has_region)
          XShapeCombineMask(display_, x->xid, ShapeBounding, 0, 0, None, ShapeSet);
      }
      return;
    }
    if (!x->alpha_shaped || x->alpha_rows.size() != static_cast<size_t>(height) ||
        x->alpha_width != width) {
      // Unknown rows: none match, so every row presented now is shaped.
      x->alpha_rows.assign(static_cast<size_t>(height), {{-1, -1}});
      x->alpha_width = width;
    }
    x->alpha_shaped = true;
    // Whole rows of the dirty band, and only rows that changed: reshaping
    // exposes the window again, which must not shape it once more.
    std::vector<XRectangle> spans;
    int changed_top = -1, changed_bottom = -1;
    for (int y = dirty.top; y < dirty.bottom; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(bgra + static_cast<size_t>(y) * stride);
      std::vector<std::pair<int, int>> runs;
      int start = -1;
      for (int i = 0; i <= width; ++i) {
        bool solid = i < width && ((row[i] >> 24) * alpha) / 255 >= 128;
        if (solid && start < 0) {
          start = i;
        } else if (!solid && start >= 0) {
          runs.emplace_back(start, i);
          start = -1;
        }
      }
      if (runs == x->alpha_rows[y])
        continue;
      if (changed_top < 0)
        changed_top = y;
      changed_bottom = y + 1;
      x->alpha_rows[y] = runs;
    }
    if (changed_top < 0)
      return;
    for (int y = changed_top; y < changed_bottom; ++y) {
      for (const auto& run : x->alpha_rows[y]) {
        spans.push_back(XRectangle{static_cast<short>(run.first), static_cast<short>(y),
                                   static_cast<unsigned short>(run.second - run.first), 1});
      }
    }
    XRectangle band{0, static_cast<short>(changed_top), static_cast<unsigned short>(width),
                    static_cast<unsigned short>(changed_bottom - changed_top)};
    XShapeCombineRectangles(display_, x->xid, ShapeBounding, 0, 0, &band, 1, ShapeSubtract,
                            Unsorted);
    XShapeCombineRectangles(display_, x->xid, ShapeBounding, 0, 0, spans.data(),
                            static_cast<int>(spans.size()), ShapeUnion, YXSorted);
  }

  bool Present(Window* w, const uint8_t* bgra, int width, int height, int stride,
               const RECT& dirty, uint8_t alpha) override {
    X11Window* x = Of(w);
    int dw = dirty.right - dirty.left;
    int dh = dirty.bottom - dirty.top;
    bool scale = x->depth == 32 && alpha != 255;
    ShapeByAlpha(w, bgra, width, height, stride, dirty, alpha);
    if (XImage* image = ShmImage(x, width, height)) {
      auto* base = reinterpret_cast<uint8_t*>(image->data) +
                   static_cast<size_t>(dirty.top) * image->bytes_per_line + dirty.left * 4;
      CopyRows(bgra, stride, dirty, base, image->bytes_per_line, scale, alpha);
      XShmPutImage(display_, x->xid, x->gc, image, dirty.left, dirty.top, dirty.left, dirty.top,
                   dw, dh, False);
      // The server reads the segment later; the next present must not write under it.
      XSync(display_, False);
      return true;
    }
    std::vector<uint32_t> rows(static_cast<size_t>(dw) * dh);
    CopyRows(bgra, stride, dirty, reinterpret_cast<uint8_t*>(rows.data()), dw * 4, scale, alpha);
    XImage* image = XCreateImage(display_, x->visual, x->depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(rows.data()), dw, dh, 32, dw * 4);
    if (!image)
      return false;
    XPutImage(display_, x->xid, x->gc, image, 0, 0, dirty.left, dirty.top, dw, dh);
    image->data = nullptr;  // Owned by `rows`.
    XDestroyImage(image);
    XFlush(display_);
    return true;
  }

  void GrabPointer(Window* w) override {
    if (w) {
      XGrabPointer(display_, Of(w)->xid, False,
                   PointerMotionMask | ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
    } else {
      XUngrabPointer(display_, CurrentTime);
    }
    XFlush(display_);
  }

  void ApplyCursor(int shape) override {
    for (auto& [xid, hwnd] : xids_)
      XDefineCursor(display_, xid, cursors_[shape]);
    XFlush(display_);
  }

  std::vector<internal::Monitor> Monitors() override {
    std::vector<internal::Monitor> result;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
    for (int i = 0; i < count; ++i) {
      RECT r{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
             monitors[i].y + monitors[i].height};
      result.push_back({r, r, monitors[i].primary != 0});
    }
    if (monitors)
      XRRFreeMonitors(monitors);
    if (result.empty()) {
      RECT r{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
      result.push_back({r, r, true});
    }
    if (std::none_of(result.begin(), result.end(), [](auto& m) { return m.primary; }))
      result[0].primary = true;
    // The work area the window manager publishes, met with each monitor.
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, workarea_, 0, 4, False, XA_CARDINAL, &type, &format,
                           &n, &after, &data) == Success && data && n >= 4 && HasWindowManager()) {
      auto* v = reinterpret_cast<long*>(data);
      RECT work{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                static_cast<int32_t>(v[0] + v[2]), static_cast<int32_t>(v[1] + v[3])};
      for (auto& m : result) {
        RECT r{std::max(m.bounds.left, work.left), std::max(m.bounds.top, work.top),
               std::min(m.bounds.right, work.right), std::min(m.bounds.bottom, work.bottom)};
        if (r.right > r.left && r.bottom > r.top)
          m.work = r;
      }
    }
    if (data)
      XFree(data);
    return result;
  }

  bool BeginMoveSize(Window* w, LRESULT hit, POINT p) override {
    if (!HasWindowManager())
      return false;
    static const std::map<LRESULT, long> kDirection = {
        {HTTOPLEFT, 0}, {HTTOP, 1},    {HTTOPRIGHT, 2}, {HTRIGHT, 3}, {HTBOTTOMRIGHT, 4},
        {HTBOTTOM, 5},  {HTBOTTOMLEFT, 6}, {HTLEFT, 7}, {HTCAPTION, 8}};
    auto it = kDirection.find(hit);
    if (it == kDirection.end())
      return false;
    XUngrabPointer(display_, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Of(w)->xid;
    e.xclient.message_type = moveresize_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = p.x;
    e.xclient.data.l[1] = p.y;
    e.xclient.data.l[2] = it->second;
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = 1;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display_);
    return true;
  }

  // The work area of the monitor nearest to a point.
  RECT WorkAreaAt(POINT p) {
    auto monitors = Monitors();
    for (const auto& m : monitors) {
      if (p.x >= m.bounds.left && p.x < m.bounds.right && p.y >= m.bounds.top &&
          p.y < m.bounds.bottom)
        return m.work;
    }
    for (const auto& m : monitors) {
      if (m.primary)
        return m.work;
    }
    return RECT{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  }

  // A window on the default visual showing `picture`, unmapped.
  ::Window MakeTextWindow(const TextPicture& picture, int x, int y, bool override_redirect) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = override_redirect;
    attrs.background_pixel = WhitePixel(display_, screen_);
    attrs.border_pixel = BlackPixel(display_, screen_);
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                       StructureNotifyMask;
    ::Window xid = XCreateWindow(display_, root_, x, y, picture.width, picture.height, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask,
                                 &attrs);
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = picture.width;
    hints.min_height = hints.max_height = picture.height;
    XSetWMNormalHints(display_, xid, &hints);
    return xid;
  }

  void PutPicture(::Window xid, const TextPicture& picture) {
    // Opaque pictures: the default visual takes the same 32-bit pixels.
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_),
                                 DefaultDepth(display_, screen_), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(picture.pixels.data())),
                                 picture.width, picture.height, 32, picture.width * 4);
    if (!image)
      return;
    GC gc = XCreateGC(display_, xid, 0, nullptr);
    XPutImage(display_, xid, gc, image, 0, 0, 0, 0, picture.width, picture.height);
    XFreeGC(display_, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(display_);
  }

  static constexpr uint32_t kPaper = 0xFFFFFFFF;
  static constexpr uint32_t kInk = 0xFF202020;
  static constexpr uint32_t kTipPaper = 0xFFFFFFE1;
  static constexpr uint32_t kEdge = 0xFF767676;

  int MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption) override {
    EnsureWatch();
    constexpr int kPad = 18, kButtonW = 88, kButtonH = 28, kWrap = 420;
    SIZE text_size = MeasureText(text, kWrap);
    TextWindow box;
    int width = std::max<int>(text_size.cx + 2 * kPad, kButtonW + 2 * kPad);
    int height = text_size.cy + 3 * kPad + kButtonH;
    box.picture = TextPicture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    FillRect(&box.picture, RECT{0, 0, width, height}, kPaper);
    DrawText(&box.picture, text, kPad, kPad, kWrap, kInk);
    box.button = RECT{(width - kButtonW) / 2, height - kPad - kButtonH,
                      (width + kButtonW) / 2, height - kPad};
    FillRect(&box.picture, box.button, 0xFFE8E8E8);
    FrameRect(&box.picture, box.button, kEdge);
    SIZE ok = MeasureText(L"OK", 0);
    DrawText(&box.picture, L"OK", box.button.left + (kButtonW - ok.cx) / 2,
             box.button.top + (kButtonH - ok.cy) / 2, 0, kInk);
    FrameRect(&box.picture, RECT{0, 0, width, height}, kEdge);
    // Centred on the owner, or on the screen's work area.
    RECT area = owner && owner->visible && !owner->minimized
                    ? owner->rect
                    : WorkAreaAt(internal::CursorPosition());
    int x = (area.left + area.right - width) / 2;
    int y = (area.top + area.bottom - height) / 2;
    box.centre_on = area;
    box.xid = MakeTextWindow(box.picture, x, y, false);
    std::string title = WideToUtf8(caption);
    XChangeProperty(display_, box.xid, net_wm_name_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    SetLegacyName(box.xid, title);
    Atom protocols = wm_delete_;
    XSetWMProtocols(display_, box.xid, &protocols, 1);
    // Only moving and closing: no minimise or maximise buttons on the frame.
    long motif[5] = {1, 4 | 32, 0, 0, 0};
    XChangeProperty(display_, box.xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display_, box.xid, window_type_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    if (owner && owner->native)
      XSetTransientForHint(display_, box.xid, Of(owner)->xid);
    XMapRaised(display_, box.xid);
    XMoveWindow(display_, box.xid, x, y);
    XFlush(display_);
    // Modal, as the system's box: the thread's other messages keep being
    // dispatched (the common layer has disabled the owner) until it is dismissed.
    TextWindow* outer = modal_;
    modal_ = &box;
    while (!box.done) {
      MSG msg;
      while (!box.done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // Ends the box; the loop outside still has to see it.
          PostQuitMessage(static_cast<int>(msg.wParam));
          box.done = true;
          break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!box.done)
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, 0);
    }
    modal_ = outer;
    XDestroyWindow(display_, box.xid);
    XFlush(display_);
    return IDOK;
  }

  // Events of the message box; true when the event was its.
  bool HandleModal(XEvent& e) {
    TextWindow* box = modal_;
    if (!box || e.xany.window != box->xid)
      return false;
    switch (e.type) {
      case MapNotify: {
        // A window manager's frame is known once it maps the box: centre the whole.
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, box->xid, frame_extents_, 0, 4, False, XA_CARDINAL,
                               &type, &format, &n, &after, &data) == Success && data && n == 4) {
          auto* extents = reinterpret_cast<long*>(data);
          int width = box->picture.width + static_cast<int>(extents[0] + extents[1]);
          int height = box->picture.height + static_cast<int>(extents[2] + extents[3]);
          const RECT& a = box->centre_on;
          XMoveWindow(display_, box->xid, (a.left + a.right - width) / 2,
                      (a.top + a.bottom - height) / 2);
          XFlush(display_);
        }
        if (data)
          XFree(data);
        break;
      }
      case Expose:
        if (e.xexpose.count == 0)
          PutPicture(box->xid, box->picture);
        if (!box->focused) {
          box->focused = true;
          XSetInputFocus(display_, box->xid, RevertToParent, CurrentTime);
        }
        break;
      case ButtonRelease: {
        const RECT& b = box->button;
        int x = e.xbutton.x, y = e.xbutton.y;
        if (e.xbutton.button == Button1 && x >= b.left && x < b.right && y >= b.top &&
            y < b.bottom)
          box->done = true;
        break;
      }
      case KeyPress: {
        KeySym sym = XLookupKeysym(&e.xkey, 0);
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space)
          box->done = true;
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == wm_protocols_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_)
          box->done = true;
        break;
      default:
        break;
    }
    return true;
  }

  void ShowTooltip(Window* owner, const std::wstring& text, POINT at, int max_width) override {
    HideTooltip(owner);
    constexpr int kPad = 5;
    int wrap = max_width > 0 ? std::max(1, max_width - 2 * kPad) : 0;
    SIZE size = MeasureText(text, wrap);
    auto tip = std::make_unique<TextWindow>();
    int width = size.cx + 2 * kPad, height = size.cy + 2 * kPad;
    tip->picture = TextPicture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    FillRect(&tip->picture, RECT{0, 0, width, height}, kTipPaper);
    FrameRect(&tip->picture, RECT{0, 0, width, height}, kEdge);
    DrawText(&tip->picture, text, kPad, kPad, wrap, kInk);
    // Kept on the monitor's work area.
    RECT work = WorkAreaAt(at);
    int x = std::max<int>(work.left, std::min<int>(at.x, work.right - width));
    int y = std::max<int>(work.top, std::min<int>(at.y, work.bottom - height));
    tip->xid = MakeTextWindow(tip->picture, x, y, true);
    // Tooltips never take the pointer: it stays on the window that asked.
    XserverRegion empty = XFixesCreateRegion(display_, nullptr, 0);
    XFixesSetWindowShapeRegion(display_, tip->xid, ShapeInput, 0, 0, empty);
    XFixesDestroyRegion(display_, empty);
    Of(owner)->tooltip = tip->xid;
    XMapRaised(display_, tip->xid);
    XFlush(display_);
    tooltips_[tip->xid] = std::move(tip);
  }

  void HideTooltip(Window* owner) override {
    X11Window* x = Of(owner);
    if (!x || !x->tooltip)
      return;
    tooltips_.erase(x->tooltip);
    XDestroyWindow(display_, x->tooltip);
    x->tooltip = 0;
    XFlush(display_);
  }

  uint64_t NativeId(Window* w) override { return Of(w)->xid; }

  bool Exists(uint64_t id) {
    XWindowAttributes attrs;
    return XGetWindowAttributes(display_, static_cast<::Window>(id), &attrs) != 0;
  }

  bool ForeignPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) override {
    if (!Exists(id))
      return false;
    auto xid = static_cast<::Window>(id);
    if (!(flags & SWP_NOMOVE))
      XMoveWindow(display_, xid, x, y);
    if (!(flags & SWP_NOSIZE))
      XResizeWindow(display_, xid, std::max(1, cx), std::max(1, cy));
    if (flags & SWP_SHOWWINDOW)
      XMapWindow(display_, xid);
    if (flags & SWP_HIDEWINDOW)
      XUnmapWindow(display_, xid);
    XFlush(display_);
    return true;
  }

  bool ForeignShow(uint64_t id, bool show) override {
    if (!Exists(id))
      return false;
    if (show)
      XMapWindow(display_, static_cast<::Window>(id));
    else
      XUnmapWindow(display_, static_cast<::Window>(id));
    XFlush(display_);
    return true;
  }

  bool ForeignParent(uint64_t id, Window* parent, int x, int y) override {
    if (!Exists(id))
      return false;
    XReparentWindow(display_, static_cast<::Window>(id), Of(parent)->xid, x, y);
    XFlush(display_);
    return true;
  }

  POINT CursorPos() override { return internal::CursorPosition(); }

  // Events -----------------------------------------------------------------------

  HWND HwndOf(::Window xid) {
    auto it = xids_.find(xid);
    return it == xids_.end() ? nullptr : it->second;
  }

  void Process() {
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      if (XFilterEvent(&e, None))
        continue;
      Handle(e);
    }
  }

  void Handle(XEvent& e) {
    if (HandleModal(e))
      return;
    if (e.type == Expose) {
      auto it = tooltips_.find(e.xexpose.window);
      if (it != tooltips_.end()) {
        if (e.xexpose.count == 0)
          PutPicture(it->first, it->second->picture);
        return;
      }
    }
    HWND hwnd = HwndOf(e.xany.window);
    if (!hwnd)
      return;
    auto time = [](Time t) { return static_cast<DWORD>(t); };
    switch (e.type) {
      case MotionNotify:
        internal::OnModifiers(e.xmotion.state & ShiftMask, e.xmotion.state & ControlMask,
                              e.xmotion.state & Mod1Mask);
        internal::OnPointerMotion(UnderPointer(hwnd, e.xmotion.x_root, e.xmotion.y_root),
                                  POINT{e.xmotion.x_root, e.xmotion.y_root}, time(e.xmotion.time));
        break;
      case ButtonPress:
      case ButtonRelease: {
        bool down = e.type == ButtonPress;
        POINT p{e.xbutton.x_root, e.xbutton.y_root};
        HWND under = UnderPointer(hwnd, p.x, p.y);
        internal::OnModifiers(e.xbutton.state & ShiftMask, e.xbutton.state & ControlMask,
                              e.xbutton.state & Mod1Mask);
        switch (e.xbutton.button) {
          case Button1: internal::OnButton(under, internal::Button::kLeft, down, p, time(e.xbutton.time)); break;
          case Button2: internal::OnButton(under, internal::Button::kMiddle, down, p, time(e.xbutton.time)); break;
          case Button3: internal::OnButton(under, internal::Button::kRight, down, p, time(e.xbutton.time)); break;
          case Button4: if (down) internal::OnWheel(under, WHEEL_DELTA, p, time(e.xbutton.time)); break;
          case Button5: if (down) internal::OnWheel(under, -WHEEL_DELTA, p, time(e.xbutton.time)); break;
        }
        break;
      }
      case LeaveNotify:
        if (e.xcrossing.mode == NotifyNormal)
          internal::OnPointerLeft(hwnd);
        break;
      case KeyPress:
      case KeyRelease: {
        internal::OnModifiers(e.xkey.state & ShiftMask, e.xkey.state & ControlMask,
                              e.xkey.state & Mod1Mask);
        KeySym sym = XLookupKeysym(&e.xkey, 0);
        std::wstring text;
        if (e.type == KeyPress) {
          char buffer[64];
          KeySym ignored;
          int n;
          auto w = internal::FindWindow(hwnd);
          X11Window* x = w && w->native ? Of(w.get()) : nullptr;
          if (x && x->xic) {
            Status status;
            n = Xutf8LookupString(x->xic, &e.xkey, buffer, sizeof(buffer), &ignored, &status);
            if (status != XLookupChars && status != XLookupBoth)
              n = 0;
          } else {
            n = XLookupString(&e.xkey, buffer, sizeof(buffer), &ignored, nullptr);
          }
          text = Utf8ToWide(std::string_view(buffer, static_cast<size_t>(std::max(0, n))));
          // Control characters come from the key itself (Return, Tab, Backspace).
          text.erase(std::remove_if(text.begin(), text.end(),
                                    [](wchar_t c) { return c < 0x20 && c != L'\r' && c != L'\t' && c != 8 && c != 27; }),
                     text.end());
        }
        UINT vk = ToVirtualKey(sym);
        if (vk)
          internal::OnKey(vk, e.type == KeyPress, text, time(e.xkey.time));
        break;
      }
      case FocusIn:
        if (e.xfocus.detail != NotifyPointer)
          internal::OnActivated(hwnd);
        break;
      case FocusOut: {
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab)
          break;
        ::Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        if (!HwndOf(focus))
          internal::OnActivated(nullptr);
        break;
      }
      case ConfigureNotify: {
        // Reports of what the server had before our last geometry request are stale.
        if (auto w = internal::FindWindow(hwnd); w && w->native &&
            static_cast<long>(e.xconfigure.serial - Of(w.get())->geometry_serial) < 0)
          break;
        int x, y;
        ::Window child;
        XTranslateCoordinates(display_, e.xconfigure.window, root_, 0, 0, &x, &y, &child);
        internal::OnConfigured(hwnd, RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height});
        break;
      }
      case MapNotify:
        // Focus given before the window could take it lands now.
        if (GetFocus() == hwnd)
          XSetInputFocus(display_, e.xmap.window, RevertToParent, CurrentTime);
        // A window manager stacks a window as it maps it, maybe over its owned ones.
        if (auto w = internal::FindWindow(hwnd); w && w->native)
          KeepOwnedAbove(w.get());
        XFlush(display_);
        break;
      case Expose:
        internal::OnExposed(hwnd, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                       e.xexpose.y + e.xexpose.height});
        break;
      case ClientMessage:
        if (e.xclient.message_type == wm_protocols_ &&
            static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_)
          internal::OnCloseRequest(hwnd);
        break;
      case PropertyNotify:
        if (e.xproperty.atom == net_wm_state_)
          ReadState(hwnd);
        break;
      default:
        break;
    }
  }

  // Under a grab every event comes to the grabbing window; find ours under the point.
  HWND UnderPointer(HWND fallback, int x, int y) {
    ::Window root_ret, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(display_, root_, &root_ret, &child, &rx, &ry, &wx, &wy, &mask))
      return fallback;
    (void)x;
    (void)y;
    HWND found = HwndOf(child);
    if (found)
      return found;
    // Window managers reparent: walk down from the frame.
    while (child) {
      ::Window inner = 0;
      if (!XQueryPointer(display_, child, &root_ret, &inner, &rx, &ry, &wx, &wy, &mask) || !inner)
        break;
      if ((found = HwndOf(inner)))
        return found;
      child = inner;
    }
    return child ? nullptr : nullptr;
  }

  void ReadState(HWND hwnd) {
    auto w = internal::FindWindow(hwnd);
    if (!w || !w->native)
      return;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool maxv = false, maxh = false, hidden = false;
    if (XGetWindowProperty(display_, Of(w.get())->xid, net_wm_state_, 0, 32, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success && data) {
      auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < n; ++i) {
        maxv |= atoms[i] == max_v_;
        maxh |= atoms[i] == max_h_;
        hidden |= atoms[i] == hidden_;
      }
    }
    if (data)
      XFree(data);
    X11Window* x = Of(w.get());
    if (x->expect) {
      bool caught_up = hidden == x->expect_hidden && (maxv && maxh) == x->expect_maximized;
      if (!caught_up && internal::NowMs() < x->expect_until)
        return;
      x->expect = false;
    }
    internal::OnStateChanged(hwnd, hidden, maxv && maxh);
  }

 private:
  Display* display_;
  int screen_;
  ::Window root_;
  Visual* argb_visual_ = nullptr;
  Colormap argb_colormap_ = 0;
  XIM xim_ = nullptr;
  bool shm_ = false;
  bool ime_callbacks_ = false;  // The input method reports composing.
  Atom compositor_selection_ = 0;
  bool compositor_ = false;
  uint64_t compositor_checked_ = 0;
  std::map<int, Cursor> cursors_;
  std::map<::Window, HWND> xids_;
  std::map<::Window, std::unique_ptr<TextWindow>> tooltips_;
  TextWindow* modal_ = nullptr;  // The message box being shown.
  std::map<internal::ThreadQueue*, int> watched_;
  Atom wm_delete_, wm_protocols_, motif_hints_, net_wm_name_, utf8_, net_wm_state_, max_v_,
      max_h_, hidden_, skip_taskbar_, window_type_, type_utility_, moveresize_, active_window_,
      workarea_, supporting_, frame_extents_, user_time_;
};

}  // namespace

void UseSharedMemoryForTesting(bool use) { g_use_shm.store(use); }

internal::NativeBackend* CreateX11Backend() {
  XInitThreads();
  // Input methods hand over text in the locale's encoding: make it UTF-8.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (!ctype || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale())
      std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  return new X11Backend(display);
}

}  // namespace platform::x11
