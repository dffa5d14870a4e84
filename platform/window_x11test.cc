// Windows on a real X server: what they present, where they are, how they stack.
#include "platform/window.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/region.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_test_support.h"

// After everything else: X11's macros clash with names above.
#include <X11/extensions/shape.h>

namespace platform {
namespace {

using x11test::DarkPixels;
using x11test::Grab;
using x11test::X11Test;

class WindowX11Test : public X11Test {};

// A viewable window whose top-left corner on the screen is `at`, at any depth
// below the root (window managers reparent).
::Window FindWindowAt(Display* display, ::Window parent, POINT at, int depth = 0) {
  ::Window r, p, *children = nullptr;
  unsigned n;
  if (depth > 3 || !XQueryTree(display, parent, &r, &p, &children, &n))
    return 0;
  ::Window found = 0;
  for (unsigned i = n; i-- > 0 && !found;) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display, children[i], &attrs) || attrs.map_state != IsViewable)
      continue;
    int x, y;
    ::Window child;
    XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &x, &y, &child);
    if (x == at.x && y == at.y && attrs.width > 8 && attrs.height > 8)
      found = children[i];
    else
      found = FindWindowAt(display, children[i], at, depth + 1);
  }
  if (children)
    XFree(children);
  return found;
}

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
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(130, 110) == 0x3366CCu; }));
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
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(150, 120) == 0x0000FFu; }))
      << "outside the layered window";

  // Fully transparent parts show what is below, compositor or not (without
  // one they are cut out of the window).
  std::vector<uint32_t> half(150 * 100, 0);
  for (int y = 0; y < 100; ++y) {
    for (int x = 75; x < 150; ++x)
      half[static_cast<size_t>(y) * 150 + x] = 0xFF00FF00;
  }
  answer_ = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (hwnd != layered || message != WM_PAINT)
      return false;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    PresentSurface(hwnd, reinterpret_cast<const uint8_t*>(half.data()), 150, 100, 150 * 4,
                   nullptr, 255);
    EndPaint(hwnd, &ps);
    *result = 0;
    return true;
  };
  InvalidateRect(layered, nullptr, 0);
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(220, 200) == 0x0000FFu; }))
      << std::hex << ScreenPixel(220, 200);
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(300, 200) == 0x00FF00u; }))
      << std::hex << ScreenPixel(300, 200);
  if (!HasCompositor()) {
    // Cut out, they let clicks through as well.
    ClickAt(220, 200);
    EXPECT_TRUE(WaitFor([&] { return Got(below, WM_LBUTTONUP); }));
    EXPECT_FALSE(Got(layered, WM_LBUTTONDOWN));
  }
  // Presenting the same picture again changes nothing (and does not loop on
  // the exposures that reshaping causes).
  int paints = static_cast<int>(Of(layered, WM_PAINT).size());
  InvalidateRect(layered, nullptr, 0);
  WaitFor([] { return false; }, 300);
  EXPECT_LE(static_cast<int>(Of(layered, WM_PAINT).size()), paints + 2);

  answer_ = nullptr;
  // The constant alpha applies to the whole surface: as the compositor's
  // opacity where one runs, else by scaling the pixels.
  std::vector<uint32_t> opaque(150 * 100, 0xFFFF0000);
  ASSERT_TRUE(PresentSurface(layered, reinterpret_cast<const uint8_t*>(opaque.data()), 150, 100,
                             150 * 4, nullptr, 128));
  const uint32_t shown = HasCompositor() ? 0xFFFF0000 : 0x80800000;
  EXPECT_TRUE(WaitFor([&] { return Near(WindowPixel(layered, 5, 5), shown, 1); }))
      << std::hex << WindowPixel(layered, 5, 5);
  EXPECT_EQ(Opacity(layered), HasCompositor() ? 0x80808080u : 0xFFFFFFFFu);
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
  RECT r;
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(hwnd, &r);
    return ServerRect(hwnd) == info.rcWork && r == info.rcWork;
  }));
  auto sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
  EXPECT_EQ(x11test::LowWord(sizes.back().lparam), info.rcWork.right - info.rcWork.left);

  log_.clear();
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(hwnd));
  // A window manager may first answer with the maximised geometry still.
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(hwnd, &r);
    return ServerRect(hwnd) == (RECT{150, 120, 450, 320}) && r == (RECT{150, 120, 450, 320});
  }));
  sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_RESTORED);
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(hwnd, 299, 199) == 0x446688u; }))
      << "repainted at its restored size";

  // Minimise takes it off the screen; restore brings it back where it was.
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(WaitFor([&] { return !Viewable(hwnd); }));
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(200, 200) != 0x446688u; }));
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_TRUE(WaitFor([&] { return Viewable(hwnd); }));
  EXPECT_TRUE(WaitFor([&] { return ServerRect(hwnd) == (RECT{150, 120, 450, 320}); }));
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(200, 200) == 0x446688u; }));
  EXPECT_FALSE(IsIconic(hwnd)) << "the window manager's answer agrees";

  if (!HasWindowManager())
    return;
  // The window manager maximises it by itself (a pager, a keyboard shortcut).
  auto state = [&](bool add) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    e.xclient.window = Xid(hwnd);
    e.xclient.message_type = XInternAtom(display(), "_NET_WM_STATE", False);
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(display(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(display(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2;
    XSendEvent(display(), DefaultRootWindow(display()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display(), False);
  };
  log_.clear();
  state(true);
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(hwnd, &r);
    return IsZoomed(hwnd) && r == info.rcWork;
  }));
  sizes = Of(hwnd, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wparam, SIZE_MAXIMIZED);
  state(false);
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(hwnd, &r);
    return !IsZoomed(hwnd) && r == (RECT{150, 120, 450, 320});
  }));
}

