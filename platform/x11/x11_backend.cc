// The X11 backend: the connection, and the life cycle, state and stacking of
// windows.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/thread_queue.h"
#include "platform/utf8.h"
#include "platform/window_table.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <string>

#include "platform/x11/x11_backend_impl.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {

using internal::Window;

namespace {

X11Backend* g_backend = nullptr;

}  // namespace

X11Backend::X11Backend(Display* display) : display_(display) {
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  InstallErrorHandler(display_);
  auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
  wm_delete_ = atom("WM_DELETE_WINDOW");
  wm_protocols_ = atom("WM_PROTOCOLS");
  motif_hints_ = atom("_MOTIF_WM_HINTS");
  net_wm_name_ = atom("_NET_WM_NAME");
  net_wm_pid_ = atom("_NET_WM_PID");
  opacity_ = atom("_NET_WM_WINDOW_OPACITY");
  utf8_ = atom("UTF8_STRING");
  net_wm_state_ = atom("_NET_WM_STATE");
  max_v_ = atom("_NET_WM_STATE_MAXIMIZED_VERT");
  max_h_ = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  hidden_ = atom("_NET_WM_STATE_HIDDEN");
  skip_taskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
  window_type_ = atom("_NET_WM_WINDOW_TYPE");
  type_utility_ = atom("_NET_WM_WINDOW_TYPE_UTILITY");
  type_dialog_ = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  moveresize_ = atom("_NET_WM_MOVERESIZE");
  active_window_ = atom("_NET_ACTIVE_WINDOW");
  workarea_ = atom("_NET_WORKAREA");
  supporting_ = atom("_NET_SUPPORTING_WM_CHECK");
  supported_ = atom("_NET_SUPPORTED");
  restack_window_ = atom("_NET_RESTACK_WINDOW");
  frame_extents_ = atom("_NET_FRAME_EXTENTS");
  user_time_ = atom("_NET_WM_USER_TIME");
  compositor_selection_ = atom(("_NET_WM_CM_S" + std::to_string(screen_)).c_str());
  XVisualInfo info;
  if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &info)) {
    argb_visual_ = info.visual;
    argb_colormap_ = OwnedColormap(display_, XCreateColormap(display_, root_, argb_visual_, AllocNone));
  }
  WatchDesktop();
  OpenInputMethod();
  cursors_.emplace(IDC_ARROW, OwnedCursor(display_, XCreateFontCursor(display_, XC_left_ptr)));
  cursors_.emplace(IDC_IBEAM, OwnedCursor(display_, XCreateFontCursor(display_, XC_xterm)));
  cursors_.emplace(IDC_HAND, OwnedCursor(display_, XCreateFontCursor(display_, XC_hand2)));
  int major, minor;
  Bool pixmaps;
  shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps);
  if (shm_)
    shm_event_base_ = XShmGetEventBase(display_);
}

void X11Backend::EnsureWatch() {
  auto* queue = internal::ThreadQueue::Current();
  if (watched_.count(queue))
    return;
  watched_[queue] = queue->Watch(ConnectionNumber(display_), [this] { Process(); },
                                 [this] { return XPending(display_) > 0; });
}

void X11Backend::SendToRoot(XEvent* e) {
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, e);
}

// Click-through windows stay out of the window manager's hands: its frame
// around them would take the clicks they must let pass.
bool X11Backend::Unmanaged(const Window* w) { return (w->ex_style & WS_EX_TRANSPARENT) != 0; }

