// A fixture for tests on a real X server (run by scripts/with-x.sh, bare or with
// a window manager and compositor). The windows are ours through the port; the
// fixture keeps a second connection of its own to look at them from outside
// (pixels, stacking, focus) and to drive them with XTest, as a user would.
//
// Everything on screen happens asynchronously, more so under a window manager,
// so checks poll their condition with a deadline while pumping the queue.
#ifndef PLATFORM_X11_X11_TEST_SUPPORT_H_
#define PLATFORM_X11_X11_TEST_SUPPORT_H_

// The port's headers come first: X11's macros (CursorShape, None) clash with them.
#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace platform::x11test {

struct Logged {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

inline int LowWord(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int HighWord(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

// Pixels of a window's rectangle as the screen shows it.
inline std::vector<uint32_t> Grab(Display* display, ::Window xid) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display, xid, &attrs))
    return {};
  XImage* image = XGetImage(display, xid, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image)
    return {};
  std::vector<uint32_t> out;
  for (int y = 0; y < attrs.height; ++y) {
    for (int x = 0; x < attrs.width; ++x)
      out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return out;
}

inline int DarkPixels(const std::vector<uint32_t>& pixels) {
  int n = 0;
  for (uint32_t p : pixels)
    n += ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
  return n;
}

// A window whose _NET_WM_NAME is `name`, at any depth below the root.
inline ::Window FindWindowNamed(Display* display, ::Window parent, const char* name, int depth = 0) {
  ::Window r, p, *children = nullptr;
  unsigned n;
  if (depth > 3 || !XQueryTree(display, parent, &r, &p, &children, &n))
    return 0;
  ::Window found = 0;
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], net_wm_name, 0, 256, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      if (std::string(reinterpret_cast<char*>(data), count) == name)
        found = children[i];
    }
    if (data)
      XFree(data);
    if (!found)
      found = FindWindowNamed(display, children[i], name, depth + 1);
  }
  if (children)
    XFree(children);
  return found;
}

