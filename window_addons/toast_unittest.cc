#include "window_addons/toast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/control.h"
#include "controls/event_args.h"
#include "controls/rich_edit.h"
#include "controls/test_clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window_test_support.h"
#include "ui_foundation/window/window_impl_base.h"

namespace nim_comp {
namespace {

using namespace platform;

using ui::test::Pump;

// The sample skin's demo window, as the toasts' owner.
class OwnerForm : public ui::WindowImplBase {
 public:
  std::wstring WindowClassName() const override { return L"DskmToastOwner"; }
  std::wstring SkinFolder() override { return L"demo"; }
  std::wstring SkinFile() override { return L"demo.xml"; }
};

struct PostedTask {
  nbase::Closure task;
  nbase::TimeDelta delay;
};

class ToastTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                    L"themes/sample", L"lang/none");
    Toast::SetDelayedPosterForTesting([this](nbase::Closure task, nbase::TimeDelta delay) {
      posted_.push_back({std::move(task), delay});
      return true;
    });
    owner_ = new OwnerForm();
    owner_hwnd_ = owner_->Create(nullptr, L"owner", WS_POPUP, 0, true, RECT{});
    ASSERT_NE(owner_hwnd_, nullptr);
    SetWindowPos(owner_hwnd_, nullptr, 200, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    owner_->Show(true, true);
    Settle();
  }
  void TearDown() override {
    if (IsWindow(owner_hwnd_)) DestroyWindow(owner_hwnd_);
    Pump();
    Toast::SetDelayedPosterForTesting(nullptr);
    ui::SharedResources::ReleaseAll();
  }
  // Lets fades and posted closes run their course.
  void Settle(int ms = 400) {
    Pump();
    timers_.Advance(ms);
    Pump();
  }
  HWND OpenToast(const std::wstring& text) {
    HWND hwnd = Toast::Open(text, owner_hwnd_);
    Settle();
    return hwnd;
  }

  ui::test::ManualTimers timers_;
  std::vector<PostedTask> posted_;
  OwnerForm* owner_ = nullptr;
  HWND owner_hwnd_ = nullptr;
};

int Height(const RECT& r) { return r.bottom - r.top; }

TEST_F(ToastTest, ContentAndWindowGrowWithTheText) {
  HWND short_one = OpenToast(L"Saved.");
  std::wstring long_text;
  for (int i = 0; i < 12; ++i) long_text += L"A line of the server's message that wraps around. ";
  HWND long_one = OpenToast(long_text);
  ASSERT_NE(short_one, nullptr);
  ASSERT_NE(long_one, nullptr);
  Toast* a = Toast::FromHandle(short_one);
  Toast* b = Toast::FromHandle(long_one);
  ASSERT_TRUE(a && b && a->content() && b->content());

  // The box is exactly as tall as its text needs at its width.
  for (Toast* t : {a, b}) {
    ui::RichEdit* c = t->content();
    EXPECT_EQ(c->GetFixedHeight(), c->GetTextNeededHeight(c->GetFixedWidth()));
    const RECT pos = c->GetPos();
    EXPECT_EQ(Height(pos), c->GetFixedHeight());
  }
  const int extra = b->content()->GetFixedHeight() - a->content()->GetFixedHeight();
  EXPECT_GT(extra, 3 * a->content()->GetFixedHeight());
  EXPECT_EQ(Height(b->GetWindowRect()) - Height(a->GetWindowRect()), extra);
  // Same width whatever the text.
  EXPECT_EQ(b->GetWindowRect().right - b->GetWindowRect().left,
            a->GetWindowRect().right - a->GetWindowRect().left);
}

// How far the toast's centre lies from its owner's, across and down.
POINT OffCentre(HWND toast, HWND owner) {
  RECT t, o;
  GetWindowRect(toast, &t);
  GetWindowRect(owner, &o);
  return POINT{(t.left + t.right) / 2 - (o.left + o.right) / 2,
               (t.top + t.bottom) / 2 - (o.top + o.bottom) / 2};
}

TEST_F(ToastTest, OpensCentredOnItsOwner) {
  HWND hwnd = OpenToast(L"Centred");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NEAR(OffCentre(hwnd, owner_hwnd_).x, 0, 1);
  EXPECT_NEAR(OffCentre(hwnd, owner_hwnd_).y, 0, 1);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetParent(hwnd), owner_hwnd_);
}

// A window manager that places the toast as it maps it, reporting first the
// size the toast had before it fitted its text and then its own: the toast
// ends over its owner's centre, also when it did so more often than the
// toast goes back for moves alone.
TEST_F(ToastTest, GoesBackOverItsOwnerWhenPlacedByAnOlderSize) {
  for (int placements : {1, 5}) {
    SCOPED_TRACE(placements);
    HWND hwnd = OpenToast(L"Placed");
    ASSERT_NE(hwnd, nullptr);
    RECT t;
    GetWindowRect(hwnd, &t);
    const int width = t.right - t.left, height = t.bottom - t.top;
    for (int i = 0; i < placements; ++i) {
      SetWindowPos(hwnd, nullptr, 5, 5, width - 28, height - 28, SWP_NOZORDER | SWP_NOACTIVATE);
      Pump();
    }
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    GetWindowRect(hwnd, &t);
    EXPECT_EQ(t.right - t.left, width);
    EXPECT_NEAR(OffCentre(hwnd, owner_hwnd_).x, 0, 1);
    EXPECT_NEAR(OffCentre(hwnd, owner_hwnd_).y, 0, 1);
  }
}