bool X11Backend::CreateNative(Window* w) {
  EnsureWatch();
  auto native = std::make_unique<X11Window>();
  bool layered = (w->ex_style & WS_EX_LAYERED) && argb_visual_;
  native->visual = layered ? argb_visual_ : DefaultVisual(display_, screen_);
  native->depth = layered ? 32 : DefaultDepth(display_, screen_);
  native->colormap = layered ? argb_colormap_.get() : DefaultColormap(display_, screen_);
  XSetWindowAttributes attrs{};
  attrs.colormap = native->colormap;
  attrs.border_pixel = 0;
  // No background: the server leaves exposed parts as they are until the
  // backing pixmap repairs them, rather than flashing them black.
  attrs.background_pixmap = None;
  attrs.event_mask = kWindowEventMask;
  attrs.override_redirect = Unmanaged(w);
  int width = std::max(1, RectWidth(w->rect));
  int height = std::max(1, RectHeight(w->rect));
  ::Window xid = XCreateWindow(display_, root_, w->rect.left, w->rect.top, width, height, 0,
                               native->depth, InputOutput, native->visual,
                               CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask |
                                   CWOverrideRedirect,
                               &attrs);
  if (!xid)
    return false;
  native->xid = OwnedWindow(display_, xid);
  native->parent = root_;
  native->gc = OwnedGC(display_, XCreateGC(display_, xid, 0, nullptr));
  XSetWMProtocols(display_, xid, &wm_delete_, 1);
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = w->rect.left;
  hints.y = w->rect.top;
  XSetWMNormalHints(display_, xid, &hints);
  SetIdentity(xid, WideToUtf8(w->class_name));
  if (xim_)
    CreateInputContext(native.get(), width, height);
  if (auto owner = internal::FindNativeWindow(w->parent))
    XSetTransientForHint(display_, xid, Of(owner.get())->xid.get());
  xids_[xid] = w->hwnd;
  w->native = std::move(native);
  ApplyStyle(w);
  ApplyTitle(w);
  XFlush(display_);
  return true;
}

void X11Backend::SetIdentity(::Window xid, std::string instance) {
  // Desktops group, name and find windows by these: the window's class as
  // its instance, the program as its class, and the process that owns it.
  XClassHint class_hint{instance.data(), program_invocation_short_name};
  XSetClassHint(display_, xid, &class_hint);
  long pid = getpid();
  XChangeProperty(display_, xid, net_wm_pid_, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
}

void X11Backend::DestroyNative(Window* w) {
  X11Window* x = Of(w);
  if (x->tooltip)
    DestroyTextWindow(x->tooltip);
  if (x->ime.window)
    DestroyTextWindow(x->ime.window);
  ReleaseShm(x);
  xids_.erase(x->xid.get());
  w->native.reset();  // Frees the input context, pixmap, GC and window.
  XFlush(display_);
}

void X11Backend::ApplyGeometry(Window* w) {
  X11Window* x = Of(w);
  x->geometry_serial = NextRequest(display_);
  XMoveResizeWindow(display_, x->xid.get(), w->rect.left, w->rect.top,
                    std::max(1, RectWidth(w->rect)), std::max(1, RectHeight(w->rect)));
  XFlush(display_);
}

void X11Backend::ApplyVisible(Window* w, bool activate) {
  X11Window* x = Of(w);
  ::Window xid = x->xid.get();
  if (w->visible) {
    if (w->minimized && !HasWindowManager())
      return;
    // A user time of 0 asks the window manager not to focus the window as it
    // maps it; without it, showing without activating would still activate.
    long never = 0;
    if (activate)
      XDeleteProperty(display_, xid, user_time_);
    else
      XChangeProperty(display_, xid, user_time_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&never), 1);
    if (XMemory<XWMHints> hints{XAllocWMHints()}) {
      // Windows that never activate never take the keyboard.
      hints->flags = InputHint;
      hints->input = (w->ex_style & WS_EX_NOACTIVATE) ? False : True;
      XSetWMHints(display_, xid, hints.get());
    }
    // Some window managers place a mapped window by its hinted position, so
    // the hint follows moves made before mapping.
    XSizeHints position{};
    position.flags = PPosition | USPosition;
    position.x = w->rect.left;
    position.y = w->rect.top;
    XSetWMNormalHints(display_, xid, &position);
    XMapRaised(display_, xid);
    // Window managers may place a window on mapping; ours has a position.
    x->geometry_serial = NextRequest(display_);
    XMoveWindow(display_, xid, w->rect.left, w->rect.top);
    x->mapped = true;
    if (activate)
      RequestActive(w);
  } else {
    XUnmapWindow(display_, xid);
    if (HasWindowManager()) {
      XEvent e{};
      e.xunmap.type = UnmapNotify;
      e.xunmap.event = root_;
      e.xunmap.window = xid;
      SendToRoot(&e);
    }
    x->mapped = false;
  }
  XFlush(display_);
}

void X11Backend::SendState(Window* w, bool add, Atom a, Atom b) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Of(w)->xid.get();
  e.xclient.message_type = net_wm_state_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(a);
  e.xclient.data.l[2] = static_cast<long>(b);
  e.xclient.data.l[3] = 1;
  SendToRoot(&e);
}

