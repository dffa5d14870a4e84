/*
 * Tests the placement rules of the row, column, plain and tile layouts through real boxes: how
 * stretch space is split and rounded, how fixed, min and max sizes, margins, alignment and child
 * margins shape each slot, and how hidden and floating children are treated. Further cases cover
 * auto sizes taken from a text extent, hit testing through padding and the mouse-child switch, and
 * the destruction of removed children. AddChild builds a sized child with attribute text, adds it,
 * and returns its raw pointer for the checks.
 */
#include <memory>
#include <vector>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/layout.h"
#include "gtest/gtest.h"

namespace ui {
namespace {

using platform::RECT;

// A control with a fixed text extent, for auto sizes.
class TextControl : public Control {
 public:
  // The text extent is fixed, so an auto-sized child measures to exactly this size.
  explicit TextControl(platform::SIZE text) : text_(text) {}
  platform::SIZE MeasureTextSize(platform::SIZE, bool*) override { return text_; }

 private:
  platform::SIZE text_;
};

// The raw pointer is taken before the move, because the unique_ptr is empty after Add.
Control* AddChild(Box* box, int width, int height, const wchar_t* attributes = L"") {
  auto child = std::make_unique<Control>();
  child->SetFixedWidth(width, true, false);
  child->SetFixedHeight(height, false);
  child->ApplyAttributeText(attributes);
  Control* raw = child.get();
  box->Add(std::move(child));
  return raw;
}

// On a mismatch the message names the child and spells out its rect.
void ExpectRects(const std::vector<Control*>& controls, const std::vector<RECT>& expected) {
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    const RECT r = controls[i]->GetPos();
    EXPECT_EQ(r, expected[i]) << "child " << i << ": " << r.left << "," << r.top << ","
                              << r.right << "," << r.bottom;
  }
}

// 100 / 3 is 33, remainder 1: the first child gets 34, the others 33.
TEST(BoxLayoutTest, StretchSharesGiveTheRemainderToTheFirstChildren) {
  HBox box;
  std::vector<Control*> c{AddChild(&box, kLengthStretch, kLengthStretch),
                          AddChild(&box, kLengthStretch, kLengthStretch),
                          AddChild(&box, kLengthStretch, kLengthStretch)};
  box.SetPos({0, 0, 100, 20});
  ExpectRects(c, {{0, 0, 34, 20}, {34, 0, 67, 20}, {67, 0, 100, 20}});

  // 101 - 30 fixed leaves 71, split 36 and 35, with the extra unit going to the first child.
  VBox column;
  std::vector<Control*> v{AddChild(&column, 10, kLengthStretch),
                          AddChild(&column, 10, kLengthStretch),
                          AddChild(&column, 10, 30)};
  column.SetPos({0, 0, 10, 101});
  ExpectRects(v, {{0, 0, 10, 36}, {0, 36, 10, 71}, {0, 71, 10, 101}});
}

// The fixed 80 is kept in a 60-wide row; the stretch child gets zero width at 80, outside the box.
TEST(BoxLayoutTest, FixedChildKeepsItsWidthWhenTheRowIsTooNarrow) {
  HBox box;
  std::vector<Control*> c{AddChild(&box, 80, kLengthStretch),
                          AddChild(&box, kLengthStretch, kLengthStretch)};
  box.SetPos({0, 0, 60, 10});
  ExpectRects(c, {{0, 0, 80, 10}, {80, 0, 80, 10}});
}

TEST(BoxLayoutTest, ChildMarginCountsOnlyFlowingVisibleChildren) {
  HBox box;
  box.ApplyAttributeText(L"childmargin=\"10\" padding=\"2,3,4,5\"");
  Control* a = AddChild(&box, 20, 10);
  Control* hidden = AddChild(&box, 20, 10, L"visible=\"false\"");
  Control* floating = AddChild(&box, 5, 5, L"float=\"true\" halign=\"right\" valign=\"bottom\" margin=\"0,0,1,1\"");
  Control* b = AddChild(&box, kLengthStretch, 10);
  Control* c = AddChild(&box, 20, 10);
  // Floating: the inner rect is {2, 3, 102, 25}; right and bottom aligned with margins of 1 gives
  // {96, 19, 101, 24}. The hidden child is never placed.
  box.SetPos({0, 0, 106, 30});
  // Inner area 2..102 (100 wide): 20 + 20 + two gaps of 10 leave 40.
  ExpectRects({a, b, c}, {{2, 3, 22, 13}, {32, 3, 72, 13}, {82, 3, 102, 13}});
  // The floating child sits in the whole inner area by its own margin and
  // alignment and does not move its neighbours.
  EXPECT_EQ(floating->GetPos(), (RECT{96, 19, 101, 24}));
  EXPECT_EQ(hidden->GetPos(), (RECT{0, 0, 0, 0}));

  // The measured size of an auto box follows the same rule.
  HBox auto_box;
  auto_box.SetFixedWidth(kLengthAuto, true, false);
  auto_box.SetFixedHeight(kLengthAuto, false);
  auto_box.ApplyAttributeText(L"childmargin=\"10\" padding=\"2,3,4,5\"");
  AddChild(&auto_box, 20, 10);
  AddChild(&auto_box, 20, 10, L"visible=\"false\"");
  AddChild(&auto_box, 20, 10, L"float=\"true\"");
  AddChild(&auto_box, 30, 12, L"margin=\"1,1,1,1\"");
  // Only the two flowing visible children count: 20, one gap of 10, and 30 plus its 2 of margin,
  // between padding of 2 and 4; the height is the taller child, 12 plus 2, between 3 and 5.
  EXPECT_EQ(auto_box.MeasureSize({1000, 1000}), (platform::SIZE{2 + 20 + 10 + 32 + 4, 3 + 14 + 5}));
}

TEST(BoxLayoutTest, MarginsMinAndMaxShapeEachSlot) {
  HBox box;
  Control* capped = AddChild(&box, kLengthStretch, kLengthStretch, L"maxwidth=\"20\" maxheight=\"7\"");
  Control* raised = AddChild(&box, 10, 4, L"minwidth=\"30\" minheight=\"6\" margin=\"5,3,7,2\"");
  Control* stretch = AddChild(&box, kLengthStretch, 9, L"valign=\"center\"");
  Control* bottom = AddChild(&box, 4, 9, L"valign=\"bottom\" margin=\"0,0,0,1\"");
  // Left edges advance by the placed width: the capped child ends at 20, so raised starts at 20 +
  // 5 = 25 and ends at 55; 55 + 7 = 62 starts the stretch child. Heights: the minimum of 6 under a
  // top margin of 3; 9 centred in 20 at 5; bottom aligned under a margin of 1 at 10..19.
  box.SetPos({0, 0, 150, 20});
  // Fixed total: 42 (raised with its margins) + 4; the two stretch children
  // get 52 each, the first is capped at 20 without giving its share away.
  ExpectRects({capped, raised, stretch, bottom},
              {{0, 0, 20, 7}, {25, 3, 55, 9}, {62, 5, 114, 14}, {114, 10, 118, 19}});
}

TEST(BoxLayoutTest, AlignmentOfNarrowerChildrenInAColumn) {
  VBox column;
  Control* centred = AddChild(&column, 20, 10, L"halign=\"center\" margin=\"4,0,0,0\"");
  Control* right = AddChild(&column, 20, 10, L"halign=\"right\" margin=\"0,0,3,0\"");
  Control* stretch = AddChild(&column, kLengthStretch, 10, L"margin=\"6,0,6,0\"");
  // Centred: (100 - 4 - 20) / 2 = 38, plus the left margin 4, is 42. Right: 100 - 3 = 97. The
  // stretch child fills 6..94. Tops stack at 0, 10 and 20.
  column.SetPos({0, 0, 100, 100});
  ExpectRects({centred, right, stretch}, {{42, 0, 62, 10}, {77, 10, 97, 20}, {6, 20, 94, 30}});
}

TEST(BoxLayoutTest, PlainBoxOverlapsChildrenAndMeasuresEmptyAsSentinel) {
  Box box;
  Control* a = AddChild(&box, 30, 20, L"halign=\"center\" valign=\"center\"");
  Control* b = AddChild(&box, kLengthStretch, kLengthStretch, L"margin=\"1,2,3,4\"");
  // The inner rect is {10, 10, 110, 60}. The 30 x 20 child is centred at 10 + 35 and 10 + 15; the
  // stretch child fills it less its margins.
  box.SetPos({10, 10, 110, 60});
  ExpectRects({a, b}, {{45, 25, 75, 45}, {11, 12, 107, 56}});

  Box empty;
  empty.ApplyAttributeText(L"width=\"auto\" height=\"auto\" padding=\"1,2,3,4\"");
  AddChild(&empty, 10, 10, L"visible=\"false\"");
  // The only child is hidden; padding adds 1 + 3 across and 2 + 4 down.
  EXPECT_EQ(empty.MeasureSize({500, 500}), (platform::SIZE{-9999 + 4, -9999 + 6}));
}

TEST(BoxLayoutTest, TilesShareTheWidthAmongColumns) {
  TileBox tiles;
  tiles.ApplyAttributeText(L"itemsize=\"100,0\"");
  std::vector<Control*> c;
  for (int i = 0; i < 4; ++i)
    c.push_back(AddChild(&tiles, 50, 30));
  // 350 / 3 is 116, remainder 2, giving cells 117, 117, 116. A 50-wide child centres at 33 into
  // each: 33, 117 + 33 and 234 + 33. The fourth tile wraps to the row at 30.
  tiles.SetPos({0, 0, 350, 200});
  auto* layout = static_cast<TileLayout*>(tiles.GetLayout());
  EXPECT_EQ(layout->GetColumns(), 3);
  // Cells of 117, 117 and 116; each child centred in its cell.
  ExpectRects(c, {{33, 0, 83, 30}, {150, 0, 200, 30}, {267, 0, 317, 30}, {33, 30, 83, 60}});

  TileBox two;
  two.ApplyAttributeText(L"columns=\"2\" childmargin=\"10\"");
  Control* a = AddChild(&two, kLengthStretch, 20);
  Control* b = AddChild(&two, 40, kLengthStretch);
  Control* d = AddChild(&two, 40, 10);
  // d lands in row two at 20 + 10 (the child margin) = 30, centred at 5 + 25 = 30 in its cell.
  two.SetPos({0, 0, 200, 200});
  // Cells 100 wide less half the child margin on each side: 5..95, 105..195.
  // Row one is as tall as its tallest fixed member (20); b stretches to it.
  ExpectRects({a, b, d}, {{5, 0, 95, 20}, {130, 0, 170, 20}, {30, 30, 70, 40}});
}

TEST(BoxLayoutTest, AutoSizeFollowsTheTextAndWrapsToTheSlot) {
  HBox box;
  auto text = std::make_unique<TextControl>(platform::SIZE{37, 12});
  text->ApplyAttributeText(L"width=\"auto\" height=\"auto\"");
  Control* label = text.get();
  box.Add(std::move(text));
  Control* after = AddChild(&box, 10, 10);
  // The label takes its text extent 37 x 12; the next child starts at 37.
  box.SetPos({0, 0, 100, 40});
  ExpectRects({label, after}, {{0, 0, 37, 12}, {37, 0, 47, 10}});

  // A changed text size is seen only after the estimate is marked stale.
  EXPECT_FALSE(label->IsReEstimateSize());
}

TEST(BoxLayoutTest, HitTestFindsTheTopmostChildInsideThePadding) {
  Box root;
  root.ApplyAttributeText(L"padding=\"10,10,10,10\"");
  Control* under = AddChild(&root, kLengthStretch, kLengthStretch);
  Control* over = AddChild(&root, 20, 20);
  // The margin of -10 puts this child at {0, 0, 5, 5} in the padding, where a non-floating child
  // is never found.
  Control* outside = AddChild(&root, 5, 5, L"margin=\"-10,-10,0,0\"");
  Control* floating = AddChild(&root, 5, 5, L"float=\"true\" margin=\"-10,80,0,0\"");
  root.SetPos({0, 0, 100, 100});
  ASSERT_EQ(floating->GetPos(), (RECT{0, 90, 5, 95}));
  ASSERT_EQ(outside->GetPos(), (RECT{0, 0, 5, 5}));

  // The test accepts any control, so the result shows only which control the walk reaches first.
  auto hit = [&root](int x, int y) {
    platform::POINT p{x, y};
    return root.FindControl([](Control* c, void*) { return c; }, &p,
                            kFindVisible | kFindHitTest | kFindTopFirst);
  };
  EXPECT_EQ(hit(15, 15), over);
  EXPECT_EQ(hit(50, 50), under);
  // In the padding only a floating child counts; the box itself is found.
  EXPECT_EQ(hit(2, 2), &root);
  EXPECT_EQ(hit(2, 92), floating);
  // Outside the box's own rect nothing is found, not even the box.
  EXPECT_EQ(hit(150, 50), nullptr);

  root.SetMouseChildEnabled(false);
  EXPECT_EQ(hit(15, 15), &root);
  root.SetMouseChildEnabled(true);
  // With over not taking the mouse, the point falls through to under, the child below it.
  over->SetMouseEnabled(false);
  EXPECT_EQ(hit(15, 15), under);
  // With under hidden, no child covers the point and the box is found.
  under->SetVisible(false);
  EXPECT_EQ(hit(50, 50), &root);
}

TEST(BoxLayoutTest, RemovingWithoutAWindowDestroysAtOnce) {
  // Records its destruction through the flag it was given.
  struct Probe : Control {
    explicit Probe(bool* gone) : gone_(gone) {}
    ~Probe() override { *gone_ = true; }
    bool* gone_;
  };
  bool gone = false;
  VBox box;
  auto probe = std::make_unique<Probe>(&gone);
  Control* raw = probe.get();
  ASSERT_TRUE(box.Add(std::move(probe)));
  EXPECT_EQ(raw->GetParent(), &box);
  // Null is refused, and so is index 5 with one child; the refused control is destroyed with its
  // unique_ptr.
  EXPECT_FALSE(box.Add(nullptr));
  EXPECT_FALSE(box.AddAt(std::make_unique<Control>(), 5));
  // No window, so Remove deletes the child at once.
  EXPECT_TRUE(box.Remove(raw));
  EXPECT_TRUE(gone);
  EXPECT_EQ(box.GetCount(), 0u);
  // The child is no longer listed, so a second Remove is refused.
  EXPECT_FALSE(box.Remove(raw));
}

}  // namespace
}  // namespace ui
