// Controls inside a real window over the headless backend: invalidation,
// hover against the window's hot control, focus, deferred destruction and
// window-wide receivers of declarative events.
#include <memory>
#include <string>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "gtest/gtest.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"
#include "ui_foundation/window/window_test_support.h"

namespace ui {
namespace {

using platform::RECT;

// A Window that changes only the class name it reports.
class HostWindow : public Window {
 public:
  std::wstring WindowClassName() const override { return L"DskmControlsHost"; }
};

// Sets *gone_ when destroyed, so a test sees exactly when the control is deleted; the flag must
// outlive the probe.
class Probe : public Control {
 public:
  explicit Probe(bool* gone) : gone_(gone) {}
  ~Probe() override { *gone_ = true; }

 private:
  bool* gone_;
};

// A 100 x 100 window whose root box holds a 50 x 50 box "inner" with a
// 20 x 20 child "leaf" at (10, 10), and a 20 x 20 "side" at (60, 0).
class ControlWindowTest : public ::testing::Test {
 protected:
  // Names and sizes are applied before the controls are added. The tree is attached and shown,
  // then the root is laid out and the window validated, so every test starts from an empty update
  // region.
  void SetUp() override {
    window_ = std::make_unique<HostWindow>();
    hwnd_ = window_->Create(nullptr, L"controls", platform::WS_POPUP, 0, false,
                            RECT{0, 0, 100, 100});
    ASSERT_NE(hwnd_, nullptr);
    auto root = std::make_unique<Box>();
    root_ = root.get();
    auto inner = std::make_unique<Box>();
    inner->ApplyAttributeText(L"name=\"inner\" width=\"50\" height=\"50\"");
    inner_ = inner.get();
    auto leaf = std::make_unique<Control>();
    leaf->ApplyAttributeText(L"name=\"leaf\" width=\"20\" height=\"20\" margin=\"10,10,0,0\"");
    leaf_ = leaf.get();
    inner->Add(std::move(leaf));
    root->Add(std::move(inner));
    auto side = std::make_unique<Control>();
    side->ApplyAttributeText(L"name=\"side\" width=\"20\" height=\"20\" margin=\"60,0,0,0\"");
    side_ = side.get();
    root->Add(std::move(side));
    // The unique_ptr gives up the tree here; the raw member pointers stay usable while the window
    // holds it.
    window_->AttachRoot(root.release());
    window_->Show(true, true);
    test::Pump();
    // Laying out the 100 x 100 root puts leaf at {10, 10, 30, 30} inside inner and side at {60, 0,
    // 80, 20}.
    root_->SetPos({0, 0, 100, 100});
    Validate();
  }
  // The native window is destroyed before the Window object is released.
  void TearDown() override {
    platform::DestroyWindow(hwnd_);
    window_.reset();
  }

  // Pumping first delivers queued paints and invalidations, so marking the client area valid
  // afterwards leaves nothing pending.
  void Validate() {
    test::Pump();
    platform::ValidateRect(hwnd_, nullptr);
  }
  // With nothing pending the rectangle is {0, 0, 0, 0}, which the tests compare against.
  RECT UpdateRect() {
    RECT r{};
    platform::GetUpdateRect(hwnd_, &r, false);
    return r;
  }
  // SendMessageW delivers synchronously, so hover state is already updated when this returns; the
  // client point travels as the message's lParam.
  void MoveMouse(int x, int y) {
    platform::SendMessageW(hwnd_, platform::WM_MOUSEMOVE, 0, test::At(x, y));
  }

