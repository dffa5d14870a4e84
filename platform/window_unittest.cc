/*
 * Exercises the headless window layer end to end. Each test creates windows through the WindowTest
 * fixture, injects mouse, keyboard, input-method, monitor and activation changes through headless,
 * pumps the queue, and then checks API results together with the fixture's message log. Messages
 * filters that log to one window and a list of message ids, in arrival order, and Last gives the
 * most recent logged message of an id or null. A test's `answer` lambda sees each message first:
 * returning true with *result set handles it, and returning false lets default processing go on.
 * The monitor layout is shared between tests, so any test that changes it puts back the single
 * 1280x800 monitor before it ends.
 */
#include "platform/window.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/window_test_support.h"

namespace platform {
namespace {

using headless::MouseButton;
using windowtest::WindowTest;

// Reads the low word of an LPARAM as a signed 16-bit value, so packed coordinates left of or above
// an origin come out negative: a low word of 0xFF9C gives -100 rather than 65436.
int X(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
// Reads the high word, sign-extended the same way; the mask keeps any higher bits of the LPARAM
// out of the result.
int Y(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

TEST_F(WindowTest, GeometryCallsReportMoveAndSize) {
  HWND hwnd = Make({10, 20, 110, 220});
  RECT r;
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r, (RECT{10, 20, 110, 220}));
  // The client rectangle has the window's full 100x200 size at 0,0, so these windows have no frame
  // and client and window origins coincide, which the ClientToScreen arithmetic below relies on.
  GetClientRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{0, 0, 100, 200}));
  log.clear();
  SetWindowPos(hwnd, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Only the position changes, so the filtered log holds no WM_SIZE.
  EXPECT_EQ(Messages(hwnd, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  log.clear();
  // Same position, new size: WM_SIZE carries the client width 300 in the low word and the height
  // 100 in the high word of lParam, and no WM_MOVE is sent.
  MoveWindow(hwnd, 50, 60, 300, 100, 1);
  ASSERT_TRUE(Last(WM_SIZE));
  EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_RESTORED);
  EXPECT_EQ(X(Last(WM_SIZE)->lParam), 300);
  EXPECT_EQ(Y(Last(WM_SIZE)->lParam), 100);
  EXPECT_FALSE(Last(WM_MOVE));
  POINT p{5, 6};
  // Client 5,6 plus the window origin 50,60 gives screen 55,66.
  ClientToScreen(hwnd, &p);
  EXPECT_EQ(p, (POINT{55, 66}));
  ScreenToClient(hwnd, &p);
  EXPECT_EQ(p, (POINT{5, 6}));
  // The procedure may change the position before it is applied.
  answer = [](HWND, UINT message, WPARAM, LPARAM lparam, LRESULT*) {
    if (message == WM_WINDOWPOSCHANGING)
      reinterpret_cast<WINDOWPOS*>(lparam)->cx = 77;
    return false;
  };
  SetWindowPos(hwnd, nullptr, 0, 0, 500, 500, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(hwnd, &r);
  // The procedure replaced the requested width 500 with 77, so right is 50+77=127, while the
  // height 500 stands and bottom is 60+500=560; SWP_NOMOVE kept the origin at 50,60.
  EXPECT_EQ(r, (RECT{50, 60, 127, 560}));
}

TEST_F(WindowTest, ShowHideAndShowWindowFlags) {
  HWND hwnd = Make({0, 0, 50, 50}, 0);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // ShowWindow returns the previous visibility: false here, true when hiding below.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNOACTIVATE));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetActiveWindow(), hwnd);
  ASSERT_TRUE(Last(WM_SHOWWINDOW));
  EXPECT_EQ(Last(WM_SHOWWINDOW)->wParam, 1u);
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_EQ(Last(WM_SHOWWINDOW)->wParam, 0u);
  // Unlike SW_SHOWNOACTIVATE, showing through SetWindowPos without SWP_NOACTIVATE activates the
  // window and gives it focus.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(GetFocus(), hwnd);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // Hiding also clears WS_VISIBLE in the stored style.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(WindowTest, MaximiseFillsTheWorkAreaAndRestoreGoesBack) {
  HWND hwnd = Make({100, 100, 400, 300});
  log.clear();
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(hwnd));
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{0, 0, 1280, 760}));  // The work area, not the screen.
  // Maximising queries WM_GETMINMAXINFO, whose answer the end of this test alters.
  EXPECT_TRUE(Last(WM_GETMINMAXINFO));
  EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_MAXIMIZED);
  EXPECT_EQ(X(Last(WM_SIZE)->lParam), 1280);

  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_MINIMIZED);
  // Restoring a window minimised from maximised maximises it again.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_MAXIMIZED);
  // The second restore leaves the maximised state and returns to the rectangle the window had
  // before maximising.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(hwnd));
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
  EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_RESTORED);

  // The procedure's WM_GETMINMAXINFO answer decides the maximised rectangle,
  // relative to the nearest monitor.
  headless::SetMonitors({{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760}, true},
                         {RECT{1280, 0, 2560, 1024}, RECT{1280, 30, 2560, 1024}, false}});
  answer = [](HWND, UINT message, WPARAM, LPARAM lparam, LRESULT*) {
    if (message == WM_GETMINMAXINFO)
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMaxSize.x -= 100;
    return false;
  };
  // 1500,200 lies inside the second monitor (x from 1280 to 2560), so that monitor is the nearest
  // one.
  MoveWindow(hwnd, 1500, 200, 300, 200, 1);
  ShowWindow(hwnd, SW_MAXIMIZE);
  GetWindowRect(hwnd, &r);
  // The maximised width is the second work area's 1280 less the procedure's 100, so 1180: left
  // 1280, right 2460, with top 30 and bottom 1024 taken from that work area.
  EXPECT_EQ(r, (RECT{1280, 30, 2460, 1024}));
  headless::SetMonitors({{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760}, true}});
}

