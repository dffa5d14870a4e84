// X events of our windows, turned into the port's raw events (input.h).
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/input.h"
#include "platform/thread_queue.h"
#include "platform/utf8.h"
#include "platform/window_table.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

namespace {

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

DWORD Time(::Time t) { return static_cast<DWORD>(t); }

void Modifiers(unsigned state) {
  internal::OnModifiers(state & ShiftMask, state & ControlMask, state & Mod1Mask);
}

}  // namespace

HWND X11Backend::HwndOf(::Window xid) {
  auto it = xids_.find(xid);
  return it == xids_.end() ? nullptr : it->second;
}

// A foreign window embedded in one of ours (a browser's plug) counts as ours.
HWND X11Backend::HwndHolding(::Window xid) {
  for (int depth = 0; xid && xid != PointerRoot && xid != root_ && depth < 32; ++depth) {
    if (HWND hwnd = HwndOf(xid))
      return hwnd;
    ::Window root, parent, *raw = nullptr;
    unsigned n;
    if (!XQueryTree(display_, xid, &root, &parent, &raw, &n))
      return nullptr;
    XMemory<::Window> children(raw);
    xid = parent;
  }
  return nullptr;
}

void X11Backend::Process() {
  // What is queued now and no more: events that handling them keeps causing
  // must not hold the thread here; the rest waits for the next turn.
  for (int n = XPending(display_); n > 0 && XEventsQueued(display_, QueuedAlready) > 0; --n) {
    XEvent e;
    XNextEvent(display_, &e);
    if (XFilterEvent(&e, None))
      continue;
    Handle(e);
  }
}

void X11Backend::HandleKey(XEvent& e, HWND hwnd) {
  Modifiers(e.xkey.state);
  KeySym sym = XLookupKeysym(&e.xkey, 0);
  std::wstring text;
  if (e.type == KeyPress) {
    char buffer[64];
    KeySym ignored;
    int n;
    auto w = internal::FindNativeWindow(hwnd);
    X11Window* x = w ? Of(w.get()) : nullptr;
    if (x && x->xic) {
      Status status;
      n = Xutf8LookupString(x->xic.get(), &e.xkey, buffer, sizeof(buffer), &ignored, &status);
      if (status != XLookupChars && status != XLookupBoth)
        n = 0;
    } else {
      n = XLookupString(&e.xkey, buffer, sizeof(buffer), &ignored, nullptr);
    }
    text = Utf8ToWide(std::string_view(buffer, static_cast<size_t>(std::max(0, n))));
    // Control characters come from the key itself (Return, Tab, Backspace).
    std::erase_if(text, [](wchar_t c) { return c < 0x20 && c != L'\r' && c != L'\t' && c != 8 && c != 27; });
  }
  if (UINT vk = ToVirtualKey(sym))
    internal::OnKey(vk, e.type == KeyPress, text, Time(e.xkey.time));
}

void X11Backend::Handle(XEvent& e) {
  if (HandleDesktopEvent(e) || HandleShmEvent(e) || HandleTextWindowEvent(e) ||
      HandleClipboardEvent(e))
    return;
  HWND hwnd = HwndOf(e.xany.window);
  if (!hwnd)
    return;
  switch (e.type) {
    case MotionNotify:
      Modifiers(e.xmotion.state);
      internal::OnPointerMotion(UnderPointer(hwnd), POINT{e.xmotion.x_root, e.xmotion.y_root},
                                Time(e.xmotion.time));
      break;
    case ButtonPress:
    case ButtonRelease: {
      bool down = e.type == ButtonPress;
      POINT p{e.xbutton.x_root, e.xbutton.y_root};
      HWND under = UnderPointer(hwnd);
      DWORD t = Time(e.xbutton.time);
      Modifiers(e.xbutton.state);
      switch (e.xbutton.button) {
        case Button1: internal::OnButton(under, internal::Button::kLeft, down, p, t); break;
        case Button2: internal::OnButton(under, internal::Button::kMiddle, down, p, t); break;
        case Button3: internal::OnButton(under, internal::Button::kRight, down, p, t); break;
        case Button4: if (down) internal::OnWheel(under, WHEEL_DELTA, p, t); break;
        case Button5: if (down) internal::OnWheel(under, -WHEEL_DELTA, p, t); break;
      }
      break;
    }
    case LeaveNotify:
      if (e.xcrossing.mode == NotifyNormal)
        internal::OnPointerLeft(hwnd);
      break;
    case KeyPress:
    case KeyRelease:
      HandleKey(e, hwnd);
      break;
    case FocusIn: {
      if (e.xfocus.detail == NotifyPointer || FocusReportFollows(FocusIn))
        break;
      // A report overtaken by a later change (the window manager's or ours)
      // is stale: acting on it would take the focus back, and the two sides
      // would trade it forever.
      ::Window focus;
      int revert;
      XGetInputFocus(display_, &focus, &revert);
      if (HwndHolding(focus) == hwnd)
        internal::OnActivated(hwnd);
      break;
    }
    case FocusOut: {
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
          FocusReportFollows(0))
        break;
      ::Window focus;
      int revert;
      XGetInputFocus(display_, &focus, &revert);
      if (!HwndHolding(focus))
        internal::OnActivated(nullptr);
      break;
    }
    case ConfigureNotify: {
      auto w = internal::FindNativeWindow(hwnd);
      if (!w)
        break;
      X11Window* xw = Of(w.get());
      // Reports of what the server had before our last geometry request are
      // stale, and so is one that a later report of the same window overtakes.
      if (static_cast<long>(e.xconfigure.serial - xw->geometry_serial) < 0 ||
          Follows(e, ConfigureNotify, 0))
        break;
      int x = e.xconfigure.x, y = e.xconfigure.y;
      // Only a window inside a window manager's frame reports where it lies
      // in the frame; the manager's own reports and an unframed window's give
      // the screen position.
      if (!e.xconfigure.send_event && xw->parent != root_) {
        ::Window child;
        XTranslateCoordinates(display_, e.xconfigure.window, root_, 0, 0, &x, &y, &child);
      }
      internal::OnConfigured(hwnd, RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height});
      break;
    }
    case ReparentNotify:
      if (auto w = internal::FindNativeWindow(hwnd)) {
        Of(w.get())->parent = e.xreparent.parent;
        Of(w.get())->top_level = 0;
      }
      break;
    case UnmapNotify:
      if (auto w = internal::FindNativeWindow(hwnd); w && !e.xunmap.send_event)
        Of(w.get())->map_seen = false;
      break;
    case MapNotify:
      if (auto w = internal::FindNativeWindow(hwnd))
        Of(w.get())->map_seen = true;
      // Focus given before the window could take it lands now.
      if (GetFocus() == hwnd)
        XSetInputFocus(display_, e.xmap.window, RevertToParent, CurrentTime);
      // A window manager stacks a window as it maps it, maybe over its owned ones.
      internal::OnMapped(hwnd);
      XFlush(display_);
      break;
    case Expose: {
      RECT area{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                e.xexpose.y + e.xexpose.height};
      auto w = internal::FindNativeWindow(hwnd);
      // Repaired here from the last frame; the program is asked only when
      // that frame does not cover the area.
      if (w && !RepairFromBacking(w.get(), area))
        internal::OnExposed(hwnd, area);
      break;
    }
    case ClientMessage:
      if (e.xclient.message_type == wm_protocols_ &&
          static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_)
        internal::OnCloseRequest(hwnd);
      break;
    case PropertyNotify:
      // Read once, after the last of a run of changes.
      if (e.xproperty.atom == net_wm_state_ && !Follows(e, PropertyNotify, net_wm_state_))
        ReadState(hwnd);
      break;
    default:
      break;
  }
}