// Each toast closes by its own timer, 3 s after it opened; the others stay.
TEST_F(ToastTest, EachToastClosesByItsOwnTimer) {
  std::vector<HWND> toasts;
  for (const wchar_t* text : {L"one", L"two", L"three"}) toasts.push_back(OpenToast(text));
  ASSERT_EQ(posted_.size(), 3u);
  for (const PostedTask& p : posted_) EXPECT_EQ(p.delay, nbase::DelayFromMilliseconds(3000));
  for (HWND h : toasts) EXPECT_TRUE(IsWindow(h));

  posted_[1].task();
  Settle();
  EXPECT_TRUE(IsWindow(toasts[0]));
  EXPECT_FALSE(IsWindow(toasts[1]));
  EXPECT_TRUE(IsWindow(toasts[2]));

  posted_[0].task();
  posted_[2].task();
  Settle();
  EXPECT_FALSE(IsWindow(toasts[0]));
  EXPECT_FALSE(IsWindow(toasts[2]));
  // A timer that fires for a toast already gone does nothing.
  posted_[1].task();
  Settle();
}

// The player closes it early in any of the ways offered; its timer then
// finds nothing to close.
TEST_F(ToastTest, ClosesEarlyByButtonEscapeOrDoubleClick) {
  struct Case {
    const char* how;
    void (*act)(Toast* t);
  } cases[] = {
      {"button",
       [](Toast* t) { t->NotifyControl(t->close_button(), ui::kEventClick); }},
      {"escape", [](Toast* t) { SendMessageW(t->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"double click",
       [](Toast* t) { SendMessageW(t->GetHWND(), WM_LBUTTONDBLCLK, 0, 0x00200020); }},
  };
  for (const Case& c : cases) {
    posted_.clear();
    HWND hwnd = OpenToast(L"Early");
    Toast* t = Toast::FromHandle(hwnd);
    ASSERT_NE(t, nullptr) << c.how;
    ASSERT_NE(t->close_button(), nullptr);
    c.act(t);
    Settle();
    EXPECT_FALSE(IsWindow(hwnd)) << c.how;
    ASSERT_EQ(posted_.size(), 1u);
    posted_[0].task();  // Dropped: the toast is gone.
    Settle();
  }
}

TEST_F(ToastTest, CloseButtonShowsWhileThePointerIsOver) {
  HWND hwnd = OpenToast(L"Hover");
  Toast* t = Toast::FromHandle(hwnd);
  ASSERT_TRUE(t && t->close_button());
  EXPECT_FALSE(t->close_button()->IsVisible());
  RECT r;
  GetWindowRect(hwnd, &r);
  headless::MoveMouse(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  Settle();
  EXPECT_TRUE(t->close_button()->IsVisible());

  // Leaving through the edge hides it; a leave reported while the pointer is
  // still inside (onto a child) does not.
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  Settle();
  EXPECT_TRUE(t->close_button()->IsVisible());
  headless::MoveMouse(POINT{r.right + 30, r.bottom + 30});
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  Settle();
  EXPECT_FALSE(t->close_button()->IsVisible());
}

TEST_F(ToastTest, OwnerClosingFirstTakesItsToastsAlong) {
  HWND a = OpenToast(L"a");
  HWND b = OpenToast(L"b");
  ASSERT_TRUE(IsWindow(a) && IsWindow(b));
  DestroyWindow(owner_hwnd_);
  Pump();
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  for (PostedTask& p : posted_) p.task();  // Nothing left to close.
  Settle();
}

// Outside a framework thread there is no UI loop to post to; the window's
// own timers close the toast instead of leaving it up for good.
TEST_F(ToastTest, ClosesOnTimeWithoutAUiLoop) {
  Toast::SetDelayedPosterForTesting(nullptr);
  HWND hwnd = OpenToast(L"No loop");
  ASSERT_NE(hwnd, nullptr);
  timers_.Advance(2500);
  Pump();
  EXPECT_TRUE(IsWindow(hwnd));
  timers_.Advance(200);  // Due now; the close fades out first.
  Pump();
  Settle();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(ToastTest, MissingLayoutShowsNothing) {
  ui::SharedResources::Initialize(Utf8ToWide(DSKM_SOURCE_DIR) + L"/resources/", nullptr,
                                  L"themes/none", L"lang/none");
  headless::AnswerMessageBoxesAtOnce(true);
  EXPECT_EQ(Toast::Open(L"x", owner_hwnd_), nullptr);
  EXPECT_TRUE(posted_.empty());
}

}  // namespace
}  // namespace nim_comp
