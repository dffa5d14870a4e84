// What a window shows after the program has painted: every exposure ends with
// the right pixels without the program painting again, and presents go through
// shared memory under a window manager too.
#include "platform/window.h"

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_test_support.h"

namespace platform {
namespace {

using x11test::X11Test;

class PresentX11Test : public X11Test {
 protected:
  // The program paints once, before the window is even shown, and never again.
  HWND PaintedOnce(RECT r, uint32_t colour) {
    HWND hwnd = Make(r, colour);
    RECT rc;
    GetClientRect(hwnd, &rc);
    std::vector<uint32_t> pixels(static_cast<size_t>(rc.right) * rc.bottom, colour);
    EXPECT_TRUE(PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(pixels.data()), rc.right,
                               rc.bottom, rc.right * 4, nullptr, 255));
    return hwnd;
  }

  void IgnorePaints(HWND ignoring) {
    answer_ = [ignoring](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
      if (message != WM_PAINT || hwnd != ignoring)
        return false;
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return true;
    };
  }

  // The window's own pixels and the screen's agree with `colour`, and stay so.
  void ExpectShown(HWND hwnd, POINT client, uint32_t colour, const char* when) {
    POINT screen = client;
    ClientToScreen(hwnd, &screen);
    EXPECT_TRUE(WaitFor([&] {
      return WindowPixel(hwnd, client.x, client.y) == colour && ScreenPixel(screen.x, screen.y) == colour;
    })) << when << ": " << std::hex << WindowPixel(hwnd, client.x, client.y) << " "
        << ScreenPixel(screen.x, screen.y);
    // A compositor may take its time to redirect the window and expose it anew.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(WindowPixel(hwnd, client.x, client.y), colour) << when << " (later)";
    EXPECT_EQ(ScreenPixel(screen.x, screen.y), colour) << when << " (later)";
  }
};

TEST_F(PresentX11Test, ExposuresEndWithTheLastFrameWithoutThePrograms) {
  HWND hwnd = PaintedOnce({100, 100, 400, 300}, 0x2080C0);
  IgnorePaints(hwnd);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ASSERT_TRUE(WaitFor([&] { return Viewable(hwnd); }));
  ExpectShown(hwnd, {150, 100}, 0x2080C0, "after start");

  ShowWindow(hwnd, SW_HIDE);
  ASSERT_TRUE(WaitFor([&] { return !Viewable(hwnd); }));
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ASSERT_TRUE(WaitFor([&] { return Viewable(hwnd); }));
  ExpectShown(hwnd, {150, 100}, 0x2080C0, "after unmap and map");

  // A window above moves away.
  HWND above = Make({120, 120, 380, 280}, 0xFFC0C0C0);
  ShowAndWait(above);
  SetWindowPos(above, nullptr, 700, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExpectShown(hwnd, {150, 100}, 0x2080C0, "after the window above moved");
}

TEST_F(PresentX11Test, SharedMemorySurvivesAnUnrelatedErrorDuringItsCheck) {
  x11::UseSharedMemoryForTesting(true);
  int before = x11::SharedMemoryPresentsForTesting();
  // An error of another request (a focus change on a window the manager has
  // not mapped yet) arrives while the first attach is checked.
  x11::FailNextAttachCheckForTesting();
  std::vector<HWND> windows;
  for (int i = 0; i < 5; ++i) {
    HWND hwnd = Make({50 + 60 * i, 50 + 40 * i, 250 + 60 * i, 200 + 40 * i}, 0xFF000000u | (0x203040u * (i + 1)));
    windows.push_back(hwnd);
    ShowAndWait(hwnd);
  }
  int presents = 0;
  for (HWND hwnd : windows) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    std::vector<uint32_t> pixels(static_cast<size_t>(rc.right) * rc.bottom, 0xFF102030);
    ASSERT_TRUE(PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(pixels.data()), rc.right,
                               rc.bottom, rc.right * 4, nullptr, 255));
    ++presents;
    EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 5, 5) == 0x102030u; }));
  }
  // Every present of every window (the painting ones included) went through it.
  EXPECT_GE(x11::SharedMemoryPresentsForTesting() - before, presents + 5);
}

