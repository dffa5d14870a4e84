// The builder's other controls: list boxes, tab box, tree, virtual list and
// combo, driven by synthetic input.
#include "controls/list_box.h"

#include <memory>
#include <string>
#include <vector>

#include "controls/combo.h"
#include "controls/family_test_support.h"
#include "controls/tab_box.h"
#include "controls/tree_view.h"
#include "controls/virtual_list_box.h"
#include "gtest/gtest.h"

namespace ui {
namespace {

using test::HostWindow;

std::unique_ptr<ListContainerElement> Row(const std::wstring& text, int height = 30) {
  auto row = std::make_unique<ListContainerElement>();
  row->SetText(text);
  row->SetFixedHeight(height, false);
  return row;
}

TEST(ListBoxTest, ClickAndKeysSelectAndScrollIntoView) {
  auto list = std::make_unique<ListBox>(std::make_unique<VLayout>());
  ListBox* l = list.get();
  l->SetAttribute(L"vscrollbar", L"true");
  for (int i = 0; i < 20; ++i)
    l->Add(Row(L"item " + std::to_wstring(i)));
  HostWindow host(std::move(list), {100, 100, 400, 300});
  std::vector<std::pair<int, int>> selects;
  l->AddEventHandler(kEventSelect, [&](EventArgs* a) {
    selects.push_back({static_cast<int>(a->w_param), static_cast<int>(a->l_param)});
    return true;
  });
  host.Click(50, 75);  // The third row.
  EXPECT_EQ(l->GetCurSel(), 2);
  EXPECT_TRUE(dynamic_cast<SelectableItem*>(l->GetItemAt(2))->IsSelected());
  l->SendEvent(kEventKeyDown, 0, 0, platform::VK_DOWN);
  EXPECT_EQ(l->GetCurSel(), 3);
  EXPECT_FALSE(dynamic_cast<SelectableItem*>(l->GetItemAt(2))->IsSelected());
  l->SendEvent(kEventKeyDown, 0, 0, platform::VK_END);
  EXPECT_EQ(l->GetCurSel(), 19);
  // The last row is in view: its bottom at the view's bottom.
  EXPECT_EQ(l->GetScrollPos().cy, 20 * 30 - 200);
  ASSERT_EQ(selects.size(), 3u);
  EXPECT_EQ(selects[0], std::make_pair(2, -1));
  EXPECT_EQ(selects[2], std::make_pair(19, 3));
  // A click after scrolling finds the row under the pointer.
  host.Click(50, 5);
  EXPECT_EQ(l->GetCurSel(), 13);
  // Removing the selected row leaves no selection; one before it shifts it.
  l->SelectItem(5);
  l->RemoveAt(1);
  EXPECT_EQ(l->GetCurSel(), 4);
  l->RemoveAt(4);
  EXPECT_EQ(l->GetCurSel(), -1);
}

TEST(TabBoxTest, ShowsTheSelectedChildOnly) {
  auto tabs = std::make_unique<TabBox>();
  TabBox* t = tabs.get();
  t->SetAttribute(L"selectedid", L"1");
  for (int i = 0; i < 3; ++i)
    t->Add(std::make_unique<Control>());
  HostWindow host(std::move(tabs));
  auto shown = [t] {
    std::string s;
    for (size_t i = 0; i < t->GetCount(); ++i)
      s += t->GetItemAt(i)->IsVisible() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(), "010");
  EXPECT_TRUE(t->SelectItem(2));
  EXPECT_EQ(shown(), "001");
  EXPECT_FALSE(t->SelectItem(3));
  EXPECT_EQ(shown(), "001");
  t->RemoveAt(0);
  EXPECT_EQ(t->GetCurSel(), 1);
  EXPECT_EQ(shown(), "01");
}

TEST(TreeViewTest, NodesExpandAndCollapseTheirSubtrees) {
  auto tree = std::make_unique<TreeView>();
  TreeView* view = tree.get();
  // Built as the layout builder builds it: children into their parents before
  // the parents join the tree.
  auto a = std::make_unique<TreeNode>();
  TreeNode* a_raw = a.get();
  a->SetText(L"a");
  auto a1 = std::make_unique<TreeNode>();
  TreeNode* a1_raw = a1.get();
  a1->SetText(L"a1");
  auto a1x = std::make_unique<TreeNode>();
  a1x->SetText(L"a1x");
  a1->Add(std::move(a1x));
  a->Add(std::move(a1));
  auto a2 = std::make_unique<TreeNode>();
  a2->SetText(L"a2");
  a->Add(std::move(a2));
  auto b = std::make_unique<TreeNode>();
  b->SetText(L"b");
  view->Add(std::move(a));
  view->Add(std::move(b));
  HostWindow host(std::move(tree));
  auto rows = [view] {
    std::wstring s;
    for (size_t i = 0; i < view->GetCount(); ++i) {
      auto* node = static_cast<TreeNode*>(view->GetItemAt(i));
      if (node->IsVisible())
        s += node->GetText() + L" ";
    }
    return s;
  };
  EXPECT_EQ(rows(), L"a a1 a1x a2 b ");
  EXPECT_EQ(a1_raw->GetDepth(), 1);
  EXPECT_EQ(a1_raw->GetMargin().left, 16);
  a1_raw->SetExpanded(false);
  EXPECT_EQ(rows(), L"a a1 a2 b ");
  a_raw->SetExpanded(false);
  EXPECT_EQ(rows(), L"a b ");
  // Expanding a shows a1 collapsed as it was.
  host.Click(50, 10);  // Clicking a node with children toggles it.
  EXPECT_TRUE(a_raw->IsExpanded());
  EXPECT_EQ(rows(), L"a a1 a2 b ");
  // A node added later goes after its parent's subtree.
  auto a3 = std::make_unique<TreeNode>();
  a3->SetText(L"a3");
  a_raw->AddChildNode(std::move(a3));
  EXPECT_EQ(rows(), L"a a1 a2 a3 b ");
  // Removing a node takes its subtree along.
  view->Remove(a1_raw);
  EXPECT_EQ(rows(), L"a a2 a3 b ");
  EXPECT_EQ(view->GetCount(), 4u);
}

class Rows : public VirtualListProvider {
 public:
  explicit Rows(size_t count) : count_(count) {}
  size_t GetElementCount() override { return count_; }
  std::unique_ptr<Control> CreateElement() override { return std::make_unique<ListContainerElement>(); }
  void FillElement(Control* element, size_t index) override {
    static_cast<ListContainerElement*>(element)->SetText(L"row " + std::to_wstring(index));
    ++fills;
  }
  size_t count_;
  int fills = 0;
};

TEST(VirtualListBoxTest, MakesControlsForTheRowsInViewOnly) {
  Rows provider(10000);
  auto list = std::make_unique<VirtualListBox>();
  VirtualListBox* l = list.get();
  l->SetAttribute(L"vscrollbar", L"true");
  l->SetAttribute(L"itemheight", L"20");
  l->SetDataProvider(&provider);
  HostWindow host(std::move(list), {100, 100, 400, 300});
  EXPECT_EQ(l->GetElementControlCount(), 12u);  // 200 / 20 + 2.
  EXPECT_EQ(l->GetScrollRange().cy, 10000 * 20 - 200);
  l->SetScrollPos({0, 20 * 5000 + 7});
  auto* first = static_cast<ListContainerElement*>(l->GetItemAt(0));
  EXPECT_EQ(first->GetText(), L"row 5000");
  EXPECT_EQ(l->RowOf(first), 5000);
  // A click selects the row under the pointer, by its row index.
  host.Click(50, 30);  // Content y 100037: row 5001.
  EXPECT_EQ(l->GetCurSel(), 5001);
  // Keys move by row index, scrolling the row into view.
  l->SendEvent(kEventKeyDown, 0, 0, platform::VK_END);
  EXPECT_EQ(l->GetCurSel(), 9999);
  EXPECT_EQ(l->GetScrollPos().cy, l->GetScrollRange().cy);
  l->SendEvent(kEventKeyDown, 0, 0, platform::VK_UP);
  EXPECT_EQ(l->GetCurSel(), 9998);
  // Fewer rows: the range and the controls follow.
  provider.count_ = 3;
  l->Refresh();
  EXPECT_EQ(l->GetElementControlCount(), 3u);
  EXPECT_EQ(l->GetScrollRange().cy, 0);
  EXPECT_EQ(l->GetCurSel(), -1);
}

TEST(ComboTest, PopupListSelectsAndCloses) {
  auto root = std::make_unique<Box>();
  auto combo = std::make_unique<Combo>();
  Combo* c = combo.get();
  c->SetFixedWidth(120, true, false);
  c->SetFixedHeight(24, false);
  for (const wchar_t* name : {L"north", L"south", L"east"})
    c->Add(Row(name, 24));
  root->Add(std::move(combo));
  HostWindow host(std::move(root), {100, 100, 400, 300});
  std::vector<int> selects;
  c->AddEventHandler(kEventSelect, [&](EventArgs* a) {
    selects.push_back(static_cast<int>(a->w_param));
    return true;
  });
  host.Click(50, 12);
  ASSERT_TRUE(c->IsDropDownOpen());
  platform::RECT popup;
  platform::GetWindowRect(c->GetDropDownWindow(), &popup);
  EXPECT_EQ(popup.left, 100);
  EXPECT_EQ(popup.top, 124);
  EXPECT_EQ(popup.bottom - popup.top, 72);
  // The second item, clicked in the popup.
  platform::headless::Click(platform::headless::MouseButton::kLeft, {150, 124 + 36}, 5000);
  host.Settle();
  EXPECT_FALSE(c->IsDropDownOpen());
  EXPECT_EQ(c->GetCurSel(), 1);
  EXPECT_EQ(c->GetText(), L"south");
  EXPECT_EQ(selects, std::vector<int>{1});
  // Keys step through the items without opening the popup.
  c->SendEvent(kEventKeyDown, 0, 0, platform::VK_DOWN);
  EXPECT_EQ(c->GetText(), L"east");
  // Escape in the popup closes it without a change.
  host.Click(50, 12);
  ASSERT_TRUE(c->IsDropDownOpen());
  platform::SendMessageW(c->GetDropDownWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
  EXPECT_FALSE(c->IsDropDownOpen());
  EXPECT_EQ(c->GetCurSel(), 2);
}

}  // namespace
}  // namespace ui