  std::unique_ptr<HostWindow> window_;
  platform::HWND hwnd_ = nullptr;
  Box* root_ = nullptr;
  Box* inner_ = nullptr;
  Control* leaf_ = nullptr;
  Control* side_ = nullptr;
};

TEST_F(ControlWindowTest, MovingAControlRepaintsOldAndNewAreaWithinItsAncestors) {
  ASSERT_EQ(leaf_->GetPos(), (RECT{10, 10, 30, 30}));
  std::vector<RECT> resized;
  leaf_->AddEventHandler(kEventResize, [&resized](EventArgs* args) {
    resized.push_back(args->sender->GetPos());
    return true;
  });
  // The old {10, 10, 30, 30} and new {40, 40, 60, 60} together span {10, 10, 60, 60}, clipped by
  // inner {0, 0, 50, 50} to {10, 10, 50, 50}.
  leaf_->SetPos({40, 40, 60, 60});
  EXPECT_EQ(UpdateRect(), (RECT{10, 10, 50, 50}));
  EXPECT_EQ(resized, (std::vector<RECT>{{40, 40, 60, 60}}));

  // The same rectangle again repaints nothing and raises nothing.
  Validate();
  leaf_->SetPos({40, 40, 60, 60});
  EXPECT_EQ(UpdateRect(), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(resized.size(), 1u);

  // Only what lies inside the ancestors is repainted, and nothing when both
  // rectangles lie outside.
  leaf_->SetPos({70, 70, 80, 80});
  EXPECT_EQ(UpdateRect(), (RECT{40, 40, 50, 50}));
  Validate();
  leaf_->SetPos({85, 85, 95, 95});
  EXPECT_EQ(UpdateRect(), (RECT{0, 0, 0, 0}));
}

TEST_F(ControlWindowTest, LeavingAChildIntoItsBoxKeepsTheBoxHot) {
  // (15, 15) lies in leaf and in inner, so both are hot. (40, 40) leaves leaf but stays in inner.
  // (65, 5) lies in side only.
  MoveMouse(15, 15);
  EXPECT_EQ(leaf_->GetState(), ControlState::kHot);
  EXPECT_EQ(inner_->GetState(), ControlState::kHot);
  MoveMouse(40, 40);
  EXPECT_EQ(leaf_->GetState(), ControlState::kNormal);
  EXPECT_EQ(inner_->GetState(), ControlState::kHot);
  MoveMouse(65, 5);
  EXPECT_EQ(side_->GetState(), ControlState::kHot);
  EXPECT_EQ(inner_->GetState(), ControlState::kNormal);
}

TEST_F(ControlWindowTest, FocusFollowsSetFocusUnlessRefusedAndHidingDropsIt) {
  leaf_->SetFocus();
  EXPECT_EQ(window_->FocusControl(), leaf_);
  EXPECT_TRUE(leaf_->IsFocused());
  side_->ApplyAttributeText(L"nofocus=\"false\"");
  side_->SetFocus();
  EXPECT_EQ(window_->FocusControl(), leaf_);
  // Hiding the box that contains the focused leaf clears both the window's focus control and the
  // leaf's own flag.
  inner_->SetVisible(false);
  EXPECT_EQ(window_->FocusControl(), nullptr);
  EXPECT_FALSE(leaf_->IsFocused());
}

TEST_F(ControlWindowTest, RemovingFromItsOwnHandlerWaitsForTheMessageLoop) {
  bool gone = false;
  auto probe = std::make_unique<Probe>(&gone);
  Control* raw = probe.get();
  root_->Add(std::move(probe));
  raw->AddEventHandler(kEventClick, [this, raw, &gone](EventArgs*) {
    // The control leaves the tree at once, yet deletion waits for the queued work that test::Pump
    // runs.
    root_->Remove(raw);
    EXPECT_FALSE(gone);
    return true;
  });
  raw->SendEvent(kEventClick);
  EXPECT_FALSE(gone);
  EXPECT_EQ(root_->GetItemIndex(raw), -1);
  test::Pump();
  EXPECT_TRUE(gone);
}

TEST_F(ControlWindowTest, DeclarativeReceiversAreLookedUpWhereTheirPrefixSays) {
  // Without a prefix the window is searched by exact name, so "side" is found outside inner's
  // subtree.
  AttachDeclarativeEvent(inner_, false, L"valuechange", L"side", L"dataid=\"window\"");
  // Two receivers: "./side" is not in inner's subtree and so is skipped, while "./LEAF" matches
  // "leaf" ignoring case.
  AttachDeclarativeEvent(inner_, false, L"valuechange", L"./side ./LEAF", L"bkcolor=\"red\"");
  inner_->SendEvent(kEventValueChange);
  // Without the prefix the whole window is searched; with it only the
  // subtree, where "side" is not.
  EXPECT_EQ(side_->GetDataId(), L"window");
  EXPECT_EQ(side_->GetBkColor(), L"");
  EXPECT_EQ(leaf_->GetBkColor(), L"red");

  // Exact names in the window.
  AttachDeclarativeEvent(inner_, false, L"select", L"SIDE", L"dataid=\"upper\"");
  inner_->SendEvent(kEventSelect);
  EXPECT_EQ(side_->GetDataId(), L"window");
}

TEST_F(ControlWindowTest, AddingAfterTheWindowIndexesTheSubtreeAndRelayouts) {
  auto box = std::make_unique<HBox>();
  auto named = std::make_unique<Control>();
  named->SetName(L"late");
  Control* late = named.get();
  box->Add(std::move(named));
  box->ApplyAttributeText(L"float=\"true\" width=\"30\" height=\"10\" margin=\"0,80,0,0\"");
  ASSERT_TRUE(root_->Add(std::move(box)));
  // Adding to a root that is already in the window indexes the new subtree's names and sets its
  // window.
  EXPECT_EQ(window_->FindControlByName(L"late"), late);
  EXPECT_EQ(late->GetWindow(), window_.get());
  EXPECT_TRUE(window_->IsArrangePending());
  // The pending arrange runs when the window paints, so invalidating and pumping brings the float
  // box to margin top 80 with width 30 and height 10, which places late at {0, 80, 30, 90}.
  platform::InvalidateRect(hwnd_, nullptr, false);
  test::Pump();
  EXPECT_EQ(late->GetPos(), (RECT{0, 80, 30, 90}));
}

}  // namespace
}  // namespace ui