// A surface in the port's memory is read by the server where it lies: what
// is painted into it after a present shows once presented again, and a
// fade's scaled copy gives way to it afterwards.
TEST_F(PresentX11Test, SurfaceMemoryIsPresentedAsItStands) {
  x11::UseSharedMemoryForTesting(true);
  HWND hwnd = Make({100, 100, 300, 250}, 0xFF2080C0, WS_EX_LAYERED);
  IgnorePaints(hwnd);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ASSERT_TRUE(WaitFor([&] { return Viewable(hwnd); }));
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = rc.right, h = rc.bottom;
  uint8_t* memory = AllocateSurfaceMemory(hwnd, w, h);
  ASSERT_NE(memory, nullptr);
  auto* pixels = reinterpret_cast<uint32_t*>(memory);
  EXPECT_EQ(pixels[0] | pixels[w * h - 1], 0u);
  auto paint = [&](uint32_t colour) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    std::fill(pixels, pixels + w * h, colour);
    EndPaint(hwnd, &ps);
  };
  auto present = [&](uint8_t alpha) {
    return PresentSurface(hwnd, memory, w, h, w * 4, nullptr, alpha) != 0;
  };
  auto shows = [&](uint32_t colour) {
    return WaitFor([&] { return WindowPixel(hwnd, 5, 5) == colour; }, 3000);
  };
  const int before = x11::SurfaceMemoryPresentsForTesting();
  paint(0xFF2080C0);
  ASSERT_TRUE(present(255));
  EXPECT_TRUE(shows(0xFF2080C0)) << std::hex << WindowPixel(hwnd, 5, 5);
  EXPECT_EQ(x11::SurfaceMemoryPresentsForTesting() - before, 1);
  // Painted over straight after the present.
  paint(0xFF406020);
  ASSERT_TRUE(present(255));
  EXPECT_TRUE(shows(0xFF406020)) << std::hex << WindowPixel(hwnd, 5, 5);
  // Half faded, and back. A compositor applies the alpha as the window's
  // opacity, sent without pixels; without one a scaled copy is presented.
  auto opacity = [&](uint32_t value) { return WaitFor([&] { return Opacity(hwnd) == value; }, 3000); };
  ASSERT_TRUE(present(128));
  if (HasCompositor()) {
    EXPECT_TRUE(opacity(0x80808080u)) << std::hex << Opacity(hwnd);
    EXPECT_EQ(WindowPixel(hwnd, 5, 5), 0xFF406020u);
    const int sent = x11::SurfaceMemoryPresentsForTesting();
    EXPECT_TRUE(SetLayeredAlpha(hwnd, 0));
    EXPECT_TRUE(opacity(0u)) << std::hex << Opacity(hwnd);
    EXPECT_TRUE(SetLayeredAlpha(hwnd, 255));
    EXPECT_TRUE(opacity(0xFFFFFFFFu)) << std::hex << Opacity(hwnd);
    EXPECT_EQ(x11::SurfaceMemoryPresentsForTesting(), sent);
    ASSERT_TRUE(present(0));
    EXPECT_TRUE(opacity(0u)) << std::hex << Opacity(hwnd);
  } else {
    EXPECT_TRUE(shows(0x80203010)) << std::hex << WindowPixel(hwnd, 5, 5);
    EXPECT_FALSE(SetLayeredAlpha(hwnd, 64));  // The caller presents the frame again.
    EXPECT_EQ(Opacity(hwnd), 0xFFFFFFFFu);
  }
  const int direct = x11::SurfaceMemoryPresentsForTesting();
  ASSERT_TRUE(present(255));
  EXPECT_TRUE(shows(0xFF406020)) << std::hex << WindowPixel(hwnd, 5, 5);
  EXPECT_TRUE(opacity(0xFFFFFFFFu)) << std::hex << Opacity(hwnd);
  EXPECT_EQ(x11::SurfaceMemoryPresentsForTesting() - direct, 1);
  // The memory may outlive its window. Freed, its segment stays a moment for
  // the next surface, unless handed back at once.
  DestroyWindow(hwnd);
  const int attached = x11::AttachedSegmentsForTesting();
  FreeSurfaceMemory(memory);
  EXPECT_EQ(x11::AttachedSegmentsForTesting(), attached);
  TrimSurfaceMemory();
  EXPECT_EQ(x11::AttachedSegmentsForTesting(), attached - 1);
}

// A toolkit started later in the process (the browser's) installs its own
// error handler over ours.
std::vector<Display*> g_foreign_saw;
int ForeignHandler(Display* display, XErrorEvent*) {
  g_foreign_saw.push_back(display);
  return 0;
}

TEST_F(PresentX11Test, ErrorTrapSurvivesAForeignErrorHandler) {
  Display* ours = display();
  Display* theirs = XOpenDisplay(nullptr);
  ASSERT_NE(theirs, nullptr);
  ::Window unmapped = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 1, 1, 0, 0, 0);
  ::Window unmapped2 = XCreateSimpleWindow(theirs, DefaultRootWindow(theirs), 0, 0, 1, 1, 0, 0, 0);
  XSync(ours, False);
  XSync(theirs, False);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    g_foreign_saw.clear();
    XSetErrorHandler(ForeignHandler);
    unsigned long serial = x11::ArmErrorTrap(ours);
    x11::IssueFailingRequest(ours, unmapped);
    XSync(ours, False);
    EXPECT_TRUE(x11::RequestFailed(ours, serial));
    // The next request did not fail.
    serial = x11::ArmErrorTrap(ours);
    XNoOp(ours);
    XSync(ours, False);
    EXPECT_FALSE(x11::RequestFailed(ours, serial));
    // Errors of a connection that is not ours still reach the handler we displaced.
    x11::IssueFailingRequest(theirs, unmapped2);
    XSync(theirs, False);
    EXPECT_EQ(g_foreign_saw, std::vector<Display*>{theirs});
  }
  XDestroyWindow(ours, unmapped);
  XSync(ours, False);
  XCloseDisplay(theirs);
}

}  // namespace
}  // namespace platform
