/*
 * Tests that a round-rectangle region decides which window the pointer finds: a shaped popup sits
 * over a larger one, and each point is checked with headless::WindowAt. The tests also cover who
 * owns a region handle after SetWindowRgn, and how an ellipse larger than the rectangle is
 * clamped.
 */
#include "platform/region.h"

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace platform {
namespace {

class RegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSEXW wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"RegionTest";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    below_ = Make({0, 0, 300, 300});
    // shaped_ is made after below_ and lies wholly over it at (100,100), 100 by 80. With no region
    // the tests expect it on top, so any point its region leaves out falls through to below_.
    shaped_ = Make({100, 100, 200, 180});
  }
  void TearDown() override {
    DestroyWindow(shaped_);
    DestroyWindow(below_);
  }
  static HWND Make(RECT r) {
    return CreateWindowExW(0, L"RegionTest", L"", WS_POPUP | WS_VISIBLE, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr,
                           nullptr);
  }
  HWND below_ = nullptr;
  HWND shaped_ = nullptr;
};

TEST_F(RegionTest, RoundCornersLetThePointerThroughToTheWindowBelow) {
  // Corner radius 10: row 0 insets round(10 - 10*sqrt(1 - 0.95^2)) = 7, row 1 insets 5 and row 2
  // insets 3. So (1,1) is out and (3,2) is in; row 79 is one row from the 81-row bottom, so it
  // ends at 96 and (99,79) is out.
  ASSERT_EQ(SetWindowRgn(shaped_, CreateRoundRectRgn(0, 0, 101, 81, 20, 20), 1), 1);
  const struct {
    POINT at;  // Window coordinates of the shaped window.
    bool inside;
  } kCases[] = {
      {{0, 0}, false},  {{99, 0}, false}, {{0, 79}, false}, {{99, 79}, false},
      {{1, 1}, false},  {{50, 0}, true},  {{0, 40}, true},  {{99, 40}, true},
      {{50, 79}, true}, {{5, 5}, true},   {{94, 74}, true}, {{3, 2}, true},
  };
  for (const auto& c : kCases) {
    POINT screen{100 + c.at.x, 100 + c.at.y};
    EXPECT_EQ(headless::WindowAt(screen), c.inside ? shaped_ : below_)
        << c.at.x << "," << c.at.y;
  }
  // No region: the whole rectangle again.
  ASSERT_EQ(SetWindowRgn(shaped_, nullptr, 0), 1);
  EXPECT_EQ(headless::WindowAt({100, 100}), shaped_);
}

TEST_F(RegionTest, TheWindowOwnsARegionOnceSet) {
  HRGN region = CreateRoundRectRgn(0, 0, 50, 50, 10, 10);
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(SetWindowRgn(shaped_, region, 0), 1);
  // Deleting it afterwards, as the frame does, fails and keeps the shape.
  EXPECT_EQ(DeleteObject(region), 0);
  // (100,100) is window point (0,0), a cut corner, so below_ answering shows the region outlived
  // the refused delete.
  EXPECT_EQ(headless::WindowAt({100, 100}), below_);
  EXPECT_EQ(SetWindowRgn(shaped_, region, 0), 0) << "no longer the caller's";

  HRGN spare = CreateRoundRectRgn(0, 0, 10, 10, 2, 2);
  EXPECT_EQ(SetWindowRgn(nullptr, spare, 0), 0);
  EXPECT_EQ(DeleteObject(spare), 1) << "still the caller's after a failed set";
  EXPECT_EQ(DeleteObject(spare), 0);
  EXPECT_EQ(CreateRoundRectRgn(10, 10, 10, 20, 2, 2), nullptr);
}

TEST_F(RegionTest, EllipseLargerThanTheRectangleIsClamped) {
  ASSERT_EQ(SetWindowRgn(shaped_, CreateRoundRectRgn(0, 0, 100, 80, 400, 400), 0), 1);
  // An ellipse filling the rectangle: the centre and edge midpoints are in.
  EXPECT_EQ(headless::WindowAt({150, 140}), shaped_);
  EXPECT_EQ(headless::WindowAt({150, 100}), shaped_);
  EXPECT_EQ(headless::WindowAt({100, 140}), shaped_);
  // Clamped to radii 50 and 40: row 5 insets round(50 - 50*sqrt(1 - 0.8625^2)) = 25, so window
  // point (8,5) is outside.
  EXPECT_EQ(headless::WindowAt({108, 105}), below_);
}

}  // namespace
}  // namespace platform