void X11Backend::ApplyState(Window* w) {
  X11Window* x = Of(w);
  ::Window xid = x->xid.get();
  if (HasWindowManager()) {
    // Until the window manager has carried this out, what it reports is older.
    x->expect = true;
    x->expect_hidden = w->minimized;
    x->expect_maximized = w->maximized;
    x->expect_until = internal::NowMs() + 2000;
    if (w->minimized) {
      XIconifyWindow(display_, xid, screen_);
      x->mapped = false;
    } else {
      if (w->visible) {
        // Mapping an iconic window brings it back.
        XMapRaised(display_, xid);
        x->mapped = true;
      }
      SendState(w, w->maximized, max_v_, max_h_);
    }
  } else if (w->minimized) {
    // No window manager: the geometry alone makes the state.
    XUnmapWindow(display_, xid);
    x->mapped = false;
  } else if (w->visible && !x->mapped) {
    XMapRaised(display_, xid);
    x->mapped = true;
  }
  XFlush(display_);
}

// WM_NAME is Latin-1 or compound text, not UTF-8: converted for window
// managers and pagers that read only it.
void X11Backend::SetLegacyName(::Window xid, const std::string& utf8) {
  XTextProperty property{};
  char* list[] = {const_cast<char*>(utf8.c_str())};
  if (Xutf8TextListToTextProperty(display_, list, 1, XStdICCTextStyle, &property) >= Success) {
    XMemory<unsigned char> value(property.value);
    XSetWMName(display_, xid, &property);
  }
}

void X11Backend::SetName(::Window xid, const std::wstring& text) {
  std::string title = WideToUtf8(text);
  // The legacy name first: whoever sees the new name sees both.
  SetLegacyName(xid, title);
  XChangeProperty(display_, xid, net_wm_name_, utf8_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
}

void X11Backend::ApplyTitle(Window* w) { SetName(Of(w)->xid.get(), w->text); }

// The child of the root that holds `xid` (its frame under a window manager).
::Window X11Backend::TopLevelOf(::Window xid) {
  for (;;) {
    ::Window root, parent, *raw = nullptr;
    unsigned n;
    if (!XQueryTree(display_, xid, &root, &parent, &raw, &n))
      return xid;
    XMemory<::Window> children(raw);
    if (!parent || parent == root_)
      return xid;
    xid = parent;
  }
}

::Window X11Backend::FrameOf(Window* w) {
  X11Window* x = Of(w);
  ::Window xid = x->xid.get();
  if (x->parent == root_) {
    // Framed, maybe, with the report still on its way.
    return Unmanaged(w) || !HasWindowManager() ? xid : TopLevelOf(xid);
  }
  if (!x->top_level)
    x->top_level = TopLevelOf(xid);
  return x->top_level;
}

void X11Backend::ApplyStyle(Window* w) {
  X11Window* x = Of(w);
  ::Window xid = x->xid.get();
  if (!x->mapped) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = Unmanaged(w);
    XChangeWindowAttributes(display_, xid, CWOverrideRedirect, &attrs);
  }
  // flags, functions, decorations, input mode, status
  long motif[5] = {2, 0, (w->style & WS_CAPTION) == WS_CAPTION ? 1 : 0, 0, 0};
  XChangeProperty(display_, xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  if (w->ex_style & WS_EX_TOOLWINDOW) {
    XChangeProperty(display_, xid, window_type_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type_utility_), 1);
    XChangeProperty(display_, xid, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&skip_taskbar_), 1);
  }
  ApplyInputShape(w);
  XFlush(display_);
}

void X11Backend::Restack(Window* w, HWND after) {
  ::Window xid = Of(w)->xid.get();
  auto sibling = internal::FindNativeWindow(after);
  if (after == HWND_BOTTOM) {
    XLowerWindow(display_, xid);
  } else if (sibling && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    XWindowChanges changes{};
    changes.sibling = Of(sibling.get())->xid.get();
    changes.stack_mode = Below;
    DesktopState desktop = Desktop();
    if (Unmanaged(w) || !desktop.wm) {
      // Ours to stack, among the root's children (the frame, for a framed sibling).
      changes.sibling = FrameOf(sibling.get());
      XConfigureWindow(display_, xid, CWSibling | CWStackMode, &changes);
    } else if (desktop.restack) {
      // As a pager asks: a manager may refuse an application's wish to go
      // below another window.
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = xid;
      e.xclient.message_type = restack_window_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 2;
      e.xclient.data.l[1] = static_cast<long>(changes.sibling);
      e.xclient.data.l[2] = Below;
      SendToRoot(&e);
    } else {
      XReconfigureWMWindow(display_, xid, screen_, CWSibling | CWStackMode, &changes);
    }
  } else {
    XRaiseWindow(display_, xid);
  }
  XFlush(display_);
}

