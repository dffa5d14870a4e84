// A list of many rows that makes controls only for the rows in view: a
// provider says how many rows there are, makes a row control and fills one
// for a row index; the box keeps as many row controls as fit its height (plus
// two) and, as it scrolls, moves and refills them. Rows are all
// "itemheight" pixels high (24 by default). Selection is by row index, kept
// across refills. UI thread only.
#ifndef CONTROLS_VIRTUAL_LIST_BOX_H_
#define CONTROLS_VIRTUAL_LIST_BOX_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "controls/list_box.h"

namespace ui {

class VirtualListProvider {
 public:
  virtual ~VirtualListProvider() = default;
  virtual size_t GetElementCount() = 0;
  virtual std::unique_ptr<Control> CreateElement() = 0;
  virtual void FillElement(Control* element, size_t index) = 0;
};

// The layout of a virtual list: one column of rows of a fixed height.
class VirtualLayout : public VLayout {
 public:
  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  int GetItemHeight() const { return item_height_; }
  void SetItemHeight(int height);

 private:
  int item_height_ = 24;
};

class VirtualListBox : public ListBox {
 public:
  VirtualListBox();
  ~VirtualListBox() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(platform::RECT rect) override;
  void SetScrollPos(platform::SIZE position) override;
  // Up/Down/Home/End move the selection by row index.
  void HandleEvent(EventArgs* args) override;
  int IndexOfItem(Control* item) const override;
  bool SelectItem(int index, bool trigger = true) override;
  void EnsureVisible(int index) override;

  // Lent; must outlive the box or be replaced by null first.
  void SetDataProvider(VirtualListProvider* provider);
  // The row count changed: the range and the shown rows follow.
  void Refresh();
  // The row shown by |element|, -1 for none.
  int RowOf(const Control* element) const;
  size_t GetElementControlCount() const { return GetCount(); }

 private:
  VirtualLayout* layout() const { return static_cast<VirtualLayout*>(layout_.get()); }
  void EnsureElements();
  void ArrangeElements();

  VirtualListProvider* provider_ = nullptr;
  std::vector<int> rows_;  // Row of each element control; -1 when unused.
};

}  // namespace ui

#endif  // CONTROLS_VIRTUAL_LIST_BOX_H_
