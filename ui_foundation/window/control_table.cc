/*
 * Creates built-in controls from element names and answers type questions about controls. One
 * name-to-maker table is built on first use and searched by CreateControlByName. Each maker
 * returns a new control, and list and tab boxes also receive a freshly made layout. The type
 * checks use dynamic_cast, so they accept derived classes and return false for a null control.
 */
#include "ui_foundation/window/control_table.h"

#include <functional>
#include <memory>
#include <unordered_map>

#include "controls/box.h"
#include "controls/button.h"
#include "controls/check_box.h"
#include "controls/combo.h"
#include "controls/list_box.h"
#include "controls/control.h"
#include "controls/label.h"
#include "controls/layout.h"
#include "controls/option.h"
#include "controls/progress.h"
#include "controls/rich_edit.h"
#include "controls/scroll_box.h"
#include "controls/tab_box.h"
#include "controls/tree_view.h"
#include "controls/virtual_list_box.h"
#include "controls/scroll_bar.h"

namespace ui {
namespace {

using Maker = Control* (*)();

// Default-constructs T; the table stores a pointer to each instantiation.
template <typename T>
Control* Make() {
  return new T();
}

// A list box (or a tab box) with the layout its element name asks for.
template <typename T, typename L>
Control* MakeWith() {
  // The layout is made here and its ownership moves into the new control, so no two controls share
  // a layout.
  return new T(std::make_unique<L>());
}

const std::unordered_map<std::wstring, Maker>& Table() {
  // Created once on the first call, as a function-local static, and never destroyed, so lookups
  // stay valid even while other statics are torn down at exit.
  static const auto* table = new std::unordered_map<std::wstring, Maker>{
      {L"Control", &Make<Control>},
      {L"Box", &Make<Box>},
      {L"HBox", &Make<HBox>},
      {L"VBox", &Make<VBox>},
      {L"TileBox", &Make<TileBox>},
      {L"Label", &Make<Label>},
      {L"LabelBox", &Make<LabelBox>},
      {L"Button", &Make<Button>},
      {L"ButtonBox", &Make<ButtonBox>},
      {L"Option", &Make<Option>},
      {L"OptionBox", &Make<OptionBox>},
      {L"CheckBox", &Make<CheckBox>},
      {L"CheckBoxBox", &Make<CheckBoxBox>},
      {L"ScrollBar", &Make<ScrollBar>},
      {L"Slider", &Make<Slider>},
      {L"Progress", &Make<Progress>},
      {L"CircleProgress", &Make<CircleProgress>},
      {L"RichEdit", &Make<RichEdit>},
      {L"TabBox", &MakeWith<TabBox, Layout>},
      {L"ChildBox", &Make<ChildBox>},
      {L"ListBox", &MakeWith<ListBox, Layout>},
      {L"HListBox", &MakeWith<ListBox, HLayout>},
      {L"VListBox", &MakeWith<ListBox, VLayout>},
      {L"TileListBox", &MakeWith<ListBox, TileLayout>},
      {L"VirtualListBox", &Make<VirtualListBox>},
      {L"ListContainerElement", &Make<ListContainerElement>},
      {L"TreeView", &Make<TreeView>},
      {L"TreeNode", &Make<TreeNode>},
      {L"Combo", &Make<Combo>},
  };
  return *table;
}

}  // namespace

Control* CreateControlByName(const std::wstring& name) {
  const auto& table = Table();
  auto it = table.find(name);
  // A name missing from the table yields null and allocates nothing; a hit makes a new control on
  // every call.
  return it == table.end() ? nullptr : it->second();
}

bool IsButton(const Control* control) {
  // ButtonBox counts as a button here, although IsControlButton rejects it.
  return IsControlButton(control) || dynamic_cast<const ButtonBox*>(control) != nullptr;
}

bool IsControlButton(const Control* control) {
  return dynamic_cast<const Button*>(control) != nullptr;
}
bool IsRichEdit(const Control* control) {
  return dynamic_cast<const RichEdit*>(control) != nullptr;
}

bool WantsTab(const Control* control) {
  const auto* edit = dynamic_cast<const RichEdit*>(control);
  // All three conditions must hold. A null control, or one of another type, gives false before any
  // getter runs.
  return edit && edit->IsVisible() && edit->IsEnabled() && edit->IsWantTab();
}

}  // namespace ui
