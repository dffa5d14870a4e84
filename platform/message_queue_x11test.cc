// The queue with the X connection among its sources: posts from other threads
// wake a thread asleep on it, and X errors never end the program.
#include "platform/message_queue.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/x11/x11_test_support.h"

namespace platform {
namespace {

using x11test::X11Test;

class MessageQueueX11Test : public X11Test {};

TEST_F(MessageQueueX11Test, PostFromAnotherThreadWakesTheSleepingUiThread) {
  HWND hwnd = Make({100, 100, 200, 200}, 0xFF808080);
  ShowAndWait(hwnd);
  Pump();
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> waiting{false};
    std::thread poster([&] {
      while (!waiting.load())
        std::this_thread::yield();
      PostMessageW(hwnd, WM_USER + 7, round, 0);
    });
    waiting.store(true);
    MSG msg{};
    // Blocks on the X connection and the queue's wake-up; only the post ends it.
    BOOL got = GetMessageW(&msg, hwnd, WM_USER + 7, WM_USER + 7);
    poster.join();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(round));
  }
  // X events keep flowing after the waits.
  std::vector<uint32_t> px(100 * 100, 0xFF112233);
  PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(px.data()), 100, 100, 400, nullptr, 255);
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 50, 50) == 0x112233u; }));
}

// The id goes to another client (an embedded page's process), which asks the
// server about it at once: the window must be there by then, though making a
// window waits on no reply.
TEST_F(MessageQueueX11Test, AWindowIdHandedToAnotherClientNamesAWindowTheServerHas) {
  for (int i = 0; i < 40; ++i) {
    HWND hwnd = Make({10 + i, 10, 110 + i, 90}, 0xFF808080, i % 2 ? WS_EX_LAYERED : 0);
    const uint64_t id = GetNativeWindowId(hwnd);
    XWindowAttributes attrs;
    ASSERT_NE(XGetWindowAttributes(display(), static_cast<::Window>(id), &attrs), 0) << i;
    EXPECT_EQ(attrs.width, 100);
  }
}

TEST_F(MessageQueueX11Test, ForeignWindowCallsAndXErrorsDoNotAbort) {
  HWND host = Make({100, 100, 400, 300}, 0xFF808080);
  ShowAndWait(host);
  ::Window root = DefaultRootWindow(display());
  ::Window foreign = XCreateSimpleWindow(display(), root, 0, 0, 50, 40, 0, 0, 0xFF0000);
  XSync(display(), False);

  ASSERT_TRUE(SetForeignParent(foreign, host, 10, 20));
  ASSERT_TRUE(SetForeignWindowPos(foreign, 30, 40, 120, 80, SWP_SHOWWINDOW));
  EXPECT_TRUE(WaitFor([&] {
    XWindowAttributes attrs;
    return XGetWindowAttributes(display(), foreign, &attrs) && attrs.x == 30 && attrs.y == 40 &&
           attrs.width == 120 && attrs.height == 80 && attrs.map_state == IsViewable;
  }));
  EXPECT_TRUE(WaitFor([&] { return ScreenPixel(100 + 35, 100 + 45) == 0xFF0000u; }));
  EXPECT_TRUE(ShowForeignWindow(foreign, SW_HIDE));
  EXPECT_TRUE(WaitFor([&] {
    XWindowAttributes attrs;
    return XGetWindowAttributes(display(), foreign, &attrs) && attrs.map_state == IsUnmapped;
  }));

  // Its client goes away: every call on the stale id fails cleanly (the server
  // answers them with errors, which must not end the program).
  XDestroyWindow(display(), foreign);
  XSync(display(), False);
  EXPECT_FALSE(SetForeignWindowPos(foreign, 0, 0, 10, 10, 0));
  EXPECT_FALSE(ShowForeignWindow(foreign, SW_SHOW));
  EXPECT_FALSE(SetForeignParent(foreign, host, 0, 0));
  EXPECT_FALSE(SetForeignWindowPos(0, 0, 0, 10, 10, 0));
  // Not a window at all.
  Pixmap pixmap = XCreatePixmap(display(), root, 4, 4, DefaultDepth(display(), 0));
  XSync(display(), False);
  EXPECT_FALSE(ShowForeignWindow(pixmap, SW_SHOW));
  XFreePixmap(display(), pixmap);

  // A child that went away with its parent, behind our back.
  ::Window doomed_parent = XCreateSimpleWindow(display(), root, 0, 0, 10, 10, 0, 0, 0);
  ::Window doomed = XCreateSimpleWindow(display(), doomed_parent, 0, 0, 5, 5, 0, 0, 0);
  XSync(display(), False);
  EXPECT_TRUE(SetForeignWindowPos(doomed, 1, 1, 4, 4, 0));
  XDestroyWindow(display(), doomed_parent);
  XSync(display(), False);
  EXPECT_FALSE(SetForeignWindowPos(doomed, 1, 1, 4, 4, 0));

  // The connection still works.
  SetWindowPos(host, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(WaitFor([&] { return ServerRect(host) == (RECT{150, 120, 450, 320}); }));
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(host, 5, 5) == 0x808080u; }));
}

}  // namespace
}  // namespace platform
