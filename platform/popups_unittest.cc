// The port's own small windows on the headless backend: where the message box
// and tooltips go, and how boxes open at once are answered.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "platform/window_test_support.h"

namespace platform {
namespace {

using windowtest::WindowTest;

TEST_F(WindowTest, MessageBoxTooltipAndCursor) {
  HWND hwnd = Make({0, 0, 100, 100});
  EXPECT_EQ(MessageBoxW(hwnd, L"Failed", L"Duskmere", MB_OK), IDOK);
  ASSERT_FALSE(headless::MessageBoxes().empty());
  EXPECT_EQ(headless::MessageBoxes().back().text, L"Failed");
  EXPECT_TRUE(IsWindowEnabled(hwnd)) << "enabled again once the box is dismissed";
  EXPECT_EQ(GetFocus(), hwnd);
  ShowTooltip(hwnd, L"Hello", {20, 30}, 200);
  auto tip = headless::TooltipOf(hwnd);
  EXPECT_TRUE(tip.visible);
  EXPECT_EQ(tip.text, L"Hello");
  EXPECT_EQ(tip.max_width, 200);
  HideTooltip(hwnd);
  EXPECT_FALSE(headless::TooltipOf(hwnd).visible);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, 12345), nullptr);
  SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
  EXPECT_EQ(SetCursor(LoadCursorW(nullptr, IDC_ARROW)), LoadCursorW(nullptr, IDC_IBEAM));
}

// Each open box answers its own OK: the outer one answered while an inner one
// is up is gone at once and returns as soon as the inner one has; the owner
// takes no input until the last box is gone.
TEST_F(WindowTest, NestedMessageBoxesEachAnswerTheirOwnOk) {
  HWND hwnd = Make({100, 100, 500, 400});
  Pump();
  headless::AnswerMessageBoxesAtOnce(false);
  size_t first = headless::MessageBoxes().size();
  std::vector<std::string> events;
  answer = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    if (message == WM_USER + 1) {
      // The outer box: while it is up, the thread keeps dispatching.
      PostMessageW(h, WM_USER + 2, 0, 0);
      MessageBoxW(h, L"outer", L"t", MB_OK);
      events.push_back("outer returned");
      return true;
    }
    if (message == WM_USER + 2) {
      PostMessageW(h, WM_USER + 3, 0, 0);
      MessageBoxW(h, L"inner", L"t", MB_OK);
      events.push_back("inner returned");
      return true;
    }
    if (message == WM_USER + 3) {
      auto boxes = headless::MessageBoxes();
      events.push_back(boxes.size() == first + 2 && boxes[first].open && boxes[first + 1].open
                           ? "both open"
                           : "not both open");
      EXPECT_FALSE(IsWindowEnabled(h));
      EXPECT_TRUE(headless::AnswerMessageBox(first));  // OK on the outer box.
      PostMessageW(h, WM_USER + 4, 0, 0);
      return true;
    }
    if (message == WM_USER + 4) {
      auto boxes = headless::MessageBoxes();
      events.push_back(boxes[first].answered && boxes[first + 1].open ? "outer answered"
                                                                       : "outer not answered");
      EXPECT_FALSE(headless::AnswerMessageBox(first)) << "answered once";
      EXPECT_TRUE(headless::AnswerMessageBox(first + 1));
      return true;
    }
    return false;
  };
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  Pump();
  headless::AnswerMessageBoxesAtOnce(true);
  EXPECT_EQ(events, (std::vector<std::string>{"both open", "outer answered", "inner returned",
                                              "outer returned"}));
  auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), first + 2);
  EXPECT_FALSE(boxes[first].open);
  EXPECT_FALSE(boxes[first + 1].open);
  EXPECT_EQ(boxes[first].centre_on, (RECT{100, 100, 500, 400})) << "centred on its owner";
  EXPECT_TRUE(IsWindowEnabled(hwnd));
}

// Tooltips stay on the work area of the monitor they are asked on.
TEST_F(WindowTest, TooltipsAreKeptOnTheWorkArea) {
  headless::SetMonitors({{{0, 0, 1280, 800}, {0, 0, 1280, 760}, true},
                         {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}, false}});
  HWND hwnd = Make({0, 0, 100, 100});
  struct Case {
    POINT at;
    int max_width;
    RECT expected;
  };
  // "Hello": 5 x 7 + 10 = 45 wide, 16 + 10 = 26 tall.
  const Case cases[] = {
      {{20, 30}, 0, {20, 30, 65, 56}},
      {{1260, 30}, 0, {1235, 30, 1280, 56}},   // right edge of the first monitor
      {{20, 750}, 0, {20, 734, 65, 760}},      // above the panel
      {{2550, 1020}, 0, {2515, 998, 2560, 1024}},
      {{-50, -50}, 0, {0, 0, 45, 26}},         // off every monitor: the nearest
      {{20, 30}, 31, {20, 30, 51, 72}},        // wrapped: 3 characters a line
  };
  for (const Case& c : cases) {
    ShowTooltip(hwnd, L"Hello", c.at, c.max_width);
    auto tip = headless::TooltipOf(hwnd);
    EXPECT_TRUE(tip.visible);
    EXPECT_EQ(tip.rect, c.expected) << c.at.x << "," << c.at.y;
  }
  headless::SetMonitors({{{0, 0, 1280, 800}, {0, 0, 1280, 760}, true}});
}

}  // namespace
}  // namespace platform
