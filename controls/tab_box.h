// TabBox shows one of its children at a time, chosen by index ("selectedid",
// 0 by default); the others are hidden. ChildBox is a box that fills itself
// from another layout file ("xmlfile", below the window's skin) when it joins
// a window. UI thread only.
#ifndef CONTROLS_TAB_BOX_H_
#define CONTROLS_TAB_BOX_H_

#include <memory>
#include <string>

#include "controls/box.h"

namespace ui {

class TabBox : public Box {
 public:
  explicit TabBox(std::unique_ptr<Layout> layout = nullptr);

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  bool Add(std::unique_ptr<Control> control) override;
  bool AddAt(std::unique_ptr<Control> control, size_t index) override;
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  int GetCurSel() const { return current_; }
  // Shows the child at |index| and hides the others; false (nothing changes)
  // for an index out of range. Raises select on the box with the new index in
  // wParam and the old one in lParam.
  bool SelectItem(int index);

 private:
  void ShowOnly(int index);

  int current_ = 0;
};

class ChildBox : public Box {
 public:
  ChildBox();

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Init() override;
  const std::wstring& GetChildLayoutFile() const { return xml_file_; }

 private:
  std::wstring xml_file_;
  bool loaded_ = false;
};

}  // namespace ui

#endif  // CONTROLS_TAB_BOX_H_
