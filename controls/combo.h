// A drop-down list: the combo shows the selected item's text; clicking it (or
// Space, Enter, Alt+Down... any activation) opens a popup window under it
// holding the items as a vertical list. Choosing an item selects it, closes
// the popup and raises select (42) on the combo with the new index in wParam
// and the old one in lParam. The popup also closes on Escape and when it
// loses activation. Items are ListContainerElements given as children
// ("ListContainerElement" elements inside "Combo") or through AddItem.
//
// Attributes: "dropboxsize" (width,height of the popup; width 0 is the
// combo's width; height 0 fits up to 150 pixels of items), "dropboxattr"
// (attributes applied to the popup's list), "selectedid", and those of a
// button over a box. UI thread only.
#ifndef CONTROLS_COMBO_H_
#define CONTROLS_COMBO_H_

#include <memory>
#include <string>

#include "controls/button.h"
#include "controls/list_box.h"

namespace ui {

class ComboPopup;

class Combo : public ButtonTemplate<Box> {
 public:
  Combo();
  ~Combo() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Children that are list items become items of the drop-down list.
  bool Add(std::unique_ptr<Control> control) override;
  void Activate() override;
  void HandleEvent(EventArgs* args) override;

  bool AddItem(std::unique_ptr<Control> item);
  size_t GetItemCount() const;
  Control* GetItem(size_t index) const;
  int GetCurSel() const { return current_; }
  // Selects without opening the popup; false for an index out of range.
  bool SelectItem(int index, bool trigger = true);

  void OpenDropDown();
  void CloseDropDown();
  bool IsDropDownOpen() const;
  // The popup's native window; null before the first opening.
  platform::HWND GetDropDownWindow() const;
  ListBox* GetList() const { return list_; }

 private:
  friend class ComboPopup;
  void OnListSelect(int index);

  // The items' list: owned here while the popup is closed, lent to the
  // popup's root while it is open.
  std::unique_ptr<ListBox> owned_list_;
  ListBox* list_ = nullptr;
  std::unique_ptr<ComboPopup> popup_;
  platform::SIZE drop_size_{0, 0};
  int current_ = -1;
  bool selecting_ = false;
};

}  // namespace ui

#endif  // CONTROLS_COMBO_H_
