// Lists: ListBox is a scrollable box whose children are items; clicking an
// item (a ListContainerElement, or any child that says it is a list item)
// selects it, Up/Down/Home/End move the selection, and the list scrolls to
// keep the selected item in view. The list raises select (42) on itself with
// the new index in wParam and the old one in lParam (-1 for none), and each
// item raises select or unselect on itself as it changes.
//
// Flavours by layout (element names of the builder): "ListBox" (plain),
// "VListBox" (top to bottom), "HListBox" (left to right), "TileListBox"
// (a grid). UI thread only.
#ifndef CONTROLS_LIST_BOX_H_
#define CONTROLS_LIST_BOX_H_

#include <memory>
#include <string>

#include "controls/check_box.h"
#include "controls/scroll_box.h"

namespace ui {

class ListBox;

// A selectable row of a list: a box (it may hold labels, pictures and so on)
// with the check box's selected colours and images. Activating it (a click,
// Space, Enter) raises click and then has its list select it.
class ListContainerElement : public CheckBoxTemplate<Box> {
 public:
  ListContainerElement();

  bool IsListItem() const override { return true; }
  void Activate() override;
  void HandleEvent(EventArgs* args) override;
  // The list box the element is in (its parent); null when outside one.
  ListBox* GetOwner() const;
  // Double clicks raise kEventMouseDoubleClick on the element for handlers.
};

class ListBox : public ScrollableBox {
 public:
  explicit ListBox(std::unique_ptr<Layout> layout = nullptr);
  ~ListBox() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void HandleEvent(EventArgs* args) override;
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  // -1 when nothing is selected.
  int GetCurSel() const { return current_; }
  // The index SelectItem takes for |item| (its place among the children here).
  virtual int IndexOfItem(Control* item) const { return GetItemIndex(item); }
  // Selects the item at |index| (unselecting the previous one) and scrolls it
  // into view; false for an index that is not a visible, enabled item.
  // |trigger| false changes the selection without raising events.
  virtual bool SelectItem(int index, bool trigger = true);
  void ClearSelection(bool trigger = true);
  // Scrolls the least that shows the item at |index| entirely.
  virtual void EnsureVisible(int index);

 protected:
  int current_ = -1;

 private:
  bool scroll_select_ = false;  // "scrollselect": the wheel moves the selection.
};

}  // namespace ui

#endif  // CONTROLS_LIST_BOX_H_
