/*
 * Tests ui::Window through a test form built from a row of three logging controls, covering
 * message filters, mouse capture, context menus, Tab focus, hover and tooltips, delayed cleanup,
 * partial presents, fades, early painting, the closing fade and the option-group and class tables.
 * Each fixture test writes the skin, creates a layered 180 x 40 popup, shows it and pumps once.
 * Messages sent with SendMessageW are handled before the call returns, so their effects are
 * checked at once. Pump runs what was posted: paints, timers and the cleanup message.
 */
#include "ui_foundation/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <set>
#include <thread>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "ui_foundation/window/window_test_support.h"

namespace ui {
namespace {

using namespace platform;
using test::At;
using test::LoggingControl;
using test::Pump;
using test::SkinDir;
using test::TestForm;

// Three logging controls side by side, 60 x 40 each, without a shadow.
constexpr char kRow[] =
    "<Window size=\"180,40\" shadowattached=\"false\"><HBox>"
    "<Log name=\"a\" width=\"60\"/><Log name=\"b\" width=\"60\"/><Log name=\"c\" width=\"60\"/>"
    "</HBox></Window>";

// A filter that consumes every message it is offered and records them, to show which ones the
// window still processes itself.
class KeepAll : public IUIMessageFilter {
 public:
  LRESULT FilterMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    seen.push_back(message);
    // Returning 7 lets a test tell the filter's result apart from any result the window would
    // give.
    handled = true;
    return 7;
  }
  std::vector<UINT> seen;
};

class WindowTest : public testing::Test {
 protected:
  // Each test starts with a shown, painted window whose controls a, b and c have logs 0, 1 and 2.
  void SetUp() override {
    skin_.Write("skin/row.xml", kRow);
    skin_.Initialize();
    form_ = new TestForm(L"row.xml");
    // The factory makes every "Log" element a LoggingControl writing into a new entry of logs_. A
    // deque keeps the earlier entries in place as it grows, so the pointers the controls hold stay
    // valid.
    form_->factory_ = [this](const std::wstring& name) -> Control* {
      if (name != L"Log") return nullptr;
      logs_.emplace_back();
      return new LoggingControl(&logs_.back());
    };
    form_->gone_ = &gone_;
    // The window's 180 x 40 matches the layout's size with no shadow. The 60-wide controls
    // therefore cover x 0-59 (a), 60-119 (b) and 120-179 (c): (10, 10) hits a, (70, 10) hits b and
    // (150, 10) hits c.
    hwnd_ = form_->Create(nullptr, L"test", WS_POPUP, 0, true, RECT{100, 100, 280, 140});
    ASSERT_NE(hwnd_, nullptr);
    form_->Show(true, true);
    Pump();
  }
  void TearDown() override {
    // Fade tests switch the headless compositor off, so it is switched back on for the next test.
    headless::SetCompositorRunning(true);
    // A test that closed the window has already destroyed it, so it is destroyed here only when it
    // is still there.
    if (!gone_) DestroyWindow(hwnd_);
    SharedResources::ReleaseAll();
  }

  // The events of |name| of the given types, in order.
  std::vector<int> Log(size_t index, std::initializer_list<int> types) {
    // Keeps the order in which the control logged the events, so tests can check sequences and not
    // just presence.
    std::vector<int> out;
    for (int t : logs_[index])
      if (std::find(types.begin(), types.end(), t) != types.end()) out.push_back(t);
    return out;
  }
  Control* Named(const wchar_t* name) { return form_->FindControlByName(name); }
  // Pumps while |busy| holds (at most two seconds).
  template <typename Busy>
  static void PumpWhile(Busy busy) {
    // The two-second limit turns a fade that never ends into failed checks instead of a hung test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (busy() && std::chrono::steady_clock::now() < limit) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Pumps until nothing was presented for 100 ms (at most two seconds).
  void Settle() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Starting at -1 makes the first pump always take the count and start the quiet period.
    int count = -1;
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit) {
      Pump();
      if (form_->PresentCount() != count) {
        count = form_->PresentCount();
        quiet_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quiet_since > std::chrono::milliseconds(100)) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  SkinDir skin_{"window"};
  std::deque<std::vector<int>> logs_;
  TestForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  bool gone_ = false;
};

TEST_F(WindowTest, FiltersConsumeMessagesButNeverMouseMoves) {
  // The filter sees the key-down first and consumes it, so a, though focused, gets none. The mouse
  // move is seen by the filter and still processed, so b gets its mouse-enter.
  KeepAll filter;
  form_->AttachMessageFilter(&filter);
  form_->SetFocusControl(Named(L"a"));
  EXPECT_EQ(SendMessageW(hwnd_, WM_KEYDOWN, 'A', 0), 7);
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(70, 10));
  EXPECT_EQ(Log(0, {kEventKeyDown}), std::vector<int>{});
  EXPECT_EQ(Log(1, {kEventMouseEnter}), std::vector<int>{kEventMouseEnter});
  EXPECT_EQ(filter.seen, (std::vector<UINT>{WM_KEYDOWN, WM_MOUSEMOVE}));