TEST_F(WindowTest, MonitorsAndVirtualScreen) {
  headless::SetMonitors({{RECT{-1024, 0, 0, 768}, RECT{-1024, 0, 0, 740}, false},
                         {RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760}, true}});
  // The virtual screen is the bounding box of all monitors: left -1024, width 1024+1280=2304, and
  // height the taller monitor's 800.
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 800);
  // Lies wholly on the left, non-primary monitor, hence dwFlags 0 below.
  HWND hwnd = Make({-900, 10, -700, 100});
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcWork, (RECT{-1024, 0, 0, 740}));
  EXPECT_EQ(info.dwFlags, 0u);
  MoveWindow(hwnd, 5000, 5000, 10, 10, 1);  // Off every monitor.
  EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), nullptr);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  // The nearest monitor to 5000,5000 is the primary one at 0..1280, not the left one.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1280, 800}));
  headless::SetMonitors({{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760}, true}});
}

TEST_F(WindowTest, CaptureKeepsButtonUpOnThePressedWindow) {
  HWND a = Make({0, 0, 100, 100});
  HWND b = Make({200, 0, 300, 100});
  // The procedure captures the mouse on button down and releases it on button up.
  answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
    if (message == WM_LBUTTONDOWN)
      SetCapture(hwnd);
    if (message == WM_LBUTTONUP)
      ReleaseCapture();
    return false;
  };
  // The last argument is the message time.
  headless::PressButton(MouseButton::kLeft, true, {50, 50}, 1000);
  Pump();
  EXPECT_EQ(GetCapture(), a);
  // The pointer now lies over b, yet while a holds capture, b receives neither the move nor the
  // release.
  headless::MoveMouse({250, 50});
  headless::PressButton(MouseButton::kLeft, false, {250, 50}, 1100);
  Pump();
  EXPECT_EQ(Messages(b, {WM_MOUSEMOVE, WM_LBUTTONUP}), std::vector<UINT>{});
  ASSERT_TRUE(Last(WM_LBUTTONUP));
  EXPECT_EQ(Last(WM_LBUTTONUP)->hwnd, a);
  // a sits at the screen origin, so the release at screen x 250 is also x 250 in a's client
  // coordinates, past its right edge.
  EXPECT_EQ(X(Last(WM_LBUTTONUP)->lParam), 250);  // Client coordinates of `a`.
  EXPECT_EQ(Last(WM_MOUSEMOVE)->hwnd, a);
  EXPECT_EQ(GetCapture(), nullptr);
  // ReleaseCapture inside WM_LBUTTONUP notified a that it lost capture.
  EXPECT_EQ(Messages(a, {WM_CAPTURECHANGED}), std::vector<UINT>{WM_CAPTURECHANGED});
}