class X11Test : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Progress shows even when the test is killed for taking too long.
    setvbuf(stdout, nullptr, _IONBF, 0);
    ASSERT_TRUE(InitializeBackend(Backend::kX11)) << "no X server";
    if (!display_)
      display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    // A composited mode that came up without its compositor would test the
    // bare paths twice and hide it.
    const char* mode = std::getenv("DSKM_X11_MODE");
    if (mode && std::string(mode) != "bare") {
      ASSERT_TRUE(HasWindowManager()) << mode;
      ASSERT_TRUE(HasCompositor()) << mode;
    }
    WNDCLASSEXW wc;
    wc.lpfnWndProc = Proc;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = L"X11Test";
    RegisterClassExW(&wc);
  }

 protected:
  void TearDown() override {
    for (HWND hwnd : created_)
      DestroyWindow(hwnd);
    created_.clear();
    Pump();
    // Leave the pointer and keyboard as a user would find them.
    for (unsigned button : {1u, 2u, 3u})
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
    Pump();
  }

  static Display* display() { return display_; }

  // True when a window manager runs (the wm mode of with-x.sh).
  static bool HasWindowManager() {
    Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool has = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                  AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
               data && n == 1;
    if (data)
      XFree(data);
    return has;
  }

  static bool HasCompositor() {
    Atom cm = XInternAtom(display_, "_NET_WM_CM_S0", False);
    return XGetSelectionOwner(display_, cm) != None;
  }

  // A popup window of `colour` (0xAARRGGBB, premultiplied), painted on WM_PAINT.
  HWND Make(RECT r, uint32_t colour, DWORD ex_style = 0, HWND owner = nullptr,
            DWORD style = WS_POPUP) {
    HWND hwnd = CreateWindowExW(ex_style, L"X11Test", L"x11test", style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, this);
    EXPECT_NE(hwnd, nullptr);
    colours_[hwnd] = colour;
    created_.push_back(hwnd);
    return hwnd;
  }

  // Shows and waits until the server shows the window with its colour painted.
  void ShowAndWait(HWND hwnd, int command = SW_SHOWNORMAL) {
    ShowWindow(hwnd, command);
    ASSERT_TRUE(WaitFor([&] {
      return Viewable(hwnd) && WindowPixel(hwnd, 1, 1) == Expected(colours_[hwnd], hwnd);
    })) << "window never appeared";
  }

  // What XGetImage on the window gives back for a presented colour.
  static uint32_t Expected(uint32_t colour, HWND hwnd) {
    bool layered = GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED;
    return layered ? colour : (colour & 0xFFFFFF);
  }

  // Dispatches what is queued, up to a bound: an endless stream of messages
  // (a fault) then fails the deadline of WaitFor instead of hanging the test.
  void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  // Pumps until `condition` holds; false after the deadline.
  bool WaitFor(const std::function<bool()>& condition, int deadline_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    for (;;) {
      XSync(display_, False);
      Pump();
      if (condition())
        return true;
      if (std::chrono::steady_clock::now() > end)
        return false;
      MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
    }
  }

  static ::Window Xid(HWND hwnd) { return static_cast<::Window>(GetNativeWindowId(hwnd)); }

  static bool Viewable(HWND hwnd) {
    XWindowAttributes attrs;
    return XGetWindowAttributes(display_, Xid(hwnd), &attrs) && attrs.map_state == IsViewable;
  }

  // The window's rectangle on the screen as the server has it.
  static RECT ServerRect(HWND hwnd) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display_, Xid(hwnd), &attrs))
      return RECT{};
    int x, y;
    ::Window child;
    XTranslateCoordinates(display_, Xid(hwnd), DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return RECT{x, y, x + attrs.width, y + attrs.height};
  }

  static uint32_t Pixel(::Window xid, int x, int y) {
    XImage* image = XGetImage(display_, xid, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
      return 0xDEADBEEF;
    auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel;
  }
  static uint32_t WindowPixel(HWND hwnd, int x, int y) { return Pixel(Xid(hwnd), x, y); }
  // The opacity a compositor applies to the window; 0xFFFFFFFF when none is set.
  static uint32_t Opacity(HWND hwnd) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    uint32_t value = 0xFFFFFFFFu;
    if (XGetWindowProperty(display_, Xid(hwnd), XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False),
                           0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
      value = static_cast<uint32_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
      XFree(data);
    return value;
  }
  // What the screen shows (the compositor's result when one runs).
  static uint32_t ScreenPixel(int x, int y) {
    return Pixel(DefaultRootWindow(display_), x, y) & 0xFFFFFF;
  }

  // The child of the root holding `xid`: its frame under a window manager.
  static ::Window TopLevel(::Window xid) {
    ::Window root = DefaultRootWindow(display_);
    for (;;) {
      ::Window r, parent, *children = nullptr;
      unsigned n;
      if (!XQueryTree(display_, xid, &r, &parent, &children, &n))
        return xid;
      if (children)
        XFree(children);
      if (parent == root || !parent)
        return xid;
      xid = parent;
    }
  }

  // Top-level stacking index (bottom first) of a window, frames included.
  static int StackIndex(HWND hwnd) {
    ::Window root = DefaultRootWindow(display_);
    ::Window top = TopLevel(Xid(hwnd));
    ::Window r, parent, *children = nullptr;
    unsigned n;
    XQueryTree(display_, root, &r, &parent, &children, &n);
    int index = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == top)
        index = static_cast<int>(i);
    }
    if (children)
      XFree(children);
    return index;
  }

  // XTest input.
  static void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
  }
  static void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down, CurrentTime);
    XSync(display_, False);
  }
  static void Key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down, CurrentTime);
    XSync(display_, False);
  }

  // Whether no client holds the pointer: a window manager still finishing a
  // move or a focus change keeps it a little after the button went up, and a
  // press meanwhile would be its, not the window's under the pointer.
  static bool PointerFree() {
    bool free = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (free)
      XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return free;
  }

  // A click (press and release) at a screen point, after the pointer got there.
  void ClickAt(int x, int y, unsigned button = 1) {
    WaitFor(PointerFree, 3000);
    MoveTo(x, y);
    WaitFor([] { return true; });
    Button(button, true);
    Button(button, false);
  }

  std::vector<Logged> Of(HWND hwnd, UINT message) const {
    std::vector<Logged> out;
    for (const auto& m : log_) {
      if (m.hwnd == hwnd && m.message == message)
        out.push_back(m);
    }
    return out;
  }
  bool Got(HWND hwnd, UINT message) const { return !Of(hwnd, message).empty(); }

  std::vector<Logged> log_;
  std::vector<HWND> created_;
  std::map<HWND, uint32_t> colours_;
  // Lets a test answer messages (hit tests, close); true = handled with *result.
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> answer_;

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<X11Test*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      self = static_cast<X11Test*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(self));
    }
    if (!self)
      return DefWindowProcW(hwnd, message, wparam, lparam);
    self->log_.push_back({hwnd, message, wparam, lparam});
    LRESULT result = 0;
    if (self->answer_ && self->answer_(hwnd, message, wparam, lparam, &result))
      return result;
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      std::vector<uint32_t> pixels(static_cast<size_t>(rc.right) * rc.bottom, self->colours_[hwnd]);
      PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(pixels.data()), rc.right, rc.bottom,
                     rc.right * 4, nullptr, 255);
      EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  static inline Display* display_ = nullptr;
};

}  // namespace platform::x11test

#endif  // PLATFORM_X11_X11_TEST_SUPPORT_H_
