// Input on a real X server, driven with XTest: clicks, click-through, disabled
// windows, caption drags and edge resizes, keys, the wheel and the close request.
#include "platform/input.h"

#include <X11/keysym.h>

#include "gtest/gtest.h"
#include "platform/x11/x11_test_support.h"

namespace platform {
namespace {

using x11test::HighWord;
using x11test::LowWord;
using x11test::X11Test;

class InputX11Test : public X11Test {
 protected:
  std::string Dump() {
    std::string out;
    for (const auto& m : log_)
      out += std::to_string(m.message) + ":" + std::to_string(m.wparam) + " ";
    return out;
  }
  // A frameless window: caption across the top 30 pixels, 8-pixel edges.
  void AnswerHitTests() {
    answer_ = [](HWND hwnd, UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
      if (message != WM_NCHITTEST)
        return false;
      POINT p{LowWord(lparam), HighWord(lparam)};
      ScreenToClient(hwnd, &p);
      RECT r;
      GetClientRect(hwnd, &r);
      bool right = p.x >= r.right - 8, bottom = p.y >= r.bottom - 8;
      *result = right && bottom ? HTBOTTOMRIGHT
                : right         ? HTRIGHT
                : bottom        ? HTBOTTOM
                : p.y < 30      ? HTCAPTION
                                : HTCLIENT;
      return true;
    };
  }

  // Drags with the left button from `from` by (dx, dy), moving in steps and
  // waiting until the window shows `expected`; whoever runs the drag (the
  // window manager or the port) may start it a little after the press.
  bool Drag(HWND hwnd, POINT from, int dx, int dy, const RECT& expected) {
    // A window manager that keeps a press for itself now and then (as the
    // first click on a window it has just moved) gets another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
      WaitFor(PointerFree, 3000);
      MoveTo(from.x, from.y);
      WaitFor([] { return true; });
      Button(1, true);
      if (WaitFor([&] { return Got(hwnd, WM_NCLBUTTONDOWN); }, 3000))
        break;
      Button(1, false);
    }
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
      MoveTo(from.x + dx * i / steps, from.y + dy * i / steps);
      WaitFor([] { return true; }, 0);
    }
    bool done = false;
    for (int attempt = 0; attempt < 20 && !done; ++attempt) {
      // Nudge: a motion the drag had not yet seen is sent again.
      MoveTo(from.x + dx + 1, from.y + dy);
      MoveTo(from.x + dx, from.y + dy);
      done = WaitFor([&] { return ServerRect(hwnd) == expected; }, 500);
    }
    Button(1, false);
    // A window manager tells the final place once the button is up.
    done = done && WaitFor([&] {
      RECT r;
      GetWindowRect(hwnd, &r);
      return r == expected;
    });
    if (!done) {
      RECT r;
      GetWindowRect(hwnd, &r);
      RECT sr = ServerRect(hwnd);
      ADD_FAILURE() << "ours " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                    << " server " << sr.left << "," << sr.top << "," << sr.right << ","
                    << sr.bottom << " log " << Dump();
    }
    return done;
  }
};

TEST_F(InputX11Test, ClicksReachTheWindowUnderThePointer) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  for (unsigned button : {1u, 3u, 2u}) {
    SCOPED_TRACE(button);
    log_.clear();
    ClickAt(150, 160, button);
    UINT down = button == 1 ? WM_LBUTTONDOWN : button == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    ASSERT_TRUE(WaitFor([&] { return Got(hwnd, down) && Got(hwnd, down + 1); }));
    auto downs = Of(hwnd, down);
    EXPECT_EQ(LowWord(downs[0].lparam), 50);
    EXPECT_EQ(HighWord(downs[0].lparam), 60);
  }
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

TEST_F(InputX11Test, ClickThroughWindowPassesClicksToTheWindowBelow) {
  HWND below = Make({100, 100, 400, 300}, 0xFF0000FF);
  ShowAndWait(below);
  HWND through = Make({150, 150, 350, 250}, 0x80800000, WS_EX_LAYERED | WS_EX_TRANSPARENT);
  ShowAndWait(through, SW_SHOWNOACTIVATE);
  ASSERT_GT(StackIndex(through), StackIndex(below));
  ClickAt(200, 200);
  ASSERT_TRUE(WaitFor([&] { return Got(below, WM_LBUTTONUP); }));
  EXPECT_FALSE(Got(through, WM_LBUTTONDOWN));
  EXPECT_EQ(LowWord(Of(below, WM_LBUTTONDOWN)[0].lparam), 100);

  // Taking the style away makes the window take clicks again.
  SetWindowLongPtrW(through, GWL_EXSTYLE, WS_EX_LAYERED);
  log_.clear();
  ClickAt(210, 200);
  EXPECT_TRUE(WaitFor([&] { return Got(through, WM_LBUTTONUP); }));
  EXPECT_FALSE(Got(below, WM_LBUTTONDOWN));
}