TEST_F(WindowTest, DoubleClickNeedsTimeDistanceAndTheClassStyle) {
  HWND hwnd = Make({0, 0, 200, 200});
  struct Case {
    const char* name;
    DWORD second_time;
    POINT second_at;
    bool double_click;
  };
  // A second click 200 or 400 ms after the first and within two pixels pairs up; one 501 ms later,
  // or 4 px away, is a second plain press.
  const Case cases[] = {
      {"quick and still", 1200, {50, 50}, true},
      {"too slow", 1501, {50, 50}, false},
      {"moved too far", 1200, {54, 50}, false},
      {"small jitter", 1400, {52, 48}, true},
  };
  // base advances 10000 ms per case, so a case's first click cannot pair with the clicks of the
  // case before it.
  DWORD base = 100000;
  for (const Case& c : cases) {
    log.clear();
    headless::Click(MouseButton::kLeft, {50, 50}, base + 1000);
    headless::Click(MouseButton::kLeft, c.second_at, base + c.second_time);
    Pump();
    EXPECT_EQ(Messages(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (c.double_click ? std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}
                              : std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}))
        << c.name;
    base += 10000;
  }
  // A third quick click starts a new sequence.
  log.clear();
  // Three clicks 100 ms apart: the first two form the double click, which ends the sequence, so
  // the third counts as a new first press.
  for (int i = 0; i < 3; ++i)
    headless::Click(MouseButton::kLeft, {50, 50}, base + 100 * i);
  Pump();
  EXPECT_EQ(Messages(hwnd, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(WindowTest, RightClickBringsAContextMenuAndWheelCarriesSignedDelta) {
  HWND hwnd = Make({0, 0, 200, 200});
  // WM_CONTEXTMENU follows the right button's release.
  headless::Click(MouseButton::kRight, {30, 40}, 5000);
  headless::Wheel(-WHEEL_DELTA, {30, 40});
  Pump();
  EXPECT_EQ(Messages(hwnd, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MOUSEWHEEL}),
            (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_MOUSEWHEEL}));
  const MSG* wheel = Last(WM_MOUSEWHEEL);
  // The wheel delta sits signed in the high word of wParam: -WHEEL_DELTA reads back as -120.
  EXPECT_EQ(static_cast<int16_t>(wheel->wParam >> 16), -120);
  EXPECT_EQ(X(wheel->lParam), 30);  // Screen coordinates.
}

