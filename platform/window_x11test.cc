// Windows on a real X server: what they present, where they are, how they stack.
#include "platform/window.h"

#include <cstdlib>
#include <vector>

#include "gtest/gtest.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_test_support.h"

namespace platform {
namespace {

using x11test::X11Test;

class WindowX11Test : public X11Test {};

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tolerance)
      return false;
  }
  return true;
}

TEST_F(WindowX11Test, PlainWindowPresentsItsSurfaceAndDirtyRectangles) {
  // Both ways of putting pixels on the server: shared memory and the plain request.
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "plain requests");
    x11::UseSharedMemoryForTesting(shared);
    HWND hwnd = Make({120, 100, 320, 250}, 0xFF3366CC);
    ShowAndWait(hwnd);
    EXPECT_EQ(ScreenPixel(130, 110), 0x3366CCu);
    // A dirty rectangle copies only its part of a new surface.
    std::vector<uint32_t> green(200 * 150, 0xFF00AA00);
    RECT dirty{10, 20, 30, 40};
    ASSERT_TRUE(PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(green.data()), 200, 150,
                               200 * 4, &dirty, 255));
    EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 15, 25) == 0x00AA00u; }));
    EXPECT_EQ(WindowPixel(hwnd, 29, 39), 0x00AA00u);
    EXPECT_EQ(WindowPixel(hwnd, 30, 40), 0x3366CCu);
    EXPECT_EQ(WindowPixel(hwnd, 5, 5), 0x3366CCu);
    // A surface of the wrong size is refused, the window keeps its pixels.
    EXPECT_FALSE(PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(green.data()), 100, 150,
                                100 * 4, nullptr, 255));
    DestroyWindow(hwnd);
  }
  x11::UseSharedMemoryForTesting(true);
}

TEST_F(WindowX11Test, LayeredWindowKeepsPerPixelAlphaAndBlendsUnderACompositor) {
  HWND below = Make({100, 100, 400, 300}, 0xFF0000FF);
  ShowAndWait(below);
  // Half-transparent red, premultiplied.
  HWND layered = Make({200, 150, 350, 250}, 0x80800000, WS_EX_LAYERED);
  ShowAndWait(layered);
  EXPECT_EQ(WindowPixel(layered, 10, 10), 0x80800000u) << "the window keeps its alpha";
  if (HasCompositor()) {
    // Red over blue at half coverage.
    EXPECT_TRUE(WaitFor([] { return Near(ScreenPixel(250, 200), 0x80007F, 3); }))
        << std::hex << ScreenPixel(250, 200);
  } else {
    // Nothing blends without a compositor: the screen shows the colour as over black.
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(250, 200) == 0x800000u; }))
        << std::hex << ScreenPixel(250, 200);
  }
  EXPECT_EQ(ScreenPixel(150, 120), 0x0000FFu) << "outside the layered window";

  // The constant alpha scales the whole surface.
  std::vector<uint32_t> opaque(150 * 100, 0xFFFF0000);
  ASSERT_TRUE(PresentSurface(layered, reinterpret_cast<const uint8_t*>(opaque.data()), 150, 100,
                             150 * 4, nullptr, 128));
  EXPECT_TRUE(WaitFor([&] { return Near(WindowPixel(layered, 5, 5), 0x80800000, 1); }))
      << std::hex << WindowPixel(layered, 5, 5);
}

TEST_F(WindowX11Test, SetWindowPosMovesAndResizesOnTheServer) {
  HWND hwnd = Make({100, 100, 300, 200}, 0xFF808080);
  ShowAndWait(hwnd);
  const struct {
    RECT to;
    UINT flags;
    RECT expected;
  } kCases[] = {
      {{250, 180, 0, 0}, SWP_NOSIZE, {250, 180, 450, 280}},
      {{0, 0, 320, 240}, SWP_NOMOVE, {250, 180, 570, 420}},
      {{40, 60, 140, 100}, 0, {40, 60, 180, 160}},
  };
  for (const auto& c : kCases) {
    SetWindowPos(hwnd, nullptr, c.to.left, c.to.top, c.to.right, c.to.bottom,
                 c.flags | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT ours;
    GetWindowRect(hwnd, &ours);
    EXPECT_EQ(ours, c.expected);
    EXPECT_TRUE(WaitFor([&] { return ServerRect(hwnd) == c.expected; }))
        << ServerRect(hwnd).left << "," << ServerRect(hwnd).top << " "
        << ServerRect(hwnd).right << "," << ServerRect(hwnd).bottom;
    // The window manager's answer must not move it elsewhere afterwards.
    GetWindowRect(hwnd, &ours);
    EXPECT_EQ(ours, c.expected);
  }
}

TEST_F(WindowX11Test, MaximiseFillsTheWorkAreaAndRestoreReturns) {
  HWND hwnd = Make({150, 120, 450, 320}, 0xFF446688);
  ShowAndWait(hwnd);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1280, 800}));

  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_TRUE(WaitFor([&] { return ServerRect(hwnd) == info.rcWork; }));
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, info.rcWork);
  auto sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
  EXPECT_EQ(x11test::LowWord(sizes.back().lparam), info.rcWork.right - info.rcWork.left);

  log_.clear();
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_TRUE(WaitFor([&] { return ServerRect(hwnd) == (RECT{150, 120, 450, 320}); }));
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{150, 120, 450, 320}));
  sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_RESTORED);
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 299, 199) == 0x446688u; }))
      << "repainted at its restored size";
}

TEST_F(WindowX11Test, OwnedWindowStaysAboveItsOwner) {
  HWND owner = Make({100, 100, 400, 300}, 0xFF203040);
  HWND owned = Make({300, 200, 500, 400}, 0xFFE0C000, WS_EX_TOOLWINDOW, owner);
  ShowAndWait(owner);
  ShowAndWait(owned, SW_SHOWNOACTIVATE);
  HWND other = Make({50, 50, 600, 500}, 0xFF00FF00);
  ShowAndWait(other);
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(350, 250) == 0x00FF00u; }));

  // Each way of bringing the owner forward brings the owned window along, above it.
  const std::function<void()> kRaises[] = {
      [&] { SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
      [&] { SetForegroundWindow(owner); },
      [&] {
        ShowWindow(owner, SW_HIDE);
        ShowWindow(owner, SW_SHOWNORMAL);
      },
  };
  for (size_t i = 0; i < std::size(kRaises); ++i) {
    SCOPED_TRACE(i);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(WaitFor([&] { return StackIndex(other) > StackIndex(owned); }));
    kRaises[i]();
    EXPECT_TRUE(WaitFor([&] {
      return StackIndex(owner) > StackIndex(other) && StackIndex(owned) > StackIndex(owner);
    })) << StackIndex(other) << " " << StackIndex(owner) << " " << StackIndex(owned);
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(350, 250) == 0xE0C000u; }))
        << std::hex << ScreenPixel(350, 250);
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(150, 150) == 0x203040u; }));
  }
}

}  // namespace
}  // namespace platform
