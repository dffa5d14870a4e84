// Scrolling: ranges and bars fitted to the content, the scroll offset seen by
// children, wheel, keys, button repeat, rail paging and thumb dragging driven
// by synthetic input over a clock the test moves.
#include "controls/scroll_box.h"

#include <memory>
#include <vector>

#include "controls/family_test_support.h"
#include "controls/label.h"
#include "controls/test_clock.h"
#include "platform/utf8.h"
#include "gtest/gtest.h"
#include "ui_foundation/test_image_writer.h"
#include "ui_foundation/render/render_test_support.h"

namespace ui {
namespace {

using test::HostWindow;

// A 300 x 200 window whose root is a scroll box with |count| rows of 30.
class ScrollBoxTest : public ::testing::Test {
 protected:
  void Build(int count, const wchar_t* attributes = L"vscrollbar=\"true\"") {
    auto box = std::make_unique<ScrollableBox>(std::make_unique<VLayout>());
    box_ = box.get();
    box_->ApplyAttributeText(attributes);
    for (int i = 0; i < count; ++i)
      AddRow();
    host_ = std::make_unique<HostWindow>(std::move(box), platform::RECT{100, 100, 400, 300});
  }
  Control* AddRow() {
    auto row = std::make_unique<Label>();
    row->SetFixedHeight(30, false);
    row->SetFixedWidth(kLengthStretch, true, false);
    row->SetText(L"row " + std::to_wstring(rows_.size()));
    rows_.push_back(row.get());
    box_->Add(std::move(row));
    return rows_.back();
  }
  int Y() const { return box_->GetScrollPos().cy; }
  int RangeY() const { return box_->GetScrollRange().cy; }
  void RunAnimations() {
    for (int i = 0; i < 200 && box_->IsScrollAnimating(); ++i)
      clock_.Advance(16);
  }