TEST_F(WindowX11Test, WindowRegionCutsCornersForPixelsAndClicks) {
  HWND below = Make({100, 100, 500, 400}, 0xFF0000FF);
  ShowAndWait(below);
  HWND shaped = Make({200, 150, 400, 300}, 0xFFFFAA00);
  ShowAndWait(shaped);
  ASSERT_EQ(SetWindowRgn(shaped, CreateRoundRectRgn(0, 0, 201, 151, 40, 40), 1), 1);
  // The server's shape of the window and of its frame under a window manager:
  // what a compositor draws from and where clicks land.
  auto shaped_at = [&](int root_x, int root_y) {
    for (::Window w : {Xid(shaped), TopLevel(Xid(shaped))}) {
      int x, y;
      ::Window child;
      XTranslateCoordinates(display(), DefaultRootWindow(display()), w, root_x, root_y, &x, &y,
                            &child);
      int count = 0, ordering = 0;
      XRectangle* rects = XShapeGetRectangles(display(), w, ShapeBounding, &count, &ordering);
      bool inside = false;
      for (int i = 0; i < count; ++i) {
        inside |= x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                  y < rects[i].y + rects[i].height;
      }
      if (rects)
        XFree(rects);
      if (!inside)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitFor([&] { return !shaped_at(201, 151) && !shaped_at(398, 298); }));
  EXPECT_TRUE(shaped_at(300, 151));
  EXPECT_TRUE(shaped_at(300, 225));
  if (!HasCompositor()) {
    // xcompmgr may leave a reshaped window's old corners on the screen until
    // something else repaints there, so the screen is checked bare only.
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(201, 151) == 0x0000FFu; })) << "corner cut";
    EXPECT_TRUE(WaitFor([] { return ScreenPixel(398, 298) == 0x0000FFu; }));
  }
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(300, 151) == 0xFFAA00u; })) << "edge kept";
  // A window manager that takes the first click on an inactive window for
  // itself may now and then not pass it on: the click is tried again, but
  // never lands on the shaped window.
  bool clicked = false;
  for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
    ClickAt(201, 151);
    clicked = WaitFor([&] { return Got(below, WM_LBUTTONUP); }, 3000);
  }
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(Got(shaped, WM_LBUTTONDOWN));
  // The click activated the window below and brought it up.
  EXPECT_TRUE(WaitFor([&] { return StackIndex(below) > StackIndex(shaped); }));
  SetWindowPos(shaped, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(WaitFor([&] { return StackIndex(shaped) > StackIndex(below); }));
  ClickAt(300, 200);
  EXPECT_TRUE(WaitFor([&] { return Got(shaped, WM_LBUTTONUP); }));
  // Back to the whole rectangle.
  ASSERT_EQ(SetWindowRgn(shaped, nullptr, 1), 1);
  EXPECT_TRUE(WaitFor([&] { return shaped_at(201, 151); }));
  EXPECT_TRUE(WaitFor([] { return ScreenPixel(201, 151) == 0xFFAA00u; }));
}