  // Once detached, the filter sees nothing more: its record stays at two messages while a gets the
  // key.
  form_->DetachMessageFilter(&filter);
  SendMessageW(hwnd_, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(Log(0, {kEventKeyDown}), std::vector<int>{kEventKeyDown});
  EXPECT_EQ(filter.seen.size(), 2u);
}

TEST_F(WindowTest, ButtonUpReachesThePressedControlWhereverItIsReleased) {
  // The press on a makes a the click control and captures the mouse. The move and release over c
  // then go to a, and c logs nothing.
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
  EXPECT_EQ(form_->ClickControl(), Named(L"a"));
  EXPECT_EQ(GetCapture(), hwnd_);
  SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(150, 10));
  SendMessageW(hwnd_, WM_LBUTTONUP, 0, At(150, 10));
  EXPECT_EQ(Log(0, {kEventMouseButtonDown, kEventMouseButtonUp, kEventMouseMove}),
            (std::vector<int>{kEventMouseButtonDown, kEventMouseMove, kEventMouseButtonUp}));
  EXPECT_EQ(Log(2, {kEventMouseButtonUp, kEventMouseMove}), std::vector<int>{});
  EXPECT_EQ(form_->ClickControl(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, RightClickThenMenuReachTheSameControl) {
  SendMessageW(hwnd_, WM_RBUTTONDOWN, MK_RBUTTON, At(70, 10));
  SendMessageW(hwnd_, WM_RBUTTONUP, 0, At(70, 10));
  // WM_CONTEXTMENU carries screen coordinates, so b's client point is converted first. The window
  // must map it back, which the last mouse position (70, 10) confirms.
  POINT screen{70, 10};
  ClientToScreen(hwnd_, &screen);
  SendMessageW(hwnd_, WM_CONTEXTMENU, 0, At(screen.x, screen.y));
  EXPECT_EQ(Log(1, {kEventMouseRightButtonDown, kEventMouseRightButtonUp, kEventInternalMenu}),
            (std::vector<int>{kEventMouseRightButtonDown, kEventMouseRightButtonUp,
                              kEventInternalMenu}));
  EXPECT_EQ(form_->LastMousePos(), (POINT{70, 10}));
  EXPECT_EQ(form_->ClickControl(), nullptr);
}

TEST_F(WindowTest, TabMovesTheFocusForwardAndShiftTabBack) {
  // Tab goes a to b, then b to c to a, wrapping. With Shift held (Pump lets the key state take
  // effect), going back from a finds nothing before it, and from c it goes to b.
  form_->SetFocusControl(Named(L"a"));
  SendMessageW(hwnd_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form_->FocusControl(), Named(L"b"));
  SendMessageW(hwnd_, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(hwnd_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form_->FocusControl(), Named(L"a"));  // Wrapped round.
  headless::Key(VK_SHIFT, true);
  Pump();
  SendMessageW(hwnd_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form_->FocusControl(), Named(L"a"));  // Nothing before the first.
  form_->SetFocusControl(Named(L"c"));
  SendMessageW(hwnd_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form_->FocusControl(), Named(L"b"));
  headless::Key(VK_SHIFT, false);
  Pump();
  // b's log: set by the first Tab, killed by the second, set again by Shift+Tab from c. Setting
  // the focus on c directly leaves b untouched.
  EXPECT_EQ(Log(1, {kEventKillFocus, kEventSetFocus}),
            (std::vector<int>{kEventSetFocus, kEventKillFocus, kEventSetFocus}));
}

TEST_F(WindowTest, CloseReleasesAHeldButtonBeforeTheWindowGoes) {
  // WM_CLOSE arrives while the left button is still down on a. a must still get its button-up
  // before the window is destroyed within the same SendMessageW call.
  SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
  SendMessageW(hwnd_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(gone_);
  EXPECT_EQ(Log(0, {kEventMouseButtonDown, kEventMouseButtonUp}),
            (std::vector<int>{kEventMouseButtonDown, kEventMouseButtonUp}));
}

TEST_F(WindowTest, HoverMovesAndLeaveEndsIt) {
  // Moving from a to b gives a enter then leave and b enter. WM_MOUSELEAVE then ends b's hover as
  // well.
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(10, 10));
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(70, 10));
  EXPECT_EQ(form_->HoverControl(), Named(L"b"));
  SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(form_->HoverControl(), nullptr);
  EXPECT_EQ(Log(0, {kEventMouseEnter, kEventMouseLeave}),
            (std::vector<int>{kEventMouseEnter, kEventMouseLeave}));
  EXPECT_EQ(Log(1, {kEventMouseEnter, kEventMouseLeave}),
            (std::vector<int>{kEventMouseEnter, kEventMouseLeave}));
}

TEST_F(WindowTest, HoverShowsTheTooltipOfTheControlUnderThePointer) {
  // The hover message shows b's tooltip, and leaving hides it.
  static_cast<Control*>(Named(L"b"))->SetToolTipText(L"tip");
  SendMessageW(hwnd_, WM_MOUSEMOVE, 0, At(70, 10));
  SendMessageW(hwnd_, WM_MOUSEHOVER, 0, At(70, 10));
  EXPECT_TRUE(headless::TooltipOf(hwnd_).visible);
  EXPECT_EQ(headless::TooltipOf(hwnd_).text, L"tip");
  SendMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(headless::TooltipOf(hwnd_).visible);
  // Leaving straight after the hover, with no move between, still ends it.
  EXPECT_EQ(form_->HoverControl(), nullptr);
  EXPECT_EQ(Log(1, {kEventMouseEnter, kEventMouseLeave}),
            (std::vector<int>{kEventMouseEnter, kEventMouseLeave}));
}

TEST_F(WindowTest, RemovedControlsAreDeletedFromTheMessageLoop) {
  // Records its own deletion, so the test can see when a removed control is actually deleted.
  struct Watched : Control {
    explicit Watched(bool* deleted) : deleted_(deleted) {}
    ~Watched() override { *deleted_ = true; }
    bool* deleted_;
  };
  bool deleted = false;
  auto* row = dynamic_cast<Box*>(Named(L"a")->GetParent());
  auto watched = std::make_unique<Watched>(&deleted);
  Watched* raw = watched.get();
  raw->SetName(L"w");
  row->Add(std::move(watched));
  EXPECT_EQ(form_->FindControlByName(L"w"), raw);
  // Removing the control from the row does not delete it at once. The test expects it to go only
  // when Pump runs the message loop, and its name to leave the index.
  row->Remove(raw);
  EXPECT_FALSE(deleted);
  Pump();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(form_->FindControlByName(L"w"), nullptr);
}

TEST_F(WindowTest, PaintPresentsOnlyWhatChanged) {
  const RECT client = form_->GetClientRect();
  // The first paint after showing presented the whole client area.
  EXPECT_EQ(form_->LastPresentedRect(), client);
  Settle();  // The fade-in repaints the whole window while it runs.
  Control* b = Named(L"b");
  // An unknown colour still invalidates b's rectangle, so the next paint presents exactly b's
  // position.
  b->SetBkColor(L"nosuchcolour");  // Invalidates b's rectangle only.
  Pump();
  EXPECT_EQ(form_->LastPresentedRect(), b->GetPos());

  // A new size repaints everything.
  SetWindowPos(hwnd_, nullptr, 0, 0, 240, 40, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  // A resize repaints and presents the full new 240 x 40 area.
  EXPECT_EQ(form_->LastPresentedRect(), (RECT{0, 0, 240, 40}));
  EXPECT_EQ(headless::PresentedOf(hwnd_).width, 240);
}

// The row with blue controls that count their paints.
class CountedForm {
 public:
  // A control that counts its paints, to show whether fade steps repaint the tree or only present
  // it again.
  struct Counted : Control {
    explicit Counted(int* paints) : paints_(paints) {}
    void Paint(IRenderContext* context, const RECT& dirty) override {
      ++*paints_;
      Control::Paint(context, dirty);
    }
    int* paints_;
  };
  CountedForm() {
    SharedResources::RegisterTextColor(L"fade_blue", L"#FF3366CC");
    SharedResources::RegisterTextColor(L"fade_green", L"#FF00FF00");
    form = new TestForm(L"row.xml");
    form->factory_ = [this](const std::wstring& name) -> Control* {
      if (name != L"Log") return nullptr;
      auto* c = new Counted(&paints);
      c->SetBkColor(L"fade_blue");
      return c;
    };
    form->gone_ = &gone;
    // Created hidden at the origin with the row's 180 x 40 size, and layered.
    hwnd = form->Create(nullptr, L"fade", WS_POPUP, 0, true, RECT{0, 0, 180, 40});
  }
  // The presented pixels are stored row by row, so (x, y) is at y * width + x; at() throws for a
  // point outside them.
  uint32_t Pixel(int x, int y) const {
    const headless::Presented shown = headless::PresentedOf(hwnd);
    return shown.pixels.at(static_cast<size_t>(y) * shown.width + x);
  }
  TestForm* form = nullptr;
  HWND hwnd = nullptr;
  int paints = 0;
  bool gone = false;
};

// Under a compositor a fade's steps are the window's opacity and its frame is
// presented once; without one every step presents the frame again, scaled.
// Either way the controls are painted once, and a plain window shows no steps.
TEST_F(WindowTest, AFadeGoesToTheCompositorOrIsPresentedStepByStep) {
  // Both runs show a layered window, which fades, next to a plain one created with layered false.
  for (bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "compositor" : "none");
    headless::SetCompositorRunning(compositor);
    CountedForm layered;
    ASSERT_NE(layered.hwnd, nullptr);
    bool plain_gone = false;
    auto* plain = new TestForm(L"row.xml");
    plain->factory_ = [](const std::wstring& name) -> Control* {
      return name == L"Log" ? new Control : nullptr;
    };
    plain->gone_ = &plain_gone;
    HWND plain_hwnd = plain->Create(nullptr, L"plain", WS_POPUP, 0, false, RECT{0, 0, 180, 40});
    ASSERT_NE(plain_hwnd, nullptr);
    layered.form->Show(true, true);
    plain->Show(true, true);
    Pump();
    // Collects each alpha presented while the fade runs. More than three distinct values show the
    // steps reached the display.
    std::set<int> shown_alphas;
    PumpWhile([&] {
      shown_alphas.insert(headless::PresentedOf(layered.hwnd).alpha);
      return layered.form->WindowAlpha() < 255 || plain->WindowAlpha() < 255;
    });
    Pump();
    EXPECT_GT(shown_alphas.size(), 3u);  // The steps reached the screen.
    EXPECT_EQ(headless::PresentedOf(layered.hwnd).alpha, 255);
    // Three paints, one per control: the steps never repaint the tree.
    EXPECT_EQ(layered.paints, 3);
    // With a compositor the frame is sent once and only the opacity changes; without one each step
    // presents it again.
    if (compositor) EXPECT_EQ(layered.form->PresentCount(), 1);
    else EXPECT_GT(layered.form->PresentCount(), 3);
    EXPECT_EQ(layered.Pixel(90, 20), 0xFF3366CCu);
    EXPECT_EQ(plain->WindowAlpha(), 255);
    // The plain window ends at full alpha after at most two presents.
    EXPECT_LE(plain->PresentCount(), 2);
    DestroyWindow(plain_hwnd);
    EXPECT_TRUE(plain_gone);
    DestroyWindow(layered.hwnd);
    EXPECT_TRUE(layered.gone);
  }
}

// A change during a fade is painted and shown at the fade's alpha.
TEST_F(WindowTest, AChangeDuringAFadeIsPainted) {
  for (bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "compositor" : "none");
    headless::SetCompositorRunning(compositor);
    CountedForm counted;
    ASSERT_NE(counted.hwnd, nullptr);
    counted.form->Show(true, true);
    Pump();
    PumpWhile([&] { return counted.form->WindowAlpha() < 255; });
    Pump();
    // Set after the fade-in has finished: alpha 128 plus a new colour for b, both presented by one
    // pump.
    counted.form->SetWindowAlpha(128);
    static_cast<Control*>(counted.form->FindControlByName(L"b"))->SetBkColor(L"fade_green");
    Pump();
    EXPECT_EQ(headless::PresentedOf(counted.hwnd).alpha, 128);
    // b shows its new colour at full strength, the window's alpha being checked on its own.
    EXPECT_EQ(counted.Pixel(90, 20), 0xFF00FF00u);
    counted.form->SetWindowAlpha(255);
    Pump();
    EXPECT_EQ(headless::PresentedOf(counted.hwnd).alpha, 255);
    EXPECT_EQ(counted.Pixel(90, 20), 0xFF00FF00u);
    // a keeps its blue, so only b was repainted.
    EXPECT_EQ(counted.Pixel(10, 20), 0xFF3366CCu);
    DestroyWindow(counted.hwnd);
    EXPECT_TRUE(counted.gone);
  }
}

TEST_F(WindowTest, AWindowPaintedAheadShowsWithoutPaintingAgainAndStillFadesIn) {
  CountedForm ahead;
  ASSERT_NE(ahead.hwnd, nullptr);
  // Paints all three controls while the window is still hidden; nothing is presented, and the
  // alpha stays 255 until the show starts the fade.
  ahead.form->PaintAhead();
  EXPECT_EQ(ahead.paints, 3);
  EXPECT_EQ(ahead.form->PresentCount(), 0);  // Hidden: nothing presented yet.
  EXPECT_EQ(ahead.form->WindowAlpha(), 255);  // Its fade waits for the show.
  ahead.form->Show(true, true);
  Pump();
  // The fade still starts from transparent, and the frame drawn ahead is what it presents.
  EXPECT_EQ(headless::PresentedOf(ahead.hwnd).alpha, 0);  // The fade starts from nothing...
  PumpWhile([&] { return ahead.form->WindowAlpha() < 255; });
  Pump();
  EXPECT_EQ(headless::PresentedOf(ahead.hwnd).alpha, 255);  // ...to the end...
  EXPECT_EQ(ahead.form->PresentCount(), 1);  // ...sending its frame once...
  EXPECT_EQ(ahead.paints, 3);                // ...and painting nothing again.
  EXPECT_EQ(ahead.Pixel(90, 20), 0xFF3366CCu);

  // A change after the early paint is painted when the window shows.
  CountedForm changed;
  ASSERT_NE(changed.hwnd, nullptr);
  changed.form->PaintAhead();
  // b changes after the early paint, so showing the window has to paint b again while a keeps its
  // early pixels.
  static_cast<Control*>(changed.form->FindControlByName(L"b"))->SetBkColor(L"fade_green");
  changed.form->Show(true, true);
  PumpWhile([&] { return changed.form->WindowAlpha() < 255; });
  Pump();
  EXPECT_EQ(changed.Pixel(90, 20), 0xFF00FF00u);
  EXPECT_EQ(changed.Pixel(10, 20), 0xFF3366CCu);

  // A shown window is not painted ahead.
  const int before = changed.paints;
  // A window that is already shown is not painted ahead: the paint count does not move.
  changed.form->PaintAhead();
  EXPECT_EQ(changed.paints, before);
  DestroyWindow(ahead.hwnd);
  DestroyWindow(changed.hwnd);
  EXPECT_TRUE(ahead.gone && changed.gone);
}

TEST_F(WindowTest, CloseWaitsForTheFadeOut) {
  // Close fades the root out and posts WM_CLOSE only after 300 ms, so one pump leaves the window
  // alive; the loop then waits up to two seconds.
  form_->Close(5);
  Pump();
  EXPECT_FALSE(gone_);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!gone_ && std::chrono::steady_clock::now() < limit) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone_);
}

