/*
 * Checks ShadowWndBase and ShadowWnd on the headless backend: each test starts from a ShadowedForm
 * shown at 300,200 whose shadow window exists, and compares the shadow's rectangle, stacking place
 * and visibility with the owner's after each step. SetUp turns the headless compositor on before
 * creating the form, because ShadowWnd reads the composition state once when its window starts;
 * without that the shadow would begin hidden. TearDown turns it back on, since
 * HiddenWhileNoCompositorRuns switches it off. CheckCompositor drives the once-a-second check by
 * hand instead of waiting for it.
 */
#include "window_addons/shadow_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/test_clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window_test_support.h"

namespace nim_comp {
namespace {

using namespace platform;

using ui::test::Pump;

class ShadowedForm : public ShadowWndBase {
 public:
  std::wstring WindowClassName() const override { return L"DskmShadowedForm"; }
  std::wstring SkinFolder() override { return L"shadow"; }
  std::wstring SkinFile() override { return L"owner_demo.xml"; }
};

// Grows a rectangle by the same amount on every side, e.g. {300,200,500,400} by 14 gives
// {286,186,514,414}.
RECT Grown(RECT r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

RECT RectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Position in the stacking order, topmost first; -1 when not shown.
int StackIndex(HWND hwnd) {
  const std::vector<HWND> z = headless::ZOrder();
  auto it = std::find(z.begin(), z.end(), hwnd);
  return it == z.end() ? -1 : static_cast<int>(it - z.begin());
}

class ShadowWndTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::SetCompositorRunning(true);
    ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                    L"themes/sample", L"lang/none");
    form_ = new ShadowedForm();
    hwnd_ = form_->Create(nullptr, L"form", WS_POPUP, 0, true, RECT{});
    ASSERT_NE(hwnd_, nullptr);
    ASSERT_NE(form_->shadow(), nullptr);
    shadow_ = form_->shadow()->GetHWND();
    ASSERT_NE(shadow_, nullptr);
    SetWindowPos(hwnd_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form_->Show(true, true);
    Settle();
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump();
    headless::SetCompositorRunning(true);
    ui::SharedResources::ReleaseAll();
  }
  void Settle() {
    Pump();
    timers_.Advance(400);
    Pump();
  }
  // The shadow shows around the owner, 14 pixels wider on each side, right
  // behind it.
  void ExpectFollowing(const char* step) {
    EXPECT_TRUE(IsWindowVisible(shadow_)) << step;
    EXPECT_EQ(RectOf(shadow_), Grown(RectOf(hwnd_), 14)) << step;
    // ZOrder lists the topmost window first, so the window right behind the owner sits at the
    // owner's index plus one.
    EXPECT_EQ(StackIndex(shadow_), StackIndex(hwnd_) + 1) << step;
  }
  void CheckCompositor() {
    // Sent synchronously, so ShadowWnd compares the new state with its cached one and calls Follow
    // only if the state changed.
    SendMessageW(shadow_, WM_TIMER, ShadowWnd::kCompositorCheckTimer, 0);
    Pump();
  }

  ui::test::ManualTimers timers_;
  ShadowedForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND shadow_ = nullptr;
};

TEST_F(ShadowWndTest, FollowsMovesSizesMaximiseAndRestore) {
  ExpectFollowing("shown");
  EXPECT_FALSE(IsWindowEnabled(shadow_));
  // The shadow is shown without activation, so the owner keeps activation.
  EXPECT_EQ(GetActiveWindow(), hwnd_);

  SetWindowPos(hwnd_, nullptr, 420, 260, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  ExpectFollowing("moved");
  SetWindowPos(hwnd_, nullptr, 100, 90, 700, 500, SWP_NOZORDER);
  Pump();
  ExpectFollowing("resized");
  SetWindowPos(hwnd_, nullptr, 0, 0, 640, 420, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  ExpectFollowing("resized in place");

  // No shadow around a maximised or minimised window; back after restore.
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Pump();
  ASSERT_TRUE(IsZoomed(hwnd_));
  EXPECT_FALSE(IsWindowVisible(shadow_));
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  ExpectFollowing("restored");
  // Restore brings back the rectangle from before maximising, the one set by the resize to 100,90.
  EXPECT_EQ(RectOf(hwnd_).left, 100);
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(shadow_));
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  ExpectFollowing("restored from minimised");
}

TEST_F(ShadowWndTest, StaysBehindWhenAnotherWindowComesBetween) {
  // Created later, this window and its own shadow stack above the owner until the owner is raised.
  auto* other = new ShadowedForm();
  HWND other_hwnd = other->Create(nullptr, L"other", WS_POPUP, 0, true, RECT{});
  ASSERT_NE(other_hwnd, nullptr);
  other->Show(true, true);
  Pump();
  // The owner comes forward again: its shadow comes with it.
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The owner's filter sees WM_ACTIVATE and calls Follow, which puts the shadow back right behind
  // the owner.
  SendMessageW(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  Pump();
  ExpectFollowing("raised");
  // A lower index is higher in the stack: the shadow is above the other window.
  EXPECT_LT(StackIndex(shadow_), StackIndex(other_hwnd));
  DestroyWindow(other_hwnd);
}

TEST_F(ShadowWndTest, ClicksPassThroughTheShadow) {
  const RECT owner = RectOf(hwnd_);
  // A point in the band left of the owner: nothing of ours is there.
  EXPECT_EQ(headless::WindowAt(POINT{owner.left - 5, owner.top + 50}), nullptr);
  EXPECT_EQ(headless::WindowAt(POINT{owner.left + 50, owner.top + 50}), hwnd_);
}

TEST_F(ShadowWndTest, HidesShowsAndClosesWithItsOwner) {
  form_->Show(false, false);
  Pump();
  EXPECT_FALSE(IsWindowVisible(shadow_));
  // A hidden owner's shadow is not moved.
  const RECT before = RectOf(shadow_);
  SetWindowPos(hwnd_, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(RectOf(shadow_), before);
  form_->Show(true, true);
  Pump();
  ExpectFollowing("shown again");

  // The filter sees WM_CLOSE, hides the shadow and closes it along with its owner.
  form_->Close();
  Settle();
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_FALSE(IsWindow(shadow_));
}

TEST_F(ShadowWndTest, OwnerDestroyedWithoutClosingTakesTheShadow) {
  DestroyWindow(hwnd_);
  // The filter's WM_DESTROY branch destroys the shadow inside this call, so no pumping is needed
  // before the check.
  EXPECT_FALSE(IsWindow(shadow_));
  Settle();
}

// Without a compositor the shadow's translucent band would show as a dark
// frame: it stays hidden, and comes back once a compositor runs.
TEST_F(ShadowWndTest, HiddenWhileNoCompositorRuns) {
  headless::SetCompositorRunning(false);
  CheckCompositor();
  EXPECT_FALSE(IsWindowVisible(shadow_));
  SetWindowPos(hwnd_, nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  // While no compositor runs, Follow hides the shadow instead of moving it, so the owner's move
  // does not bring it back.
  EXPECT_FALSE(IsWindowVisible(shadow_));

  headless::SetCompositorRunning(true);
  CheckCompositor();
  ExpectFollowing("compositor started");
}

}  // namespace
}  // namespace nim_comp