TEST_F(WindowX11Test, OwnedWindowStaysAboveItsOwner) {
  HWND owner = Make({100, 100, 400, 300}, 0xFF203040);
  HWND owned = Make({300, 200, 500, 400}, 0xFFE0C000, WS_EX_TOOLWINDOW, owner);
  ShowAndWait(owner);
  ShowAndWait(owned, SW_SHOWNOACTIVATE);
  // Shown without activation, at first and again: the owner keeps the
  // activation, here and on the server.
  for (int round = 0; round < 2; ++round) {
    if (round) {
      ShowWindow(owned, SW_HIDE);
      ASSERT_TRUE(WaitFor([&] { return !Viewable(owned); }));
      SetWindowPos(owned, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      ASSERT_TRUE(WaitFor([&] { return Viewable(owned); }));
    }
    EXPECT_TRUE(WaitFor([&] {
      ::Window focus;
      int revert;
      XGetInputFocus(display(), &focus, &revert);
      return focus == Xid(owner);
    }));
    EXPECT_EQ(GetActiveWindow(), owner);
  }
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

// Shown "below" a window, a window lands below it, not on top as showing
// alone would put it, and stays there: one the window manager stacks as well
// as a click-through one that stays out of its hands (a shadow). Where we
// stack it ourselves it lands right below; a window manager may put its own
// lower still (some lower it to the bottom, whatever the sibling).
TEST_F(WindowX11Test, ShownBelowAWindowLandsBelowIt) {
  HWND bottom = Make({60, 60, 560, 460}, 0xFF00FF00);
  ShowAndWait(bottom);
  HWND top = Make({100, 100, 400, 300}, 0xFF203040);
  ShowAndWait(top);
  for (DWORD ex_style : {DWORD{0}, DWORD{WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW}}) {
    SCOPED_TRACE(ex_style);
    const bool ours = ex_style || !HasWindowManager();
    HWND below = Make({80, 80, 420, 320}, 0xFFE0C000, ex_style);
    SetWindowPos(below, top, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    auto in_place = [&] {
      bool right_below = StackIndex(bottom) < StackIndex(below) &&
                         ScreenPixel(85, 85) == 0xE0C000u;
      return Viewable(below) && StackIndex(below) < StackIndex(top) &&
             ScreenPixel(150, 150) == 0x203040u && (right_below || !ours);
    };
    EXPECT_TRUE(WaitFor(in_place)) << StackIndex(bottom) << " " << StackIndex(below) << " "
                                   << StackIndex(top) << std::hex << " " << ScreenPixel(150, 150);
    // Nothing raises it afterwards (a window manager done placing it).
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(in_place()) << StackIndex(bottom) << " " << StackIndex(below) << " "
                            << StackIndex(top);
    EXPECT_EQ(GetActiveWindow(), top);
    DestroyWindow(below);
    ASSERT_TRUE(WaitFor([] { return ScreenPixel(85, 85) == 0x00FF00u; }));
  }
}

TEST_F(WindowX11Test, TitleReachesBothNameProperties) {
  HWND hwnd = Make({100, 100, 200, 200}, 0xFF808080);
  const wchar_t* kTitles[] = {L"Duskmere", L"\u6e38\u620f Duskmere \u00e9t\u00e9", L""};
  const char* kUtf8[] = {"Duskmere", "\xe6\xb8\xb8\xe6\x88\x8f Duskmere \xc3\xa9t\xc3\xa9", ""};
  for (size_t i = 0; i < std::size(kTitles); ++i) {
    ASSERT_TRUE(SetWindowTextW(hwnd, kTitles[i]));
    EXPECT_TRUE(WaitFor([&] {
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      std::string name;
      if (XGetWindowProperty(display(), Xid(hwnd), XInternAtom(display(), "_NET_WM_NAME", False),
                             0, 1024, False, AnyPropertyType, &type, &format, &n, &after,
                             &data) == Success &&
          data) {
        name.assign(reinterpret_cast<char*>(data), n);
      }
      if (data)
        XFree(data);
      return name == kUtf8[i];
    })) << i;
    // The legacy name decodes to the same text.
    XTextProperty property{};
    ASSERT_TRUE(XGetWMName(display(), Xid(hwnd), &property));
    char** list = nullptr;
    int count = 0;
    ASSERT_GE(Xutf8TextPropertyToTextList(display(), &property, &list, &count), Success);
    std::string legacy = count > 0 ? list[0] : "";
    EXPECT_EQ(legacy, kUtf8[i]) << i;
    if (list)
      XFreeStringList(list);
    XFree(property.value);
  }
}

TEST_F(WindowX11Test, TooltipShowsTextOfAnyScript) {
  HWND hwnd = Make({100, 100, 400, 300}, 0xFFFFFFFF);
  ShowAndWait(hwnd);
  // Text that core X fonts would all draw as the same question marks.
  const wchar_t* kTexts[] = {L"\u62d6\u52a8\u6807\u9898\u680f", L"\u7f29\u653e\u7a97\u53e3\u8fb9\u6846",
                             L"?????"};
  std::vector<std::vector<uint32_t>> pictures;
  for (const wchar_t* text : kTexts) {
    ShowTooltip(hwnd, text, POINT{150, 150}, 300);
    ::Window tip = 0;
    ASSERT_TRUE(WaitFor([&] { return (tip = FindWindowAt(display(), DefaultRootWindow(display()),
                                                         POINT{150, 150})) != 0; }));
    std::vector<uint32_t> picture;
    EXPECT_TRUE(WaitFor([&] {
      picture = Grab(display(), tip);
      return DarkPixels(picture) > 20;
    })) << "no text drawn";
    pictures.push_back(picture);
    HideTooltip(hwnd);
    EXPECT_TRUE(WaitFor([&] {
      return FindWindowAt(display(), DefaultRootWindow(display()), POINT{150, 150}) == 0;
    }));
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[0], pictures[2]);

  // Kept on the screen near its right edge.
  ShowTooltip(hwnd, L"\u63d0\u793a", POINT{1275, 400}, 0);
  EXPECT_TRUE(WaitFor([&] {
    for (int x = 1200; x < 1275; ++x) {
      ::Window tip = FindWindowAt(display(), DefaultRootWindow(display()), POINT{x, 400});
      if (tip) {
        XWindowAttributes attrs;
        XGetWindowAttributes(display(), tip, &attrs);
        return x + attrs.width <= 1280;
      }
    }
    return false;
  }));
  HideTooltip(hwnd);
}

}  // namespace
}  // namespace platform
