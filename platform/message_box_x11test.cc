// The port's message box on a real X server: placed, modal, answered by its
// own input, and painted again after every exposure, one box or several.
#include "platform/window.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/x11/x11_test_support.h"

// After everything else: X11's macros clash with names above.
#include <X11/keysym.h>

namespace platform {
namespace {

using x11test::DarkPixels;
using x11test::FindWindowNamed;
using x11test::Grab;
using x11test::X11Test;

class MessageBoxX11Test : public X11Test {};

TEST_F(MessageBoxX11Test, MessageBoxIsModalCentredOnItsOwnerAndDismissedByOk) {
  HWND owner = Make({200, 150, 800, 550}, 0xFF405060);
  ShowAndWait(owner);
  std::atomic<bool> returned{false};
  std::atomic<bool> posted_during_box{false};
  answer_ = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_USER + 1)
      posted_during_box = !returned.load();
    return false;
  };
  struct Seen {
    RECT box{};
    RECT frame{};
    int dark = 0;
    bool found = false;
  } seen;
  std::thread user([&] {
    // Another client, as the person in front of the screen.
    Display* d = XOpenDisplay(nullptr);
    ::Window box = 0;
    for (int i = 0; i < 1000 && !box; ++i) {
      box = FindWindowNamed(d, DefaultRootWindow(d), "\xe6\x8f\x90\xe7\xa4\xba Duskmere");
      if (!box)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (box) {
      seen.found = true;
      XWindowAttributes attrs{};
      for (int i = 0; i < 500; ++i) {
        XGetWindowAttributes(d, box, &attrs);
        seen.dark = attrs.map_state == IsViewable ? DarkPixels(Grab(d, box)) : 0;
        if (seen.dark > 40)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Placed by us, then maybe again once a window manager framed it.
      for (int i = 0; i < 200; ++i) {
        XGetWindowAttributes(d, box, &attrs);
        int x, y;
        ::Window child;
        XTranslateCoordinates(d, box, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        seen.box = RECT{x, y, x + attrs.width, y + attrs.height};
        // Under a window manager its frame is what gets centred.
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, box, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
            data && n == 4) {
          auto* e = reinterpret_cast<long*>(data);
          seen.frame = RECT{seen.box.left - static_cast<int>(e[0]), seen.box.top - static_cast<int>(e[2]),
                            seen.box.right + static_cast<int>(e[1]), seen.box.bottom + static_cast<int>(e[3])};
        } else {
          seen.frame = seen.box;
        }
        if (data)
          XFree(data);
        if (std::abs((seen.frame.left + seen.frame.right) / 2 - 500) <= 1 &&
            std::abs((seen.frame.top + seen.frame.bottom) / 2 - 350) <= 1)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      PostMessageW(owner, WM_USER + 1, 0, 0);
      // The box stays up until the message got through (or a deadline passed).
      for (int i = 0; i < 300 && !posted_during_box.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // A click on the owner is dropped while the box is up.
      XTestFakeMotionEvent(d, -1, 210, 500, CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      // The OK button sits centred at the bottom.
      XTestFakeMotionEvent(d, -1, (seen.box.left + seen.box.right) / 2, seen.box.bottom - 30,
                           CurrentTime);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XSync(d, False);
    }
    if (!box) {
      // Not found: dismiss it from the keyboard all the same, so the test ends.
      for (int i = 0; i < 3; ++i) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    XCloseDisplay(d);
  });
  int result = MessageBoxW(owner, L"\u6e38\u620f\u52a0\u8f7d\u5931\u8d25\uff0c\u8bf7\u91cd\u8bd5\u3002",
                           L"\u63d0\u793a Duskmere", MB_OK);
  returned = true;
  user.join();
  EXPECT_EQ(result, IDOK);
  ASSERT_TRUE(seen.found);
  EXPECT_GT(seen.dark, 40) << "text and button drawn";
  EXPECT_NEAR((seen.frame.left + seen.frame.right) / 2, 500, 1);
  EXPECT_NEAR((seen.frame.top + seen.frame.bottom) / 2, 350, 1);
  EXPECT_TRUE(posted_during_box.load()) << "the thread's messages are dispatched meanwhile";
  EXPECT_FALSE(Got(owner, WM_LBUTTONDOWN));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), owner) << "the keyboard goes back to the owner";
  EXPECT_TRUE(WaitFor([&] {
    ::Window focus;
    int revert;
    XGetInputFocus(display(), &focus, &revert);
    return focus == Xid(owner);
  }));
  // The owner takes clicks again.
  ClickAt(210, 500);
  EXPECT_TRUE(WaitFor([&] { return Got(owner, WM_LBUTTONUP); }));
}


// Another client, as the person in front of the screen.
class User {
 public:
  User() : d_(XOpenDisplay(nullptr)) {}
  ~User() { XCloseDisplay(d_); }
  Display* display() const { return d_; }

  ::Window Find(const char* name) {
    for (int i = 0; i < 1000; ++i) {
      if (::Window w = FindWindowNamed(d_, DefaultRootWindow(d_), name))
        return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  bool Viewable(::Window w) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(d_, w, &attrs) && attrs.map_state == IsViewable;
  }
  // Text and button drawn: the box's own pixels hold enough dark ones.
  bool Drawn(::Window w) { return Viewable(w) && DarkPixels(Grab(d_, w)) > 40; }
  RECT Rect(::Window w) {
    XWindowAttributes attrs{};
    XGetWindowAttributes(d_, w, &attrs);
    int x, y;
    ::Window child;
    XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
    return RECT{x, y, x + attrs.width, y + attrs.height};
  }
  template <typename Condition>
  bool WaitFor(Condition condition, int deadline_ms) {
    for (int waited = 0; waited < deadline_ms; waited += 20) {
      if (condition())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }
  // OK sits centred at the bottom. A window manager that keeps the first
  // click on an inactive window may now and then not pass it on: clicked again.
  bool ClickOk(::Window box) {
    for (int attempt = 0; attempt < 3 && Viewable(box); ++attempt) {
      RECT r = Rect(box);
      XTestFakeMotionEvent(d_, -1, (r.left + r.right) / 2, r.bottom - 30, CurrentTime);
      XTestFakeButtonEvent(d_, 1, True, CurrentTime);
      XTestFakeButtonEvent(d_, 1, False, CurrentTime);
      XSync(d_, False);
      if (WaitFor([&] { return !Viewable(box); }, 2000))
        return true;
    }
    return !Viewable(box);
  }
  // Closes a box the way a window manager's close button does.
  void Close(::Window box) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = box;
    e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    XSendEvent(d_, box, False, NoEventMask, &e);
    XSync(d_, False);
  }

 private:
  Display* d_;
};

// A second box opened while the first waits: each answers its own OK at once
// (the first is gone while the second stays up), each paints itself again
// when another window stops covering it, and the calls return innermost first.
TEST_F(MessageBoxX11Test, TwoBoxesEachAnswerTheirOwnOkAndRepaint) {
  HWND left = Make({40, 150, 620, 650}, 0xFF405060);
  HWND right = Make({660, 150, 1240, 650}, 0xFF506040);
  ShowAndWait(left);
  ShowAndWait(right);
  std::vector<std::string> returned;
  answer_ = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    if (message == WM_USER + 1) {
      PostMessageW(right, WM_USER + 2, 0, 0);
      MessageBoxW(left, L"The first of two.", L"Outer Duskmere", MB_OK);
      returned.push_back("outer");
      return true;
    }
    if (message == WM_USER + 2) {
      MessageBoxW(right, L"The second of two.", L"Inner Duskmere", MB_OK);
      returned.push_back("inner");
      return true;
    }
    return false;
  };
  struct Seen {
    bool found = false;
    bool drawn = false;
    bool repainted = false;
    bool outer_answered = false;
    bool inner_up_meanwhile = false;
    bool inner_answered = false;
  } seen;
  std::thread person([&] {
    User user;
    Display* d = user.display();
    ::Window outer = user.Find("Outer Duskmere");
    ::Window inner = user.Find("Inner Duskmere");
    if (outer && inner) {
      seen.found = true;
      seen.drawn = user.WaitFor([&] { return user.Drawn(outer) && user.Drawn(inner); }, 5000);
      // Another program's window covers the outer box for a moment.
      RECT r = user.Rect(outer);
      XSetWindowAttributes attrs{};
      attrs.override_redirect = True;
      attrs.background_pixel = WhitePixel(d, DefaultScreen(d));
      ::Window cover = XCreateWindow(d, DefaultRootWindow(d), r.left - 10, r.top - 10,
                                     r.right - r.left + 20, r.bottom - r.top + 20, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attrs);
      XMapRaised(d, cover);
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      XDestroyWindow(d, cover);
      XSync(d, False);
      seen.repainted = user.WaitFor([&] { return user.Drawn(outer); }, 5000);
      seen.outer_answered = user.ClickOk(outer);
      seen.inner_up_meanwhile = user.Viewable(inner);
      seen.inner_answered = user.ClickOk(inner);
    }
    // Whatever went wrong, no box is left waiting for an answer.
    for (::Window box : {outer, inner}) {
      if (box)
        user.Close(box);
    }
  });
  PostMessageW(left, WM_USER + 1, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return returned.size() == 2; }, 60000));
  person.join();
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.drawn);
  EXPECT_TRUE(seen.repainted) << "the outer box drew itself again once uncovered";
  EXPECT_TRUE(seen.outer_answered) << "the outer box took its own OK";
  EXPECT_TRUE(seen.inner_up_meanwhile);
  EXPECT_TRUE(seen.inner_answered);
  EXPECT_EQ(returned, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_TRUE(IsWindowEnabled(left));
  EXPECT_TRUE(IsWindowEnabled(right));
}

}  // namespace
}  // namespace platform