TEST_F(WindowTest, HoverAfterRestingAndLeaveWhenThePointerGoes) {
  HWND a = Make({0, 0, 100, 100});
  // A second window at 200..300 gives the pointer somewhere outside a to go.
  Make({200, 0, 300, 100});
  headless::MoveMouse({10, 10});
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = a;
  // The hover time in milliseconds: the pointer must rest this long before WM_MOUSEHOVER.
  track.dwHoverTime = 20;
  ASSERT_TRUE(TrackMouseEvent(&track));
  MSG msg;
  // A blocking loop rather than Pump, because hover arrives only after the hover time passes while
  // the queue waits.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    DispatchMessageW(&msg);
    if (msg.message == WM_MOUSEHOVER)
      break;
  }
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_EQ(X(msg.lParam), 10);
  // Hover is reported once; leaving the window reports the leave.
  headless::MoveMouse({250, 50});
  Pump();
  EXPECT_EQ(Messages(a, {WM_MOUSEHOVER, WM_MOUSELEAVE}),
            (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
  // Tracking a window the pointer is not over answers with a leave at once.
  log.clear();
  // The same tracking request, made while the pointer rests at 250,50 over the other window.
  TrackMouseEvent(&track);
  Pump();
  EXPECT_EQ(Messages(a, {WM_MOUSELEAVE}), std::vector<UINT>{WM_MOUSELEAVE});
}

TEST_F(WindowTest, ActivationAndFocus) {
  HWND a = Make({0, 0, 100, 100});
  HWND b = Make({200, 0, 300, 100});
  EXPECT_EQ(GetActiveWindow(), b);
  log.clear();
  headless::Click(MouseButton::kLeft, {50, 50}, 9000);
  Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  // b's deactivation has to be searched for, because Last(WM_ACTIVATE) gives a's own activation.
  auto deactivated = std::find_if(log.begin(), log.end(), [&](const MSG& m) {
    return m.hwnd == b && m.message == WM_ACTIVATE;
  });
  ASSERT_NE(deactivated, log.end());
  EXPECT_EQ(deactivated->wParam, WA_INACTIVE);
  // Activation by a click reports WA_CLICKACTIVE.
  EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_CLICKACTIVE);
  EXPECT_EQ(Messages(b, {WM_KILLFOCUS}), std::vector<UINT>{WM_KILLFOCUS});
  // Another program's window taking over deactivates ours.
  log.clear();
  // a is deactivated, and no window of ours keeps focus.
  headless::ActivateOtherApplication();
  EXPECT_EQ(Last(WM_ACTIVATE)->hwnd, a);
  EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_INACTIVE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, KeysCharsAndKeyState) {
  HWND hwnd = Make({0, 0, 100, 100});
  SetFocus(hwnd);
  log.clear();
  // The third argument to Key is the text the key produces.
  headless::Key(VK_SHIFT, true);
  headless::Key('A', true, L"A");
  // GetKeyState already reports Shift down before any Pump, so the key state follows the injected
  // input rather than dispatch; a negative value is the high bit, pressed.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  headless::Key('A', false);
  headless::Key(VK_SHIFT, false);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  Pump();
  EXPECT_EQ(Messages(hwnd, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}),
            (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}));
  EXPECT_EQ(Last(WM_CHAR)->wParam, static_cast<WPARAM>(L'A'));
}