  test::ManualTimers clock_;
  ScrollableBox* box_ = nullptr;
  std::vector<Control*> rows_;
  std::unique_ptr<HostWindow> host_;
};

TEST_F(ScrollBoxTest, RangeFollowsTheContentAndChildrenSeeTheOffset) {
  Build(20);
  EXPECT_EQ(RangeY(), 20 * 30 - 200);
  ScrollBar* bar = box_->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPos().right, 300);
  EXPECT_EQ(bar->GetPos().left, 300 - 16);
  // Children are never moved: only the offset they see changes.
  box_->SetScrollPos({0, 95});
  EXPECT_EQ(rows_[5]->GetPos().top, 150);
  EXPECT_EQ(rows_[5]->GetScrollOffset().y, 95);
  // A hit at y = 10 lands on the row at content y 105.
  Control* hit = host_->window()->FindControlAt({50, 10});
  EXPECT_EQ(hit, rows_[3]) << (hit ? hit->GetPos().top : -1);
  // Clamped at both ends.
  box_->SetScrollPos({0, 5000});
  EXPECT_EQ(Y(), 400);
  box_->SetScrollPos({0, -3});
  EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollBoxTest, ContentThatStopsOverflowingResetsAndHidesTheBar) {
  Build(20);
  box_->SetScrollPos({0, 100});
  for (int i = 19; i >= 5; --i)
    box_->RemoveAt(i);
  host_->Settle();
  EXPECT_EQ(RangeY(), 0);
  EXPECT_EQ(Y(), 0);
  EXPECT_FALSE(box_->GetVerticalScrollBar()->IsVisible());
}

TEST_F(ScrollBoxTest, HoldEndKeepsTheViewAtTheEndOnlyWhenItWasThere) {
  Build(10, L"vscrollbar=\"true\" holdend=\"true\"");
  box_->ScrollToBottom();
  EXPECT_EQ(Y(), 100);
  AddRow();
  AddRow();
  host_->Settle();
  EXPECT_EQ(RangeY(), 160);
  EXPECT_EQ(Y(), 160);
  box_->SetScrollPos({0, 40});
  AddRow();
  host_->Settle();
  EXPECT_EQ(RangeY(), 190);
  EXPECT_EQ(Y(), 40);
}

TEST_F(ScrollBoxTest, WheelOverAChildScrollsAndQuickNotchesAddUp) {
  Build(20);
  std::vector<int> log;
  box_->AddEventHandler(kEventScrollChange, [&log](EventArgs* a) {
    log.push_back(a->type);
    return true;
  });
  // Two notches down before the first animation ends: two units.
  host_->Wheel(50, 50, -120);
  clock_.Advance(16);
  host_->Wheel(50, 50, -120);
  RunAnimations();
  EXPECT_EQ(Y(), 60);
  EXPECT_FALSE(log.empty());
  host_->Wheel(50, 50, 120);
  RunAnimations();
  EXPECT_EQ(Y(), 30);
  // A small delta moves by itself, not by the unit.
  host_->Wheel(50, 50, -10);
  RunAnimations();
  EXPECT_EQ(Y(), 40);
}

TEST_F(ScrollBoxTest, Keys) {
  Build(20);
  struct Case {
    int key;
    int expected;
  };
  const Case cases[] = {{platform::VK_NEXT, 200}, {platform::VK_DOWN, 230},
                        {platform::VK_UP, 200},   {platform::VK_PRIOR, 0},
                        {platform::VK_END, 400},  {platform::VK_HOME, 0}};
  for (const Case& c : cases) {
    box_->SendEvent(kEventKeyDown, 0, 0, static_cast<wchar_t>(c.key));
    RunAnimations();
    EXPECT_EQ(Y(), c.expected) << c.key;
  }
}

TEST_F(ScrollBoxTest, ArrowButtonRepeatsAfterFiveTicks) {
  Build(40, L"vscrollbar=\"true\" vscrollbarstyle=\"autohidescroll=&quot;false&quot;\"");
  ScrollBar* bar = box_->GetVerticalScrollBar();
  const platform::RECT down = bar->GetButton2Rect();
  const int x = (down.left + down.right) / 2, y = (down.top + down.bottom) / 2;
  host_->Press(x, y);
  // One step at once; the repeat waits five ticks of 50 ms.
  EXPECT_EQ(box_->GetScrollTargetY(), 30);
  for (int i = 0; i < 5; ++i)
    clock_.Advance(ScrollBar::kRepeatMs);
  EXPECT_EQ(box_->GetScrollTargetY(), 30);
  clock_.Advance(ScrollBar::kRepeatMs);
  clock_.Advance(ScrollBar::kRepeatMs);
  EXPECT_EQ(box_->GetScrollTargetY(), 90);
  host_->Release(x, y);
  for (int i = 0; i < 10; ++i)
    clock_.Advance(ScrollBar::kRepeatMs);
  RunAnimations();
  EXPECT_EQ(Y(), 90);
}

TEST_F(ScrollBoxTest, RailPagesTowardsThePointerUntilTheThumbPassesIt) {
  Build(40);
  ScrollBar* bar = box_->GetVerticalScrollBar();
  const platform::RECT thumb = bar->GetThumbRect();
  const int x = (thumb.left + thumb.right) / 2;
  host_->Press(x, 100);
  EXPECT_EQ(Y(), 200);  // One page at once.
  for (int i = 0; i < 30; ++i)
    clock_.Advance(ScrollBar::kRepeatMs);
  // Paged until the thumb reached the pointer, then stopped.
  EXPECT_GE(bar->GetThumbRect().bottom, 100);
  EXPECT_LE(bar->GetThumbRect().top, 100);
  EXPECT_EQ(Y(), 400);
  host_->Release(x, 100);
}

TEST_F(ScrollBoxTest, ThumbDragMovesByTheTrackShare) {
  Build(40);
  ScrollBar* bar = box_->GetVerticalScrollBar();
  const platform::RECT thumb = bar->GetThumbRect();
  const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
  const int track = 200 - (thumb.bottom - thumb.top) - 32;
  host_->Press(x, y);
  host_->MoveTo(x, y + 20);
  clock_.Advance(ScrollBar::kRepeatMs);
  EXPECT_EQ(Y(), 20 * RangeY() / track);
  host_->MoveTo(x, y + 400);
  clock_.Advance(ScrollBar::kRepeatMs);
  EXPECT_EQ(Y(), RangeY());
  host_->Release(x, y + 400);
  EXPECT_NE(bar->GetThumbState(), ControlState::kPushed);
}

TEST_F(ScrollBoxTest, PaintsOnlyTheRowsInView) {
  Build(500);
  auto context = testing::MakeContext(300, 200);
  box_->SetScrollPos({0, 3000});
  box_->Paint(context.get(), {0, 0, 300, 200});
  // 200 pixels show 7 or 8 rows of 30 at any offset.
  EXPECT_LE(box_->last_painted_children(), 8u);
  EXPECT_GE(box_->last_painted_children(), 7u);
  // A hidden row after the layout is not painted.
  rows_[101]->SetVisible(false);
  box_->Paint(context.get(), {0, 0, 300, 200});
  EXPECT_LE(box_->last_painted_children(), 7u);
}

TEST_F(ScrollBoxTest, PicturesFarFromTheViewAreDroppedAndComeBack) {
  const std::string file = ::testing::TempDir() + "family_row.png";
  ASSERT_TRUE(test::WriteFile(file, test::EncodePng(4, 4, std::vector<test::Argb>(16, 0xFF808080))));
  Build(200);
  const std::wstring image = L"bkimage=\"file='" + platform::Utf8ToWide(file) + L"'\"";
  for (Control* row : rows_)
    row->ApplyAttributeText(image);
  auto context = testing::MakeContext(300, 200);
  box_->Paint(context.get(), {0, 0, 300, 200});  // Pictures load as rows paint.
  Control* first = rows_[0];
  ASSERT_NE(first->GetBkImageRecord()->picture(), nullptr);
  // 900 down: row 0 lies beyond the 730-pixel band and lets go; the rows
  // in the band take the picture from the cache, which the rows still
  // holding it keep.
  box_->SetScrollPos({0, 900});
  EXPECT_EQ(first->GetBkImageRecord()->picture(), nullptr);
  EXPECT_NE(rows_[40]->GetBkImageRecord()->picture(), nullptr);
  // Back to the top: row 0 takes it from the cache again, rows past the
  // band let go.
  box_->SetScrollPos({0, 0});
  EXPECT_NE(first->GetBkImageRecord()->picture(), nullptr);
  EXPECT_EQ(rows_[40]->GetBkImageRecord()->picture(), nullptr);
  // A long jump releases every picture near the top.
  box_->SetScrollPos({0, 3000});
  for (int i : {0, 10, 30})
    EXPECT_EQ(rows_[i]->GetBkImageRecord()->picture(), nullptr) << i;
}

TEST(ScrollBarTest, StandAloneBarStepsByItsLineSize) {
  auto root = std::make_unique<Box>();
  auto bar = std::make_unique<ScrollBar>();
  ScrollBar* b = bar.get();
  b->SetFixedHeight(200, false);
  b->ApplyAttributeText(L"range=\"300\" value=\"150\" autohidescroll=\"false\"");
  root->Add(std::move(bar));
  test::ManualTimers clock;
  HostWindow host(std::move(root));
  // 200 high, 16 buttons, range 300, position 150: thumb 67 long from 66.
  EXPECT_EQ(b->GetThumbRect().top, 66);
  EXPECT_EQ(b->GetThumbRect().bottom, 133);
  host.Click(8, 195);
  EXPECT_EQ(b->GetScrollPos(), 158);
  host.Click(8, 5);
  EXPECT_EQ(b->GetScrollPos(), 150);
  b->SetScrollRange(100);
  EXPECT_EQ(b->GetScrollPos(), 100);
  b->SetScrollRange(0);
  EXPECT_FALSE(b->IsVisible());
}

}  // namespace
}  // namespace ui