TEST_F(WindowTest, OptionGroupsAndLocalClasses) {
  Control* a = Named(L"a");
  Control* b = Named(L"b");
  EXPECT_TRUE(form_->JoinOptionGroup(L"g", a));
  // Joining twice is refused and leaves the group unchanged; the group keeps a and b in joining
  // order.
  EXPECT_FALSE(form_->JoinOptionGroup(L"g", a));
  EXPECT_TRUE(form_->JoinOptionGroup(L"g", b));
  ASSERT_NE(form_->OptionGroup(L"g"), nullptr);
  EXPECT_EQ(*form_->OptionGroup(L"g"), (std::vector<Control*>{a, b}));
  form_->LeaveOptionGroup(L"g", a);
  form_->LeaveOptionGroup(L"g", b);
  // The group disappears once its last member leaves.
  EXPECT_EQ(form_->OptionGroup(L"g"), nullptr);

  form_->AddLocalStyleClass(L"k", L"width=\"1\"");
  // Adding the same class name again replaces its attributes.
  form_->AddLocalStyleClass(L"k", L"width=\"2\"");
  EXPECT_EQ(form_->LocalStyleClassAttributes(L"k"), L"width=\"2\"");
  EXPECT_EQ(form_->LocalStyleClassAttributes(L"none"), L"");

  // "/" is appended to a bare folder but not to one that already ends in "\".
  form_->SetWindowResourceFolder(L"skin");
  EXPECT_EQ(form_->WindowResourceFolder(), L"skin/");
  form_->SetWindowResourceFolder(L"skin\\");
  EXPECT_EQ(form_->WindowResourceFolder(), L"skin\\");
}

}  // namespace
}  // namespace ui