TEST_F(InputX11Test, DisabledWindowDropsInput) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  EnableWindow(hwnd, 0);
  ClickAt(150, 150);
  MoveTo(160, 170);
  Button(4, true);
  Button(4, false);
  Key(XK_a, true);
  Key(XK_a, false);
  // A window that takes input, clicked after, proves the events went through.
  HWND probe = Make({500, 100, 600, 200}, 0xFF00FF00);
  ShowAndWait(probe, SW_SHOWNOACTIVATE);
  ClickAt(550, 150);
  ASSERT_TRUE(WaitFor([&] { return Got(probe, WM_LBUTTONUP); }));
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CHAR})
    EXPECT_FALSE(Got(hwnd, message)) << message;

  EnableWindow(hwnd, 1);
  ClickAt(150, 150);
  EXPECT_TRUE(WaitFor([&] { return Got(hwnd, WM_LBUTTONUP); }));
}

TEST_F(InputX11Test, CaptionDragMovesAndEdgeDragResizes) {
  AnswerHitTests();
  HWND hwnd = Make({200, 150, 500, 350}, 0xFF336699);
  ShowAndWait(hwnd);
  EXPECT_TRUE(Drag(hwnd, {300, 160}, 120, 90, RECT{320, 240, 620, 440}))
      << "caption drag; window manager: " << HasWindowManager();
  log_.clear();
  EXPECT_TRUE(Drag(hwnd, {617, 437}, 60, 40, RECT{320, 240, 680, 480}))
      << "corner resize; window manager: " << HasWindowManager();
  auto sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(LowWord(sizes.back().lparam), 360);
  EXPECT_EQ(HighWord(sizes.back().lparam), 240);
  // The new size gets painted.
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 355, 235) == 0x336699u; }));
  if (!HasWindowManager()) {
    // The port ran the drag: it frames it like the system's loop does.
    EXPECT_TRUE(Got(hwnd, WM_ENTERSIZEMOVE));
    EXPECT_TRUE(WaitFor([&] { return Got(hwnd, WM_EXITSIZEMOVE); }));
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(InputX11Test, KeysBecomeKeyAndCharMessages) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  ClickAt(150, 150);
  ASSERT_TRUE(WaitFor([&] {
    ::Window focus;
    int revert;
    XGetInputFocus(display(), &focus, &revert);
    return focus == Xid(hwnd) && GetFocus() == hwnd;
  })) << "focus never reached the window";

  const struct {
    std::vector<KeySym> keys;  // Pressed in order, released in reverse.
    UINT vk;
    wchar_t ch;  // 0: no WM_CHAR.
  } kCases[] = {
      {{XK_a}, 'A', L'a'},
      {{XK_Shift_L, XK_a}, 'A', L'A'},
      {{XK_7}, '7', L'7'},
      {{XK_Return}, VK_RETURN, L'\r'},
      {{XK_BackSpace}, VK_BACK, 8},
      {{XK_Left}, VK_LEFT, 0},
      {{XK_F5}, VK_F1 + 4, 0},
      {{XK_Escape}, VK_ESCAPE, 27},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.vk);
    log_.clear();
    for (KeySym k : c.keys)
      Key(k, true);
    for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it)
      Key(*it, false);
    ASSERT_TRUE(WaitFor([&] { return Of(hwnd, WM_KEYUP).size() == c.keys.size(); })) << Dump();
    bool down = false;
    for (const auto& m : Of(hwnd, WM_KEYDOWN))
      down |= m.wparam == c.vk;
    EXPECT_TRUE(down);
    auto chars = Of(hwnd, WM_CHAR);
    if (c.ch) {
      ASSERT_EQ(chars.size(), 1u);
      EXPECT_EQ(chars[0].wparam, static_cast<WPARAM>(c.ch));
    } else {
      EXPECT_TRUE(chars.empty());
    }
  }
  // Modifier state follows the keyboard.
  Key(XK_Control_L, true);
  EXPECT_TRUE(WaitFor([] { return GetKeyState(VK_CONTROL) < 0; }));
  Key(XK_Control_L, false);
  EXPECT_TRUE(WaitFor([] { return GetKeyState(VK_CONTROL) >= 0; }));
}