namespace {

struct Lookahead {
  int type;
  ::Window window;
  Atom atom;  // Of a property change.
  bool found = false;
};

Bool Match(Display*, XEvent* e, XPointer arg) {
  auto* look = reinterpret_cast<Lookahead*>(arg);
  if (e->type == look->type && e->xany.window == look->window &&
      (e->type != PropertyNotify || e->xproperty.atom == look->atom))
    look->found = true;
  return False;  // Looked at, never taken.
}

}  // namespace

// Whether a later event of `type` for the same window (of property `atom`)
// has already come: the one in hand is overtaken, and acting on it would
// cost a round trip for nothing.
bool X11Backend::Follows(const XEvent& e, int type, Atom atom) {
  Lookahead look{type, e.xany.window, atom};
  XEvent ignored;
  XCheckIfEvent(display_, &ignored, &Match, reinterpret_cast<XPointer>(&look));
  return look.found;
}

// The focus reports Handle acts on.
bool X11Backend::CountsAsFocusReport(const XEvent& e) {
  if (e.type == FocusIn)
    return e.xfocus.detail != NotifyPointer && HwndOf(e.xfocus.window);
  if (e.type == FocusOut)
    return e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab &&
           HwndOf(e.xfocus.window);
  return false;
}

// Whether a later focus report (of `type`, 0: either) has already come and
// will look where the focus is then, so the one in hand need not ask the
// server. A focus gained is acted on only by a later gain: a loss that
// follows may leave the focus inside the window (in a plug it holds).
bool X11Backend::FocusReportFollows(int type) {
  struct Look {
    X11Backend* backend;
    int type;
    bool found = false;
  } look{this, type};
  auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* l = reinterpret_cast<Look*>(arg);
    l->found = l->found ||
               ((!l->type || e->type == l->type) && l->backend->CountsAsFocusReport(*e));
    return False;
  };
  XEvent ignored;
  XCheckIfEvent(display_, &ignored, match, reinterpret_cast<XPointer>(&look));
  return look.found;
}

// Under a grab every event comes to the grabbing window; find ours under the pointer.
HWND X11Backend::UnderPointer(HWND fallback) {
  ::Window root_ret, child = 0;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(display_, root_, &root_ret, &child, &rx, &ry, &wx, &wy, &mask))
    return fallback;
  // Window managers reparent: walk down from the frame.
  while (child) {
    if (HWND found = HwndOf(child))
      return found;
    ::Window inner = 0;
    if (!XQueryPointer(display_, child, &root_ret, &inner, &rx, &ry, &wx, &wy, &mask))
      break;
    child = inner;
  }
  return nullptr;
}

void X11Backend::ReadState(HWND hwnd) {
  auto w = internal::FindNativeWindow(hwnd);
  if (!w)
    return;
  X11Window* x = Of(w.get());
  bool maxv = false, maxh = false, hidden = false;
  Property state = ReadProperty(display_, x->xid.get(), net_wm_state_, XA_ATOM, 32);
  {
    auto* atoms = reinterpret_cast<const Atom*>(state.data.get());
    for (unsigned long i = 0; i < state.count; ++i) {
      maxv |= atoms[i] == max_v_;
      maxh |= atoms[i] == max_h_;
      hidden |= atoms[i] == hidden_;
    }
  }
  if (x->expect) {
    bool caught_up = hidden == x->expect_hidden && (maxv && maxh) == x->expect_maximized;
    if (!caught_up && internal::NowMs() < x->expect_until)
      return;
    x->expect = false;
  }
  internal::OnStateChanged(hwnd, hidden, maxv && maxh);
}

}  // namespace platform::x11