TEST_F(WindowTest, DisabledAndClickThroughWindowsDropInput) {
  HWND below = Make({0, 0, 100, 100});
  HWND disabled = Make({200, 0, 300, 100});
  // Made last over the same area as below, so it is on top there; transparent and layered together
  // let clicks fall through to below.
  HWND through = Make({0, 0, 100, 100}, WS_VISIBLE, WS_EX_TRANSPARENT | WS_EX_LAYERED);
  EnableWindow(disabled, 0);
  EXPECT_FALSE(IsWindowEnabled(disabled));
  log.clear();
  // The clicks are 10000 ms apart, so they cannot form a double click.
  headless::Click(MouseButton::kLeft, {250, 50}, 20000);
  headless::Click(MouseButton::kLeft, {50, 50}, 30000);
  Pump();
  EXPECT_TRUE(Messages(disabled, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_TRUE(Messages(through, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  EXPECT_EQ(Messages(below, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // SetFocus on a disabled window fails with null and leaves focus where it was.
  EXPECT_EQ(SetFocus(disabled), nullptr);
  EXPECT_NE(GetFocus(), disabled);
}

TEST_F(WindowTest, HitTestDrivesCaptionDragAndEdgeResize) {
  HWND hwnd = Make({100, 100, 300, 250});
  answer = [](HWND hwnd, UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
    // Within 5 px of the client's right edge is the resize border, the top 20 px are the caption,
    // and the rest is client; on a 200-wide window, presses at client x 195..199 resize.
    if (message == WM_NCHITTEST) {
      POINT p{X(lparam), Y(lparam)};
      ScreenToClient(hwnd, &p);
      RECT r;
      GetClientRect(hwnd, &r);
      *result = p.x >= r.right - 5 ? HTRIGHT : p.y < 20 ? HTCAPTION : HTCLIENT;
      return true;
    }
    // A minimum track size of 150x50 bounds edge resizing.
    if (message == WM_GETMINMAXINFO)
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {150, 50};
    return false;
  };
  struct Step {
    POINT press, to;
    RECT expected;
  };
  // Caption press at client 50,10 drags by 20,30 to 120,130; a right-edge press at client 198
  // widens by 20 to 340; a press at client 218 of a 220-wide window dragged left by 138 would
  // leave 82, so the minimum 150 puts right at 270; client 80,70 is HTCLIENT.
  const Step steps[] = {
      {{150, 110}, {170, 140}, {120, 130, 320, 280}},  // Caption: moved.
      {{318, 200}, {338, 200}, {120, 130, 340, 280}},  // Right edge: wider.
      {{338, 200}, {200, 200}, {120, 130, 270, 280}},  // Not below the minimum width.
      {{200, 200}, {260, 260}, {120, 130, 270, 280}},  // Client: nothing moves.
  };
  // Each step starts 5000 ms after the last, so its press does not pair with the one before as a
  // double click.
  DWORD t = 40000;
  for (const Step& s : steps) {
    headless::PressButton(MouseButton::kLeft, true, s.press, t);
    Pump();  // WM_NCLBUTTONDOWN starts the drag in the default procedure.
    headless::MoveMouse(s.to);
    headless::PressButton(MouseButton::kLeft, false, s.to, t + 50);
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, s.expected);
    t += 5000;
  }
  // Each drag released capture at its button up.
  EXPECT_EQ(GetCapture(), nullptr);
  // The caption's double click reaches the procedure as WM_NCLBUTTONDBLCLK,
  // which maximises by default.
  headless::Click(MouseButton::kLeft, {150, 135}, t);
  // Screen 150,135 is client 30,5 in the window now at 120,130, inside the caption; this second
  // click, 100 ms after the first, makes the double click.
  headless::Click(MouseButton::kLeft, {150, 135}, t + 100);
  Pump();
  EXPECT_TRUE(Last(WM_NCLBUTTONDBLCLK));
  EXPECT_TRUE(IsZoomed(hwnd));
}

TEST_F(WindowTest, CloseRequestGoesThroughSysCommandAndDestroys) {
  HWND hwnd = Make({0, 0, 100, 100});
  // CloseRequest arrives as WM_SYSCOMMAND, whose default handling sends WM_CLOSE, whose default
  // handling destroys the window.
  headless::CloseRequest(hwnd);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(Messages(hwnd, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  // A window that refuses WM_CLOSE stays.
  HWND stubborn = Make({0, 0, 100, 100});
  // Handling WM_CLOSE itself keeps default processing from destroying the window.
  answer = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    return message == WM_CLOSE;
  };
  headless::CloseRequest(stubborn);
  EXPECT_TRUE(IsWindow(stubborn));
}

TEST_F(WindowTest, PaintingAndPresenting) {
  HWND hwnd = Make({0, 0, 4, 3}, WS_VISIBLE, WS_EX_LAYERED);
  RECT r;
  EXPECT_TRUE(GetUpdateRect(hwnd, &r, 0));  // Shown: everything needs paint.
  PAINTSTRUCT ps;
  // BeginPaint takes the whole pending update area, and afterwards nothing is left to paint.
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
  EXPECT_EQ(ps.rcPaint, (RECT{0, 0, 4, 3}));
  EXPECT_FALSE(GetUpdateRect(hwnd, &r, 0));
  RECT a{0, 0, 1, 1}, b{2, 1, 3, 2};
  InvalidateRect(hwnd, &a, 0);
  InvalidateRect(hwnd, &b, 0);
  GetUpdateRect(hwnd, &r, 0);
  // Two invalid rectangles merge into their bounding box: {0,0,1,1} and {2,1,3,2} give {0,0,3,2},
  // which includes pixels never invalidated.
  EXPECT_EQ(r, (RECT{0, 0, 3, 2}));
  MSG msg;
  // A pending update area shows up as a WM_PAINT in the queue.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageW(&msg);  // The default procedure validates.
  EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));

  std::vector<uint32_t> surface(12, 0x80402010u);
  // The row stride is 16 bytes for four 32-bit pixels; 200 is the constant alpha kept for the
  // whole window.
  ASSERT_TRUE(PresentSurface(hwnd, reinterpret_cast<uint8_t*>(surface.data()), 4, 3, 16,
                             nullptr, 200));
  surface.assign(12, 0xFF0000FFu);
  RECT dirty{1, 1, 2, 2};
  ASSERT_TRUE(PresentSurface(hwnd, reinterpret_cast<uint8_t*>(surface.data()), 4, 3, 16,
                             &dirty, 200));
  auto shown = headless::PresentedOf(hwnd);
  EXPECT_EQ(shown.alpha, 200);
  EXPECT_EQ(shown.pixels[0], 0x80402010u);
  // Pixel x,y sits at index y*4+x: the dirty pixel at 5 changed, while its neighbour at 6 kept the
  // first surface.
  EXPECT_EQ(shown.pixels[1 * 4 + 1], 0xFF0000FFu);
  EXPECT_EQ(shown.pixels[1 * 4 + 2], 0x80402010u);
  // A surface of the wrong size is refused rather than read out of bounds.
  EXPECT_FALSE(PresentSurface(hwnd, reinterpret_cast<uint8_t*>(surface.data()), 5, 3, 20,
                              nullptr, 255));
  // A stride of 8 bytes is shorter than a four-pixel row of 16.
  EXPECT_FALSE(PresentSurface(hwnd, reinterpret_cast<uint8_t*>(surface.data()), 4, 3, 8,
                              nullptr, 255));
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwnerAndStyles) {
  HWND owner = Make({0, 0, 100, 100});
  // The arguments after the rectangle are style, extended style and owner.
  HWND owned = Make({10, 10, 50, 50}, WS_VISIBLE, WS_EX_TOOLWINDOW, owner);
  EXPECT_EQ(GetParent(owned), owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(headless::ZOrder().front(), owned);
  // Raising the owner, or showing it again, keeps the owned window right above it.
  HWND other = Make({0, 0, 20, 20});
  ASSERT_EQ(headless::ZOrder().front(), other);
  // Raising the owner places the owned window directly above it, ahead of other.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(headless::ZOrder(), (std::vector<HWND>{owned, owner, other}));
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(owner, SW_HIDE);
  ShowWindow(owner, SW_SHOWNA);
  EXPECT_EQ(headless::ZOrder(), (std::vector<HWND>{owned, owner, other}));
  SetWindowLongPtrW(owner, GWL_STYLE, GetWindowLongPtrW(owner, GWL_STYLE) & ~WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(owner));
  // Destroying the owner destroys the owned window too.
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
}

// Showing puts a window on top; a place asked for with the same call wins.
TEST_F(WindowTest, ShownWithAPlaceItTakesThatPlace) {
  HWND bottom = Make({0, 0, 100, 100});
  HWND top = Make({0, 0, 100, 100});
  HWND shown = Make({0, 0, 100, 100}, 0);
  // Inserted after top, it lands directly below top, although showing alone would put it on top.
  SetWindowPos(shown, top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_EQ(headless::ZOrder(), (std::vector<HWND>{top, shown, bottom}));
  ShowWindow(shown, SW_HIDE);
  // HWND_BOTTOM together with the show flag puts it last, below bottom.
  SetWindowPos(shown, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_EQ(headless::ZOrder(), (std::vector<HWND>{top, bottom, shown}));
}

TEST_F(WindowTest, ClickActivationBringsTheWindowToTheTop) {
  HWND lower = Make({0, 0, 100, 100});
  HWND upper = Make({50, 50, 150, 150});
  ASSERT_EQ(headless::ZOrder().front(), upper);
  // 10,10 lies only inside lower; activation and raising already happen during Click, with no
  // Pump.
  headless::Click(MouseButton::kLeft, {10, 10}, 100);
  EXPECT_EQ(GetActiveWindow(), lower);
  EXPECT_EQ(headless::ZOrder().front(), lower);
  // At 60,60 both windows overlap, and lower now answers as the topmost.
  EXPECT_EQ(headless::WindowAt({60, 60}), lower);
}

TEST_F(WindowTest, InputMethodCompositionReachesTheFocusWindowInOrder) {
  HWND hwnd = Make({0, 0, 100, 100});
  SetFocus(hwnd);
  log.clear();
  headless::ImeComposition(true);
  // The space key carries two characters of composed text, each delivered as its own WM_CHAR
  // between the key's down and up, all inside the composition messages.
  headless::Key(VK_SPACE, true, L"\u4e2d\u6587");
  headless::Key(VK_SPACE, false);
  headless::ImeComposition(false);
  Pump();
  EXPECT_EQ(Messages(hwnd, {WM_IME_STARTCOMPOSITION, WM_KEYDOWN, WM_CHAR, WM_KEYUP,
                            WM_IME_ENDCOMPOSITION}),
            (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_KEYUP,
                               WM_IME_ENDCOMPOSITION}));
  // A disabled window gets none.
  EnableWindow(hwnd, 0);
  log.clear();
  // Starting a composition for a disabled window produces nothing.
  headless::ImeComposition(true);
  Pump();
  EXPECT_TRUE(Messages(hwnd, {WM_IME_STARTCOMPOSITION}).empty());
}

// Another thread's invalidation lands in the owner's queue under its lock: the
// owner is woken, paints once the union of what was asked, clipped to its
// client area, and nothing is lost while both threads work at once.
TEST_F(WindowTest, InvalidationFromAnotherThreadIsPaintedByTheOwner) {
  HWND hwnd = Make({0, 0, 100, 80});
  // Drains the initial paint, so the update area holds only the other thread's rectangles.
  Pump();
  log.clear();
  std::thread([hwnd] {
    RECT a{10, 10, 20, 20}, b{90, 70, 300, 300};
    InvalidateRect(hwnd, &a, 0);
    InvalidateRect(hwnd, &b, 0);
  }).join();
  // With zero handles, the wait ends as WAIT_OBJECT_0 once paint is pending in the queue, within
  // 1000 ms.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 1000, QS_PAINT, 0), WAIT_OBJECT_0);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, 0));
  // b is clipped to the 100x80 client area as {90,70,100,80}; its union with {10,10,20,20} is
  // {10,10,100,80}.
  EXPECT_EQ(update, (RECT{10, 10, 100, 80}));
  Pump();
  // A single WM_PAINT covers both invalidations.
  EXPECT_EQ(Messages(hwnd, {WM_PAINT}).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, 0));

  // Races between an invalidating thread and the painting owner (the
  // sanitizer run checks them); the last invalidation is always painted.
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i) {
      // 5x5 rectangles sliding along x from 0 to 49, repeated 40 times.
      RECT r{i % 50, 0, i % 50 + 5, 5};
      InvalidateRect(hwnd, &r, 0);
    }
    done = true;
  });
  // Pumps while the other thread is still invalidating, so painting and invalidation overlap.
  while (!done.load())
    Pump();
  other.join();
  // Paints whatever the last invalidations left after the loop ended.
  Pump();
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, 0));
  // A window destroyed with an update pending leaves nothing behind.
  InvalidateRect(hwnd, nullptr, 0);
  DestroyWindow(hwnd);
  // The pending paint went away with the window, so the queue reports no QS_PAINT.
  EXPECT_EQ(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
}

// Posting never reads the pointer; the message learns where it is when taken.
TEST_F(WindowTest, PostedMessagesCarryThePointerWhenTaken) {
  HWND hwnd = Make({0, 0, 100, 100});
  Pump();
  headless::MoveMouse({5, 6});
  PostMessageW(hwnd, WM_USER, 0, 0);
  headless::MoveMouse({40, 50});
  // Takes the first posted message out of the queue.
  Pump();
  MSG msg;
  PostMessageW(hwnd, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER, WM_USER, PM_REMOVE));
  // pt holds where the pointer was when the message was taken.
  EXPECT_EQ(msg.pt, (POINT{40, 50}));
}

}  // namespace
}  // namespace platform