// A foreign client's window inside ours (a browser's plug) taking the keyboard
// leaves our window active; a window elsewhere does not.
TEST_F(InputX11Test, FocusOnAnEmbeddedForeignWindowKeepsOursActive) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  ClickAt(150, 150);
  auto x_focus = [&] {
    ::Window focus;
    int revert;
    XGetInputFocus(display(), &focus, &revert);
    return focus;
  };
  ASSERT_TRUE(WaitFor([&] { return x_focus() == Xid(hwnd) && GetActiveWindow() == hwnd; }));
  // A window manager may still give the focus to the window it was clicked on.
  WaitFor(PointerFree, 3000);
  WaitFor([] { return false; }, 300);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  ::Window plug = XCreateSimpleWindow(other, Xid(hwnd), 10, 10, 80, 60, 0, 0, 0xC03030);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  ::Window elsewhere = XCreateWindow(other, DefaultRootWindow(other), 500, 400, 80, 60, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect, &attrs);
  XMapWindow(other, plug);
  XMapWindow(other, elsewhere);
  XSync(other, False);
  auto viewable = [&](::Window xid) {
    XWindowAttributes a;
    return XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
  };
  ASSERT_TRUE(WaitFor([&] { return viewable(plug) && viewable(elsewhere); }));
  auto focus_on = [&](::Window xid) {
    log_.clear();
    XSetInputFocus(other, xid, RevertToParent, CurrentTime);
    XSync(other, False);
  };
  auto deactivated = [&] {
    for (const auto& m : Of(hwnd, WM_ACTIVATE)) {
      if (m.wparam == WA_INACTIVE)
        return true;
    }
    return Got(hwnd, WM_KILLFOCUS);
  };

  focus_on(plug);
  ASSERT_TRUE(WaitFor([&] { return x_focus() == plug; }));
  WaitFor([] { return false; }, 500);
  EXPECT_FALSE(deactivated());
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(x_focus(), plug);

  focus_on(elsewhere);
  EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
  EXPECT_TRUE(deactivated());

  // Straight back onto the plug: ours is active again and the plug keeps the keys.
  focus_on(plug);
  EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == hwnd; }));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(x_focus(), plug);

  XDestroyWindow(other, plug);
  XDestroyWindow(other, elsewhere);
  XCloseDisplay(other);
}

TEST_F(InputX11Test, WheelGivesSignedDeltas) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  ClickAt(150, 150);
  for (auto [button, delta] : {std::pair{4u, 120}, std::pair{5u, -120}}) {
    log_.clear();
    Button(button, true);
    Button(button, false);
    ASSERT_TRUE(WaitFor([&] { return Got(hwnd, WM_MOUSEWHEEL); }));
    auto wheel = Of(hwnd, WM_MOUSEWHEEL)[0];
    EXPECT_EQ(static_cast<int16_t>(wheel.wparam >> 16), delta);
    EXPECT_EQ(LowWord(wheel.lparam), 150) << "screen coordinates";
  }
}

TEST_F(InputX11Test, CloseRequestBecomesWmClose) {
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF808080);
  ShowAndWait(hwnd);
  // Kept open by its procedure the first time.
  bool keep = true;
  answer_ = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    return message == WM_CLOSE && keep;
  };
  auto request = [&] {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    e.xclient.window = Xid(hwnd);
    if (HasWindowManager()) {
      // Ask the window manager, as its close button does.
      e.xclient.message_type = XInternAtom(display(), "_NET_CLOSE_WINDOW", False);
      e.xclient.data.l[0] = CurrentTime;
      e.xclient.data.l[1] = 2;
      XSendEvent(display(), DefaultRootWindow(display()), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
      e.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
      e.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(display(), Xid(hwnd), False, NoEventMask, &e);
    }
    XSync(display(), False);
  };
  request();
  ASSERT_TRUE(WaitFor([&] { return Got(hwnd, WM_CLOSE); }));
  EXPECT_TRUE(IsWindow(hwnd));
  keep = false;
  request();
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(hwnd); }));
  EXPECT_TRUE(Got(hwnd, WM_DESTROY));
}

}  // namespace
}  // namespace platform