void X11Backend::StackAbove(Window* w, Window* below) {
  ::Window xid = Of(w)->xid.get();
  if (HasWindowManager()) {
    // The manager stacks frames; it keeps transients above their owner, and
    // raising them in order keeps their own order.
    XRaiseWindow(display_, xid);
  } else {
    XWindowChanges changes{};
    changes.sibling = Of(below)->xid.get();
    changes.stack_mode = Above;
    XConfigureWindow(display_, xid, CWSibling | CWStackMode, &changes);
  }
  XFlush(display_);
}

void X11Backend::RequestActive(Window* w) {
  if (!HasWindowManager())
    return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Of(w)->xid.get();
  e.xclient.message_type = active_window_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;
  e.xclient.data.l[1] = CurrentTime;
  SendToRoot(&e);
}

void X11Backend::Focus(Window* w) {
  X11Window* x = Of(w);
  if (!x->mapped)
    return;
  if (x->xic)
    XSetICFocus(x->xic.get());
  if (!x->map_seen && !Unmanaged(w) && HasWindowManager()) {
    // The window manager has yet to put it on the screen: the focus lands
    // when it gets there (MapNotify), as the server refuses it before.
    XFlush(display_);
    return;
  }
  ::Window focus;
  int revert;
  XGetInputFocus(display_, &focus, &revert);
  // Asking again for a focus the server already gives would only stir the
  // window manager; a plug inside the window keeps the focus it has.
  if (focus != x->xid.get() && HwndHolding(focus) != w->hwnd)
    XSetInputFocus(display_, x->xid.get(), RevertToParent, CurrentTime);
  XFlush(display_);
}

void X11Backend::GrabPointer(Window* w) {
  if (w) {
    XGrabPointer(display_, Of(w)->xid.get(), False,
                 PointerMotionMask | ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
  } else {
    XUngrabPointer(display_, CurrentTime);
  }
  XFlush(display_);
}

void X11Backend::ApplyCursor(int shape) {
  for (auto& [xid, hwnd] : xids_)
    XDefineCursor(display_, xid, cursors_[shape].get());
  XFlush(display_);
}

bool X11Backend::BeginMoveSize(Window* w, LRESULT hit, POINT p) {
  if (!HasWindowManager())
    return false;
  static const std::map<LRESULT, long> kDirection = {
      {HTTOPLEFT, 0}, {HTTOP, 1},        {HTTOPRIGHT, 2}, {HTRIGHT, 3}, {HTBOTTOMRIGHT, 4},
      {HTBOTTOM, 5},  {HTBOTTOMLEFT, 6}, {HTLEFT, 7},     {HTCAPTION, 8}};
  auto it = kDirection.find(hit);
  if (it == kDirection.end())
    return false;
  XUngrabPointer(display_, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Of(w)->xid.get();
  e.xclient.message_type = moveresize_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = p.x;
  e.xclient.data.l[1] = p.y;
  e.xclient.data.l[2] = it->second;
  e.xclient.data.l[3] = Button1;
  e.xclient.data.l[4] = 1;
  SendToRoot(&e);
  XFlush(display_);
  return true;
}

void UseSharedMemoryForTesting(bool use) {
  if (g_backend)
    g_backend->use_shm.store(use);
}

X11Backend* X11Backend::Current() { return g_backend; }

int SharedMemoryPresentsForTesting() { return g_backend ? g_backend->shm_presents.load() : 0; }

int SurfaceMemoryPresentsForTesting() {
  return g_backend ? g_backend->surface_presents.load() : 0;
}

int AttachedSegmentsForTesting() {
  return g_backend ? g_backend->AttachedSegments() : 0;
}

void FailNextAttachCheckForTesting() {
  if (g_backend)
    g_backend->fail_next_attach_check.store(true);
}

void PrepareX11Process() {
  static const bool once = [] {
    XInitThreads();
    // Input methods hand over text in the locale's encoding: make it UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (!ctype || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
      if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale())
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    return true;
  }();
  (void)once;
}

internal::NativeBackend* CreateX11Backend() {
  PrepareX11Process();
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  g_backend = new X11Backend(display);
  return g_backend;
}

}  // namespace platform::x11
